#pragma once

#include <optional>

#include <QString>

#include "qlab/QLabClient.h"
#include "views/settings/SettingsForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace viruro {

class AppSettings;
class SettingsSection;

// The QLab tab: whether and where to follow QLab, the connection's state with a way to
// retry it, the frame rate assumed for Timecode cues, Dante monitoring, and in an
// Advanced section the preferred workspace and its passcode. The pane only writes
// settings; the application reconfigures the client when they change.
class QLabSettings final : public SettingsForm {
    Q_OBJECT

public:
    QLabSettings(AppSettings& settings, QLabClient& qlab, QWidget* parent = nullptr);

    // The port as typed, read as a whole number in the user's locale; none when it is not
    // one, so a half-typed port leaves the stored one alone.
    static std::optional<qint64> parsePort(const QString& text);
    // Without digit grouping: 53000, never 53,000.
    static QString portText(qint64 port);
    // Shown while monitoring is on and QLab is not connected.
    static bool showsReconnect(bool enabled, QLabClient::State state);

    static const QString hostPrompt;

protected:
    // Closing the window ends the passcode's editing too.
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    AppSettings& settings_;
    QLabClient& qlab_;
    SettingsSection* connection_;
    QCheckBox* enabled_;
    QLineEdit* host_;
    QLineEdit* port_;
    QPushButton* reconnect_;
    QComboBox* timecodeRate_;
    QCheckBox* dante_;
    QCheckBox* danteFlash_;
    SettingsSection* advanced_;
    QLineEdit* workspace_;
    QLineEdit* passcode_;
};

} // namespace viruro
