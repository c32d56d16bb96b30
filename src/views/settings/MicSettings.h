#pragma once

#include <QPointer>
#include <QString>

#include "mics/MicReceiver.h"
#include "views/settings/AddReceiverSheet.h"
#include "views/settings/SettingsForm.h"

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace viruro {

class AppSettings;
class MicMonitor;
class MicSettingsList;
class RoleLabel;
class SettingsSection;

// The Mics tab: whether radio-mic dropouts and low batteries are warned about, and the
// receivers that are watched, each with the problem it has now and a button that removes it
// at once, in a list that scrolls once it is longer than about eight rows; "Add Receiver…",
// always in view under it, opens the sheet in which one is added. The pane keeps nothing of
// its own: the switches write settings and the list is the microphone monitor's.
class MicSettings final : public SettingsForm {
    Q_OBJECT

public:
    MicSettings(AppSettings& settings, MicMonitor& mics, QWidget* parent = nullptr);

    // The second line of a receiver's row: "EW-DX · 192.168.1.50".
    static QString detail(const MicReceiver& receiver);
    // The first line: the label, or the address when it has none.
    static QString name(const MicReceiver& receiver);

    // Opens the add-receiver sheet, made afresh each time.
    void addReceiver();
    AddReceiverSheet* sheet() const { return sheet_; }

private:
    void refresh();
    void rebuildReceivers();
    QWidget* receiverRow(const MicReceiver& receiver);

    AppSettings& settings_;
    MicMonitor& mics_;
    QPointer<AddReceiverSheet> sheet_;

    QCheckBox* monitoring_;
    QCheckBox* lowBattery_;
    RoleLabel* empty_;
    MicSettingsList* list_;
    QVBoxLayout* rows_;
    QPushButton* add_;
};

} // namespace viruro
