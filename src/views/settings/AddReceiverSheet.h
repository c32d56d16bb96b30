#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include "mics/MicReceiver.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace viruro {

class MicMonitor;
class RoleLabel;
class SettingsSection;

// The sheet in which a wireless-microphone receiver is added: its family, address, an
// optional label and, for EW-DX, the 3rd Party Access password. Window-modal over the
// settings window and made afresh each time, so it always opens on EW-DX with every field
// empty. The password goes to the microphone monitor, which keeps it in the secret store
// only; the sheet neither stores nor logs it.
class AddReceiverSheet final : public QDialog {
    Q_OBJECT

public:
    explicit AddReceiverSheet(MicMonitor& mics, QWidget* parent = nullptr);

    // The address with spaces (of any width) and tabs removed from both ends; line breaks stay.
    static QString trimmedHost(const QString& host);
    // An address is needed, and for EW-DX a password (not trimmed: spaces alone will do).
    static bool canAdd(MicReceiver::Kind kind, const QString& host, const QString& password);
    // The hint under the form for the receiver family.
    static QString help(MicReceiver::Kind kind);

    MicReceiver::Kind kind() const;
    void setKind(MicReceiver::Kind kind);
    QComboBox* kindPicker() const { return kind_; }
    QLineEdit* hostField() const { return host_; }
    QLineEdit* labelField() const { return label_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString helpText() const;

private:
    void refresh();
    void add();

    MicMonitor& mics_;
    bool added_ = false;
    QComboBox* kind_;
    QLineEdit* host_;
    QLineEdit* label_;
    QLineEdit* password_;
    SettingsSection* form_;
    RoleLabel* help_;
    QPushButton* cancel_;
    QPushButton* add_;
};

} // namespace viruro
