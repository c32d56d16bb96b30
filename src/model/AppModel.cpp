#include "model/AppModel.h"

#include <stdexcept>

#include <QCoreApplication>

#include "measurement/MeasurementPipeline.h"
#include "network/AvahiDnsSd.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/SessionArchive.h"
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

const Clock& required(const Clock* clock)
{
    if (!clock)
        throw std::invalid_argument("the root model needs a clock");
    return *clock;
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
      clock_(required(environment.clock)),
      libraryFolder_(environment.libraryFolder.value_or(SessionArchive::folder()))
{
    audio_ = std::make_unique<AudioInput>(
        std::move(environment.audioBackend), std::make_shared<MeasurementPipeline>(clock_));
    meter_ = std::make_unique<MeterModel>(clock_);
    qlab_ = std::make_unique<QLabClient>(clock_, environment.qlabTiming);
    sessions_ = std::make_unique<SessionStore>(clock_, libraryFolder_);
    dnsSd_ = environment.dnsSd ? std::move(environment.dnsSd) : std::make_unique<AvahiDnsSd>();
    dante_ = std::make_unique<DanteMonitor>(*dnsSd_, clock_, environment.danteTiming);
    library_ = std::make_unique<RecordingLibrary>(libraryFolder_);

    // An inert model keeps nothing; otherwise the settings file keeps the settings and the
    // receivers, and the keychain their secrets, the receivers' under a service of their own.
    const std::shared_ptr<SettingsFile> file = mode_ == Mode::inert ? nullptr : environment.settingsFile;
    if (settings)
        settings_ = std::move(settings);
    else if (mode_ == Mode::inert)
        settings_ = std::make_unique<AppSettings>(nullptr, nullptr);
    else
        settings_ = std::make_unique<AppSettings>(file, std::make_shared<KeychainSecretStore>());
    std::shared_ptr<SecretStore> micSecrets = environment.micSecrets;
    if (!micSecrets && mode_ != Mode::inert)
        micSecrets = std::make_shared<KeychainSecretStore>(QString::fromLatin1(MicMonitor::kSecretService));
    mics_ = std::make_unique<MicMonitor>(file, std::move(micSecrets), clock_, environment.micOptions);
    crew_ = std::make_unique<CrewLink>(*dnsSd_, clock_, environment.crewOptions);
    crewMirror_ = std::make_unique<CrewMirror>(*settings_, *meter_, *sessions_, *qlab_, *dante_, *mics_, *crew_, clock_);
    updater_ = std::make_unique<AppUpdater>(mode_ == Mode::live,
        environment.updateFeed.value_or(AppUpdater::buildFeedAddress()), mode_ == Mode::live ? file : nullptr);

    settingsApplication_
        = std::make_unique<SettingsApplication>(*settings_, *audio_, *meter_, *sessions_, *qlab_, *dante_);
    sessionController_ = std::make_unique<SessionController>(
        *sessions_, *meter_, audio_->pipeline(), *library_, clock_, libraryFolder_);
    calibrationController_
        = std::make_unique<CalibrationController>(*settings_, *meter_, clock_, environment.calibrationStep);
    intervalRouter_ = std::make_unique<IntervalRouter>(*meter_, *sessions_, *calibrationController_);
    display_ = std::make_unique<DisplayState>(*settings_, *crew_, *crewMirror_, *qlab_);
    sources_ = std::make_unique<LocalSources>(mode_,
        LocalSources::Components{*settings_, *settingsApplication_, *audio_, *qlab_, *dante_, *mics_, *crewMirror_,
            *sessionController_, *intervalRouter_},
        clock_, environment.demoTickInterval, environment.shareInterval);

    wireComponents();
    wireCrew();
    wireControllers();

    if (mode_ == Mode::inert) {
        sessions_->setArchivesSessions(false);
        return;
    }
    // A recording left without an end by an earlier run is completed when it is listed.
    library_->completeUnfinished(clock_.now());
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            // The process must not end before the recordings are complete on disk.
            sessionController_->finishSession();
            sessionController_->waitForRecordings();
        });
    QMetaObject::invokeMethod(this, [this] { sources_->start(); }, Qt::QueuedConnection);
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
    sources_.reset();
}

void AppModel::wireComponents()
{
    // The model owns every component, so none of these outlives it.
    audio_->onInterval
        = [this](const MeasurementInterval& interval) { intervalRouter_->ingest(interval, clock_.now()); };
    // An input that stopped measuring (its device or the sound server went away) leaves no
    // frozen readings that look measured now; a secondary's meter shows its primary's.
    connect(audio_.get(), &AudioInput::statusChanged, this, [this] {
        if (audio_->status() != AudioInput::Status::running && !display_->isSecondary())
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
    crewMirror_->stopLocalSources = [this] { sources_->stop(); };
    crewMirror_->restartLocalSources = [this] { sources_->restart(); };
    crewMirror_->showsDante = [this] { return display_->showsDante(); };
    crewMirror_->showsMicAlerts = [this] { return display_->showsMicAlerts(); };
    intervalRouter_->share = [this](const MeasurementInterval& interval) { crew_->share(interval); };
}

void AppModel::wireControllers()
{
    const auto secondary = [this] { return display_->isSecondary(); };
    settingsApplication_->isSecondary = secondary;
    intervalRouter_->isSecondary = secondary;
    sessionController_->isSecondary = secondary;
    // Sessions are recorded: not inert, and the setting is on.
    sessionController_->recordsSessions = [this] { return mode_ != Mode::inert && settings_->recordsSessions(); };
    SessionController* sessions = sessionController_.get();
    connect(sessions, &SessionController::failed, this, [this](const QString& message) { setErrorMessage(message); });
    connect(sessions, &SessionController::sessionFinished, this, [this](const ShowSession& session) {
        if (summaryPending_ == session.id) {
            summaryPending_.reset();
            setPresentedSummary(session);
        }
    });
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

// Session actions that present their outcome in the main window.

void AppModel::requestNewSession()
{
    if (sessionController_->canStartSession())
        setIsPresentingNewSession(true);
}

void AppModel::endSession()
{
    // The summary waits until the recording is written, so it tells what was lost.
    if (std::optional<ShowSession> ended = sessionController_->finishSession();
        ended && sessionController_->isFinishingRecording())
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
