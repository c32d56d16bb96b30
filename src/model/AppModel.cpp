#include "model/AppModel.h"

#include <QCoreApplication>

#include "measurement/MeasurementPipeline.h"
#include "network/AvahiDnsSd.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/SessionArchive.h"
#include "model/SettingsApplication.h"
#include "platform/KeychainSecretStore.h"
#include "platform/SecretStore.h"
#include "platform/SettingsFile.h"

namespace viruro {

namespace {

template <class T, class Signal> void assign(AppModel* model, T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    emit(model->*changed)();
}

std::shared_ptr<SettingsFile> userSettingsFile()
{
    static const std::shared_ptr<SettingsFile> file = std::make_shared<SettingsFile>(SettingsFile::standardPath());
    return file;
}

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

AppModel::Mode AppModel::currentMode(const QStringList& arguments)
{
    return mode(qEnvironmentVariableIsSet("XCTestConfigurationFilePath"), arguments);
}

AppModel::Mode AppModel::mode(bool underTestHost, const QStringList& arguments)
{
    if (underTestHost)
        return Mode::inert;
    // The first argument is the program itself.
    return arguments.mid(1).contains(QStringLiteral("-demo")) ? Mode::demo : Mode::live;
}

AppModel::AppModel(Mode mode, std::unique_ptr<AppSettings> settings, AppModelEnvironment environment, QObject* parent)
    : QObject(parent),
      mode_(mode),
      clock_(environment.clock ? *environment.clock : AppClock::shared()),
      libraryFolder_(environment.libraryFolder.value_or(SessionArchive::folder())),
      demoTickInterval_(environment.demoTickInterval),
      shareInterval_(environment.shareInterval)
{
    audio_ = std::make_unique<AudioInput>(
        std::move(environment.audioBackend), std::make_shared<MeasurementPipeline>(clock_));
    meter_ = std::make_unique<MeterModel>(clock_);
    qlab_ = std::make_unique<QLabClient>(environment.qlabTiming, clock_);
    sessions_ = std::make_unique<SessionStore>(clock_, libraryFolder_);
    dnsSd_ = environment.dnsSd ? std::move(environment.dnsSd) : std::make_unique<AvahiDnsSd>();
    dante_ = std::make_unique<DanteMonitor>(*dnsSd_, clock_, environment.danteTiming);
    library_ = std::make_unique<RecordingLibrary>(libraryFolder_);

    if (settings) {
        settings_ = std::move(settings);
    } else if (mode_ == Mode::inert) {
        settings_ = std::make_unique<AppSettings>(nullptr, nullptr);
    } else {
        settings_ = std::make_unique<AppSettings>(userSettingsFile(), std::make_shared<KeychainSecretStore>());
    }

    // Receivers live in the user's settings file beside the other settings, and their
    // passwords in the keychain under a service of their own; an inert model keeps nothing.
    std::shared_ptr<SettingsFile> micDefaults = environment.micDefaults;
    std::shared_ptr<SecretStore> micSecrets = environment.micSecrets;
    if (mode_ != Mode::inert) {
        if (!micDefaults)
            micDefaults = userSettingsFile();
        if (!micSecrets)
            micSecrets = std::make_shared<KeychainSecretStore>(QString::fromLatin1(MicMonitor::kSecretService));
    }
    mics_ = std::make_unique<MicMonitor>(std::move(micDefaults), std::move(micSecrets), environment.micOptions, clock_);
    crew_ = std::make_unique<CrewLink>(*dnsSd_, clock_, environment.crewOptions);
    crewMirror_ = std::make_unique<CrewMirror>(*settings_, *meter_, *sessions_, *qlab_, *dante_, *mics_, *crew_, clock_);

    std::shared_ptr<SettingsFile> preferences = environment.preferences;
    if (!preferences && mode_ == Mode::live)
        preferences = userSettingsFile();
    updater_ = std::make_unique<AppUpdater>(mode_ == Mode::live,
        environment.updateFeed.value_or(AppUpdater::buildFeedAddress()), std::move(preferences));

    settingsApplication_ = std::make_unique<SettingsApplication>(
        *settings_, *audio_, *meter_, *sessions_, *qlab_, *dante_, this);
    sessionController_ = std::make_unique<SessionController>(
        *sessions_, *meter_, audio_->pipeline(), *library_, clock_, libraryFolder_, this);
    calibrationController_
        = std::make_unique<CalibrationController>(*settings_, *meter_, clock_, environment.calibrationStep, this);
    intervalRouter_ = std::make_unique<IntervalRouter>(*meter_, *sessions_, *calibrationController_);

    wireComponents();
    wireCrew();
    wireControllers();
    watchDerivedState();

    if (mode_ == Mode::inert) {
        sessions_->setArchivesSessions(false);
        return;
    }
    // A recording left without an end by an earlier run is completed when it is listed.
    library_->completeUnfinished(clock_.now());
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            // The process must not end before the recordings are complete on disk.
            finishSession();
            sessionController_->waitForRecordings();
        });
    QMetaObject::invokeMethod(this, &AppModel::start, Qt::QueuedConnection);
}

