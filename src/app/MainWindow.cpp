/*
 * Assembles the main window from the root model's parts and keeps it in step with the model
 * through signal connections. The constructor builds the warning-and-monitor column, the toolbar,
 * the chat dock and the dimming overlay, wires model signals to refresh slots, hands the model a
 * save-path callback and runs the refreshes once. The sheets and the error alert open when model
 * state changes and reset that state when dismissed, each tracked by a QPointer that goes null
 * once Qt deletes it on close. Each programmatic show starts the model's sources; the first,
 * except in inert mode, fits the window to the screen.
 */
#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "views/meter/BrightnessSlider.h"
#include "views/meter/DimmingOverlay.h"
#include "views/meter/LevelReadout.h"
#include "sessions/RecordingLibrary.h"
#include "platform/MotionPreference.h"
#include "views/meter/MonitorView.h"
#include "views/monitors/DropoutFlash.h"
#include "views/show/NewSessionSheet.h"
#include "views/show/SessionSummaryView.h"
#include "views/show/SessionToolbarButton.h"
#include "views/common/SymbolLine.h"
#include "views/common/WindowRegistry.h"
#include "views/crew/CrewChatPanel.h"
#include "views/crew/CrewChatToolbarButton.h"
#include "views/crew/CrewOverlays.h"

