#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include "views/show/NewSessionSheet.h"
#include "views/show/SessionSummaryView.h"


class QDockWidget;
class QToolBar;

namespace viruro {

class AppModel;
class BrightnessSlider;
class CrewChatPanel;
class CrewChatToolbarButton;
class CrewOverlays;
class DimmingOverlay;
class MonitorView;
class SessionToolbarButton;
class SymbolLine;
class WindowRegistry;

// The main window: the show-mode monitor of the root model under the screen dimming, the
// toolbar (brightness, crew chat, session), the crew chat as a side panel, the running
// session's recording warning above the monitor, the new-session and summary sheets and the
// error alert. A station in a crew has the chat; a crew secondary has no session button.
// When it first shows it starts the model and, except in inert mode, fits itself once to
// the screen's available area.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString alertTitle = QStringLiteral("Something Went Wrong");

    MainWindow(AppModel& model, WindowRegistry& windows, QWidget* parent = nullptr);
    // The model's save-path question is answered by this window while it exists.
    ~MainWindow() override;

    MonitorView& monitor() const { return *monitor_; }
    DimmingOverlay& dimming() const { return *dimming_; }
    SessionToolbarButton& sessionButton() const { return *sessionButton_; }
    bool showsSessionButton() const;
    CrewChatToolbarButton& chatButton() const { return *chatButton_; }
    bool showsChatButton() const;
    // The chat side panel, on screen while the chat is asked for and the station is in a crew.
    QDockWidget& chatDock() const { return *chatDock_; }
    CrewChatPanel& chatPanel() const { return *chatPanel_; }
    // The urgent crew messages and the lost-connection banner over the monitor.
    CrewOverlays& crewOverlays() const { return *crewOverlays_; }
    // Whether the chat is asked for: false at first, flipped by the chat button, false again
    // when the panel is closed.
    bool showsChat() const { return showsChat_; }
    void setShowsChat(bool shows);
    // The recording warning above the monitor, visible while a running session has one.
    SymbolLine& recordingWarning() const { return *recordingWarning_; }
    // The error alert while it is shown.
    QMessageBox* errorAlert() const { return errorAlert_; }
    bool hasFittedScreen() const { return didFillScreen_; }

    // Where the export's save dialog opens: the documents folder, or the home folder where
    // there is none.
    static QString exportFolder();

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the main window quits the program, as the Quit command does.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillScreen();
    void fitFrame();
    void refreshAudioNotice();
    void refreshDisplayState();
    void refreshRecordingWarning();
    void refreshCrew();
    void showErrorAlert();
    void presentNewSession();
    void presentSummary();
    void placeSheet(QDialog& sheet);

    AppModel& model_;
    WindowRegistry& windows_;
    MonitorView* monitor_;
    DimmingOverlay* dimming_;
    QToolBar* toolbar_;
    BrightnessSlider* brightness_;
    SessionToolbarButton* sessionButton_;
    QAction* sessionItem_;
    CrewChatToolbarButton* chatButton_;
    QAction* chatItem_;
    QDockWidget* chatDock_;
    CrewChatPanel* chatPanel_;
    CrewOverlays* crewOverlays_;
    bool showsChat_ = false;
    SymbolLine* recordingWarning_;
    QPointer<QMessageBox> errorAlert_;
    QPointer<NewSessionSheet> newSessionSheet_;
    QPointer<SessionSummaryView> summarySheet_;
    bool hasAppeared_ = false;
    bool didFillScreen_ = false;
    // The frame was not known when the window was fitted; it is fitted again once it is.
    bool awaitsFrame_ = false;
};

} // namespace viruro