AppModel::~AppModel()
{
    // The components go after the model and its controllers; nothing of theirs may call
    // back into them. The session controller finishes a running recording as it goes.
    audio_->onInterval = nullptr;
    crew_->onInterval = nullptr;
    crew_->onState = nullptr;
    qlab_->onRunningCuesChanged = nullptr;
    sessions_->onCueStarted = nullptr;
    simulator_.reset();
}

void AppModel::wireComponents()
{
    // The model owns every component, so none of these outlives it.
    audio_->onInterval = [this](const MeasurementInterval& interval) { ingest(interval, clock_.now()); };
    // An input that stopped measuring (its device or the sound server went away) leaves no
    // frozen readings that look measured now; a secondary's meter shows its primary's.
    connect(audio_.get(), &AudioInput::statusChanged, this, [this] {
        if (audio_->status() != AudioInput::Status::running && !isSecondary())
            meter_->clearReadings();
    });
    qlab_->onRunningCuesChanged = [this](const QLabCues& cues) { sessions_->updateRunningCues(cues, clock_.now()); };
    sessions_->onCueStarted = [this](const CueRecord& record) {
        meter_->addMarker(record.number.empty() ? record.name : record.number, record.start);
    };
}

void AppModel::wireCrew()
{
    crew_->onInterval = [this](const MeasurementInterval& interval) { crewMirror_->ingestMirrored(interval); };
    crew_->onState = [this](const MirrorState& state) { crewMirror_->applyMirror(state); };
    crewMirror_->stopLocalSources = [this] { stopLocalSources(); };
    crewMirror_->restartLocalSources = [this] { restartLocalSources(); };
    crewMirror_->showsDante = [this] { return showsDante(); };
    crewMirror_->showsMicAlerts = [this] { return showsMicAlerts(); };
    intervalRouter_->share = [this](const MeasurementInterval& interval) { crew_->share(interval); };

    connect(crewMirror_.get(), &CrewMirror::mirrorChanged, this, [this] {
        emit mirrorChanged();
        emit displayStateChanged();
    });
    const auto roleOrReceiving = [this] {
        emit isMirrorLiveChanged();
        emit displayStateChanged();
    };
    connect(crew_.get(), &CrewLink::roleChanged, this, roleOrReceiving);
    connect(crew_.get(), &CrewLink::isReceivingChanged, this, roleOrReceiving);
}

void AppModel::wireControllers()
{
    const auto secondary = [this] { return isSecondary(); };
    settingsApplication_->isSecondary = secondary;
    intervalRouter_->isSecondary = secondary;
    sessionController_->isSecondary = secondary;
    sessionController_->recordsSessions = [this] { return recordsSessions(); };
    SessionController* sessions = sessionController_.get();
    connect(sessions, &SessionController::failed, this, [this](const QString& message) { setErrorMessage(message); });
    connect(sessions, &SessionController::recordingWarningChanged, this, &AppModel::recordingWarningChanged);
    connect(sessions, &SessionController::isSessionActiveChanged, this, &AppModel::isSessionActiveChanged);
    connect(sessions, &SessionController::canExportChanged, this, &AppModel::canExportChanged);
    connect(sessions, &SessionController::sessionFinished, this, [this](const ShowSession& session) {
        if (summaryPending_ == session.id) {
            summaryPending_.reset();
            setPresentedSummary(session);
        }
    });
}

void AppModel::watchDerivedState()
{
    const auto display = [this] { emit displayStateChanged(); };
    for (auto signal : {&AppSettings::meterSettingChanged, &AppSettings::isCalibratedChanged,
             &AppSettings::danteMonitoringEnabledChanged, &AppSettings::micMonitoringEnabledChanged,
             &AppSettings::timecodeFallbackRateChanged})
        connect(settings_.get(), signal, this, display);
}

void AppModel::start()
{
    if (hasStarted_)
        return;
    hasStarted_ = true;

    settingsApplication_->keepMeasurementAndDisplayApplied();
    switch (mode_) {
    case Mode::inert:
        return;
    case Mode::live:
        settingsApplication_->keepLiveSourcesApplied();
        settingsApplication_->keepMicrophonesApplied(*mics_);
        break;
    case Mode::demo:
        simulator_ = std::make_unique<DemoSimulator>(
            static_cast<DemoSimulator::Target&>(*this), clock_, demoTickInterval_);
        settingsApplication_->setSimulator(simulator_.get());
        simulator_->configure(settings_->weighting(), settings_->response(), settings_->calibrationOffset());
        simulator_->start();
        startDante();
        startMicrophones();
        break;
    }
    // A station that comes up as a crew secondary never starts its own audio input.
    crewMirror_->keepCrewApplied();
    restartAudio();
    crewMirror_->startSharing(shareInterval_);
}