namespace viruro {

MainWindow::MainWindow(AppModel& model, WindowRegistry& windows, QWidget* parent)
    : QMainWindow(parent), model_(model), windows_(windows)
{
    setWindowTitle(QStringLiteral("Viruro Live"));
    // Above the monitor while the running session's recording has lost something.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    recordingWarning_ = new SymbolLine(central);
    recordingWarning_->setContentsMargins(12, 6, 12, 6);
    column->addWidget(recordingWarning_);
    monitor_ = new MonitorView(model.meter(), model.settings(), model.qlab(), model.clock(), central);
    monitor_->setMinimumSize(480, 600);
    monitor_->setReducesMotion(MotionPreference::reducesMotion());
    monitor_->addMicAlerts(model.mics());
    monitor_->addDante(model.dante());
    monitor_->dropoutFlash()->followUrgentMessages(model.crew().chat());
    column->addWidget(monitor_, 1);
    setCentralWidget(central);
    crewOverlays_ = new CrewOverlays(*monitor_, model.crew(), model.settings());

    toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // Hiding the toggle action keeps the toolbar from being switched off from a context menu.
    toolbar_->toggleViewAction()->setVisible(false);
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    brightness_ = new BrightnessSlider(model.settings(), toolbar_);
    toolbar_->addWidget(brightness_);
    chatButton_ = new CrewChatToolbarButton(model.crew().chat(), toolbar_);
    // A widget in a toolbar is shown or hidden through the action addWidget returns, which is why
    // refreshCrew works on these items rather than on the buttons.
    chatItem_ = toolbar_->addWidget(chatButton_);
    sessionButton_ = new SessionToolbarButton(model.sessions(), model.clock(), toolbar_);
    sessionItem_ = toolbar_->addWidget(sessionButton_);
    addToolBar(Qt::TopToolBarArea, toolbar_);

    // The crew chat at the trailing side. It cannot float: out of the window it would
    // escape the dimming.
    chatDock_ = new QDockWidget(QStringLiteral("Crew Chat"), this);
    chatDock_->setObjectName(QStringLiteral("crewChat"));
    chatDock_->setFeatures(QDockWidget::DockWidgetClosable);
    chatDock_->setAllowedAreas(Qt::RightDockWidgetArea);
    // The panel asks for the current cue label when it needs it, as a std::string, or gets nothing
    // when there is no cue.
    chatPanel_ = new CrewChatPanel(model.crew(), model.mics(), [&model]() -> std::optional<std::string> {
        if (const std::optional<QString> label = model.display().currentCueLabel())
            return label->toStdString();
        return std::nullopt;
    }, chatDock_);
    chatDock_->setWidget(chatPanel_);
    chatDock_->setMinimumWidth(CrewChatPanel::minimumWidth);
    chatDock_->setMaximumWidth(480);
    chatDock_->installEventFilter(this);
    addDockWidget(Qt::RightDockWidgetArea, chatDock_);
    chatDock_->hide();

    // Over everything, toolbar included, so the whole window dims.
    dimming_ = new DimmingOverlay(*this);
    // The overlay starts at the saved brightness; the connection below keeps it in step
    // afterwards.
    dimming_->setBrightness(model.settings().screenBrightness());

    AppSettings& settings = model.settings();
    connect(&settings, &AppSettings::screenBrightnessChanged, this,
        [this] { dimming_->setBrightness(model_.settings().screenBrightness()); });
    connect(&model.display(), &DisplayState::changed, this, &MainWindow::refreshDisplayState);
    connect(&model.audio(), &AudioInput::statusChanged, this, &MainWindow::refreshAudioNotice);
    connect(&model.audio(), &AudioInput::serverAnswersChanged, this, &MainWindow::refreshAudioNotice);
    connect(chatButton_, &CrewChatToolbarButton::presentedChanged, this, &MainWindow::setShowsChat);
    connect(&model.crew(), &CrewLink::roleChanged, this, &MainWindow::refreshCrew);
    connect(sessionButton_, &SessionToolbarButton::startRequested, &model, &AppModel::requestNewSession);
    connect(sessionButton_, &SessionToolbarButton::endRequested, &model, [this] { model_.endSession(); });
    connect(monitor_, &MonitorView::settingsRequested, this, [this] { windows_.open(WindowIdentifier::settings); });
    connect(monitor_, &MonitorView::danteDevicesRequested, this, [this] { windows_.open(WindowIdentifier::dante); });
    connect(monitor_, &MonitorView::noticeActionTriggered, this, [this](AudioNotice::Action action) {
        switch (action) {
        case AudioNotice::Action::retry:
            model_.sources().restartAudio();
            break;
        case AudioNotice::Action::chooseInput:
            windows_.open(WindowIdentifier::settings);
            break;
        case AudioNotice::Action::openPrivacySettings:
            // Linux asks no permission for the microphone, so there is no pane to open.
            break;
        }
    });
    connect(&model, &AppModel::errorMessageChanged, this, &MainWindow::showErrorAlert);
    connect(&model, &AppModel::isPresentingNewSessionChanged, this, &MainWindow::presentNewSession);
    connect(&model, &AppModel::presentedSummaryChanged, this, &MainWindow::presentSummary);
    connect(&model.sessionController(), &SessionController::recordingWarningChanged, this,
        &MainWindow::refreshRecordingWarning);
    connect(&model.sessionController(), &SessionController::isSessionActiveChanged, this,
        &MainWindow::refreshRecordingWarning);

    // The export asks this callback for a path; an empty result from the dialog means the user
    // cancelled, which becomes nullopt. The lambda captures this, so the destructor removes it.
    model.sessionController().chooseSavePath = [this](const QString& proposedName) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Session"),
            QDir(exportFolder()).filePath(proposedName),
            QStringLiteral("CSV files (*.csv)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };

    // The refreshes run once, so the window matches the model before any signal fires.
    refreshDisplayState();
    refreshAudioNotice();
    refreshRecordingWarning();
    refreshCrew();
    resize(480, 780);
}

MainWindow::~MainWindow()
{
    model_.sessionController().chooseSavePath = nullptr;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // start nothing.
    if (event->spontaneous())
        return;
    if (!hasAppeared_) {
        hasAppeared_ = true;
        if (model_.mode() != AppModel::Mode::inert)
            fillScreen();
    }
    // Runs on every programmatic show, not just the first.
    model_.sources().start();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Nothing is left to bring the window back, so the program quits the normal way: the
    // other windows close and a running session is ended and saved.
    QCoreApplication::quit();
}

bool MainWindow::showsSessionButton() const
{
    return sessionItem_->isVisible();
}

bool MainWindow::showsChatButton() const
{
    return chatItem_->isVisible();
}

void MainWindow::setShowsChat(bool shows)
{
    // An unchanged value returns early, which also ends the round trip if refreshCrew's
    // setPresented call echoes presentedChanged back here.
    if (shows == showsChat_)
        return;
    showsChat_ = shows;
    refreshCrew();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the panel by its own button takes the chat away until it is asked for again.
    if (watched == chatDock_ && event->type() == QEvent::Close)
        setShowsChat(false);
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // awaitsFrame_ was set when the last fit saw no frame, so the first move or resize after the
    // frame appears triggers one refit. The flag is cleared first, so the resize and move inside
    // fitFrame cannot loop back here.
    if (awaitsFrame_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && frameGeometry() != geometry()) {
        awaitsFrame_ = false;
        fitFrame();
    }
    return handled;
}

QString MainWindow::exportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

void MainWindow::fillScreen()
{
    // Runs at most once per window, even if it is shown again.
    if (didFillScreen_)
        return;
    didFillScreen_ = true;
    // Deferred to the event loop so it runs after the show has finished; a full-screen window is
    // made normal first, because fitFrame sizes a framed window.
    QTimer::singleShot(0, this, [this] {
        if (isFullScreen())
            showNormal();
        fitFrame();
    });
}

void MainWindow::fitFrame()
{
    QScreen* target = screen();
    if (target == nullptr)
        return;
    const QRect available = target->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The frame's thickness on each side is the distance between the frame and the inner geometry:
    // a frame at (0, 0) with content at (1, 30) gives margins of 1 left and 30 top.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
    // The size leaves room for the frame; the position is the frame's corner, which keeps
    // the title bar on the screen even before the window manager has said how big the
    // frame is. Until it has, the window is fitted again once it does.
    resize(available.marginsRemoved(margins).size());
    // With an available area of 1920×1050 and margins of 1, 30, 1 and 1, the content becomes
    // 1918×1019 and the frame's corner goes to the area's top-left.
    move(available.topLeft());
    // Zero margins mean the window manager has not reported the frame yet.
    awaitsFrame_ = margins.isNull();
}

void MainWindow::refreshAudioNotice()
{
    // A crew secondary's own input is stopped: it shows its primary's level, never a notice.
    const bool capturesOwnInput = model_.mode() == AppModel::Mode::live && !model_.display().isSecondary();
    // A secondary or non-live station passes false, and forInput chooses the notice from that
    // flag, the input's status and the server answers.
    monitor_->setAudioNotice(
        AudioNotice::forInput(capturesOwnInput, model_.audio().status(), model_.audio().serverAnswers()));
}

void MainWindow::refreshCrew()
{
    const bool inCrew = model_.crew().isInCrew();
    // The chat button shows only in a crew, and the session button only on a station that is not a
    // secondary.
    chatItem_->setVisible(inCrew);
    chatButton_->setPresented(showsChat_);
    sessionItem_->setVisible(!model_.display().isSecondary());
    // Role changes reach only this slot, so the audio notice, which depends on the secondary flag,
    // is refreshed here too.
    refreshAudioNotice();
    const bool showsPanel = showsChat_ && inCrew;
    // Returning when nothing changes means a width the user dragged the panel to is not reset on
    // every refresh.
    if (showsPanel == chatDock_->isVisible())
        return;
    chatDock_->setVisible(showsPanel);
    if (showsPanel)
        resizeDocks({chatDock_}, {340}, Qt::Horizontal);
}

void MainWindow::refreshDisplayState()
{
    const auto [weighting, response] = model_.display().meterSetting();
    monitor_->readout().setMeterSetting(weighting, response);
    monitor_->readout().setCalibrated(model_.display().isCalibrated());
    monitor_->setTimecodeFallbackRate(model_.display().timecodeFallbackRate());
    monitor_->setMirrorLive(model_.display().isMirrorLive());
    crewOverlays_->setMirrorLive(model_.display().isMirrorLive());
    monitor_->setShowsDante(model_.display().showsDante());
    monitor_->setShowsMicAlerts(model_.display().showsMicAlerts());
}

void MainWindow::showErrorAlert()
{
    const std::optional<QString> message = model_.errorMessage();
    // A cleared message does nothing here; an alert already open stays until it is dismissed.
    if (!message)
        return;
    // A new message while the alert is open replaces its text instead of stacking a second alert.
    if (errorAlert_) {
        errorAlert_->setText(*message);
        return;
    }
    errorAlert_ = new QMessageBox(QMessageBox::Warning, alertTitle, *message, QMessageBox::Ok, this);
    errorAlert_->setWindowModality(Qt::WindowModal);
    errorAlert_->setTextFormat(Qt::PlainText);
    errorAlert_->setAttribute(Qt::WA_DeleteOnClose);
    // Dismissal clears the pointer and the model's message, so the next error opens a new alert;
    // the model's change signal then returns here with no message and stops.
    connect(errorAlert_, &QMessageBox::finished, this, [this] {
        errorAlert_.clear();
        model_.setErrorMessage(std::nullopt);
    });
    errorAlert_->open();
}

void MainWindow::refreshRecordingWarning()
{
    // Once the session ends its summary tells of the warning.
    const OptionalString& warning = model_.sessionController().recordingWarning();
    // The warning shows only while a session runs and has one, and its content is set only when it
    // is shown.
    if (warning && model_.sessionController().isSessionActive())
        recordingWarning_->set(Symbol::warningFill, ColorRole::orange, *warning, ColorRole::orange);
    recordingWarning_->setVisible(warning && model_.sessionController().isSessionActive());
}

void MainWindow::presentNewSession()
{
    if (!model_.isPresentingNewSession()) {
        if (newSessionSheet_)
            newSessionSheet_->close();
        return;
    }
    if (newSessionSheet_)
        return;
    RecordingLibrary& library = model_.library();
    // Available space is read through the callback each time the sheet asks, and the proposed name
    // comes from the clock's current time.
    newSessionSheet_ = new NewSessionSheet(model_.settings(), model_.mode() != AppModel::Mode::inert,
        [&library] { return library.availableSpace(); },
        SessionController::defaultSessionName(model_.clock().now()), this);
    newSessionSheet_->setWindowModality(Qt::WindowModal);
    newSessionSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(newSessionSheet_, &NewSessionSheet::startRequested, this,
        [this](const QString& name) { model_.sessionController().startSession(name); });
    // Dismissing the sheet clears the model's flag, so the next request opens a fresh one.
    connect(newSessionSheet_, &QDialog::finished, this, [this] {
        newSessionSheet_.clear();
        model_.setIsPresentingNewSession(false);
    });
    placeSheet(*newSessionSheet_);
    newSessionSheet_->open();
}

void MainWindow::presentSummary()
{
    const OptionalShowSession& session = model_.presentedSummary();
    // A sheet for another session, or for none, is disconnected before closing; otherwise its
    // finished handler would set the model's presented summary to nothing, wiping out the one just
    // requested.
    if (summarySheet_ && (!session || session->id != summarySheet_->session().id)) {
        summarySheet_->disconnect(this);
        summarySheet_->close();
        summarySheet_.clear();
    }
    if (!session || summarySheet_)
        return;
    summarySheet_ = new SessionSummaryView(*session, model_.clock(), this);
    summarySheet_->setRecordingWarning(model_.sessionController().recordingWarning());
    summarySheet_->setWindowModality(Qt::WindowModal);
    summarySheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(summarySheet_, &SessionSummaryView::exportRequested, this,
        [this](const ShowSession& ended, bool levels) { model_.sessionController().exportCSV(ended, levels); });
    connect(summarySheet_, &SessionSummaryView::replayRequested, this, [this](const ShowSession& ended) {
        model_.selectRecording(ended);
        windows_.open(WindowIdentifier::recordings);
    });
    connect(summarySheet_, &QDialog::finished, this, [this] {
        summarySheet_.clear();
        model_.setPresentedSummary(std::nullopt);
    });
    placeSheet(*summarySheet_);
    summarySheet_->open();
}

void MainWindow::placeSheet(QDialog& sheet)
{
    // Hung from the top of the window's content, centred, as a sheet is: the displays it
    // covers are covered from the top, never cut through the middle of the big level.
    sheet.adjustSize();
    // For a 480-pixel-wide content area and a 400-pixel-wide sheet, the sheet's left edge lands 40
    // pixels in from the content's left edge.
    const QPoint top = centralWidget()->mapToGlobal(QPoint(centralWidget()->width() / 2, 0));
    sheet.move(top.x() - sheet.width() / 2, top.y());
}

} // namespace viruro
