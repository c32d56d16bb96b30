#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "crew/QuickAlert.h"
#include "mics/MicMonitor.h"

class QComboBox;
class QGridLayout;
class QPushButton;

namespace viruro {

class CrewLink;

// One-tap alerts to the whole crew, above the chat's composer: a button per quick alert
// (the urgent ones red), and the radio mic that "Mic dead" and "Swapping pack" name, picked
// from the show's microphones. Disabled while the link cannot send.
class QuickAlertBar final : public QWidget {
    Q_OBJECT

public:
    // Each alert button is at least this wide; as many columns as fit.
    static constexpr int minimumColumnWidth = 120;
    static constexpr int spacing = 6;

    // `currentCue` gives the label of the running cue that an alert is sent under.
    QuickAlertBar(CrewLink& crew, const MicMonitor& mics, std::function<std::optional<std::string>()> currentCue,
        QWidget* parent = nullptr);

    // The chosen mic; empty for none. A name that has left the list stays chosen until
    // another is picked.
    const QString& micName() const { return micName_; }
    void setMicName(const QString& name);

    // The items the picker offers after "No mic", and its tooltip.
    static QString pickerToolTip(const MicChannelNames& names);
    static int columns(int width);

    QComboBox& picker() const { return *picker_; }
    QPushButton& button(QuickAlert alert) const { return *buttons_.at(static_cast<std::size_t>(alert)); }

    void send(QuickAlert alert);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildPicker();
    void placeButtons();
    void refreshEnabled();

    CrewLink& crew_;
    const MicMonitor& mics_;
    std::function<std::optional<std::string>()> currentCue_;
    QString micName_;
    QComboBox* picker_;
    QGridLayout* grid_;
    std::array<QPushButton*, allQuickAlerts.size()> buttons_{};
    int placedColumns_ = 0;
    bool rebuilding_ = false;
};

} // namespace viruro