void AppModel::stopLocalSources()
{
    audio_->stop();
    if (simulator_)
        simulator_->stop();
}

void AppModel::restartLocalSources()
{
    switch (mode_) {
    case Mode::inert:
        return;
    case Mode::live:
        restartAudio();
        settingsApplication_->applyQLabSettings();
        break;
    case Mode::demo:
        if (simulator_)
            simulator_->start();
        break;
    }
    startDante();
    startMicrophones();
}

void AppModel::startDante()
{
    switch (mode_) {
    case Mode::inert:
        return;
    case Mode::live:
        if (!isSecondary())
            settingsApplication_->applyDanteSettings();
        return;
    case Mode::demo:
        dante_->simulate(DemoSimulator::sampleDanteRoster(true, clock_.now()));
        return;
    }
}

void AppModel::startMicrophones()
{
    switch (mode_) {
    case Mode::inert:
        return;
    case Mode::live:
        settingsApplication_->applyMicrophoneSettings();
        return;
    case Mode::demo:
        mics_->simulate({sampleMicIssue(clock_.now())});
        return;
    }
}

MicIssue AppModel::sampleMicIssue(Date now)
{
    return MicIssue{"demo#3", "VARNOCK", MicIssue::Kind::dropout, now};
}

void AppModel::restartAudio()
{
    if (mode_ == Mode::live)
        settingsApplication_->restartAudio();
}

void AppModel::showDemoQLab(const QString& workspace, const std::vector<QLabCue>& cues)
{
    qlab_->simulate(QLabClient::State::connected, workspace, cues);
}

// Window-level state.

void AppModel::setIsPresentingNewSession(bool value)
{
    assign(this, isPresentingNewSession_, value, &AppModel::isPresentingNewSessionChanged);
}

void AppModel::setPresentedSummary(const OptionalShowSession& value)
{
    assign(this, presentedSummary_, value, &AppModel::presentedSummaryChanged);
}

void AppModel::setErrorMessage(const OptionalString& value)
{
    assign(this, errorMessage_, value, &AppModel::errorMessageChanged);
}

void AppModel::setSelectedRecordingName(const OptionalString& value)
{
    assign(this, selectedRecordingName_, value, &AppModel::selectedRecordingNameChanged);
}

// Derived display state.

std::pair<QString, QString> AppModel::displayMeterSetting() const
{
    if (isSecondary() && mirror()) {
        // "C / Slow" gives ("C", "SLOW"), "Z" gives ("Z", "").
        const QStringList parts = QString::fromStdString(mirror()->meterSetting).split(QStringLiteral(" / "));
        return {parts.value(0), parts.size() > 1 ? parts[1].toUpper() : QString()};
    }
    return {text(symbol(settings_->weighting())), text(symbol(settings_->response()))};
}

bool AppModel::displayIsCalibrated() const
{
    if (isSecondary())
        return mirror() ? mirror()->isCalibrated : true;
    return settings_->isCalibrated();
}

bool AppModel::showsDante() const
{
    if (isSecondary())
        return mirror() && mirror()->showsDante;
    return settings_->danteMonitoringEnabled();
}

bool AppModel::showsMicAlerts() const
{
    if (isSecondary())
        return mirror() && mirror()->showsMics;
    return settings_->micMonitoringEnabled();
}

TimecodeRate AppModel::timecodeFallbackRate() const
{
    if (isSecondary() && mirror())
        if (std::optional<TimecodeRate> rate = timecodeRateFromRawValue(mirror()->timecodeFallbackRate))
            return *rate;
    return settings_->timecodeFallbackRate();
}

std::optional<QString> AppModel::currentCueLabel() const
{
    const QLabCues& cues = qlab_->runningCues();
    if (cues.empty())
        return std::nullopt;
    QStringList parts;
    for (const std::string& part : {cues.front().number, cues.front().displayName()})
        if (!part.empty())
            parts << QString::fromStdString(part);
    return parts.join(QLatin1Char(' '));
}

bool AppModel::recordsSessions() const
{
    return mode_ != Mode::inert && settings_->recordsSessions();
}

// Session actions that present their outcome in the main window.

void AppModel::requestNewSession()
{
    if (sessionController_->canStartSession())
        setIsPresentingNewSession(true);
}

void AppModel::endSession()
{
    // The summary waits until the recording is written, so it tells what was lost.
    if (std::optional<ShowSession> ended = finishSession(); ended && sessionController_->isFinishingRecording())
        summaryPending_ = ended->id;
    else
        setPresentedSummary(ended);
}

void AppModel::selectRecording(const ShowSession& session)
{
    setSelectedRecordingName(session.recordingFolderName
            ? OptionalString(QString::fromStdString(*session.recordingFolderName))
            : std::nullopt);
}

} // namespace viruro
