#include "model/AppModel.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>

#include "common/NumberText.h"
#include "measurement/MeasurementPipeline.h"
#include "model/CSVExporter.h"
#include "model/RecordingLibrary.h"
#include "model/RecordingLog.h"
#include "model/SessionArchive.h"
#include "model/SessionRecorder.h"
#include "model/SettingsGroupApplier.h"
#include "platform/KeychainSecretStore.h"
#include "platform/SettingsFile.h"

namespace viruro {

const QString AppModel::folderFailureMessage = QStringLiteral(
    "The session can't be recorded because its folder couldn't be created. Cues and levels are still being logged.");
const QString AppModel::exportFailureMessage
    = QStringLiteral("The file couldn't be saved. Check that you have permission to save in that location.");
const QString AppModel::partialRecordingMessage
    = QStringLiteral("Part of the recording couldn't be saved. The disk may be full.");

struct AppModel::Calibration {
    CalibrationCollector collector;
    double duration = 0;
    Date start;
    CalibrationProgress progress;
    CalibrationCompletion completion;
    QTimer timer;
};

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

int channelNumber(qint64 channel)
{
    return static_cast<int>(std::clamp<qint64>(channel, 0, std::numeric_limits<int>::max()));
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
      calibrationStep_(environment.calibrationStep)
{
    audio_ = std::make_unique<AudioInput>(
        std::move(environment.audioBackend), std::make_shared<MeasurementPipeline>(clock_));
    meter_ = std::make_unique<MeterModel>(clock_);
    qlab_ = std::make_unique<QLabClient>(environment.qlabTiming, clock_);
    sessions_ = std::make_unique<SessionStore>(clock_, libraryFolder_);
    library_ = std::make_unique<RecordingLibrary>(libraryFolder_);

    if (settings) {
        settings_ = std::move(settings);
    } else if (mode_ == Mode::inert) {
        settings_ = std::make_unique<AppSettings>(nullptr, nullptr);
    } else {
        settings_ = std::make_unique<AppSettings>(userSettingsFile(), std::make_shared<KeychainSecretStore>());
    }

    std::shared_ptr<SettingsFile> preferences = environment.preferences;
    if (!preferences && mode_ == Mode::live)
        preferences = userSettingsFile();
    updater_ = std::make_unique<AppUpdater>(mode_ == Mode::live,
        environment.updateFeed.value_or(AppUpdater::buildFeedAddress()), std::move(preferences));

    wireComponents();
    watchDerivedState();

    if (mode_ == Mode::inert) {
        sessions_->setArchivesSessions(false);
        return;
    }
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { finishSession(); });
    QMetaObject::invokeMethod(this, &AppModel::start, Qt::QueuedConnection);
}

AppModel::~AppModel()
{
    // The components go after the model; nothing of theirs may call back into it.
    audio_->onInterval = nullptr;
    qlab_->onRunningCuesChanged = nullptr;
    sessions_->onCueStarted = nullptr;
    simulator_.reset();
    calibration_.reset();
    if (recorder_) {
        audio_->pipeline()->setRecorder(nullptr);
        recorder_->finish();
    }
}

void AppModel::wireComponents()
{
    // The model owns every component, so none of these outlives it.
    audio_->onInterval = [this](const MeasurementInterval& interval) { ingest(interval, clock_.now()); };
    qlab_->onRunningCuesChanged = [this](const QLabCues& cues) { sessions_->updateRunningCues(cues, clock_.now()); };
    sessions_->onCueStarted = [this](const CueRecord& record) {
        meter_->addMarker(record.number.empty() ? record.name : record.number, record.start);
    };
}

void AppModel::watchDerivedState()
{
    const auto display = [this] { emit displayStateChanged(); };
    for (auto signal : {&AppSettings::meterSettingChanged, &AppSettings::isCalibratedChanged,
             &AppSettings::danteMonitoringEnabledChanged, &AppSettings::micMonitoringEnabledChanged,
             &AppSettings::timecodeFallbackRateChanged})
        connect(settings_.get(), signal, this, display);

    const auto sessionsChanged = [this] {
        const bool active = isSessionActive();
        const bool exportable = canExport();
        if (active != wasActive_) {
            wasActive_ = active;
            emit isSessionActiveChanged();
        }
        if (exportable != couldExport_) {
            couldExport_ = exportable;
            emit canExportChanged();
        }
    };
    connect(sessions_.get(), &SessionStore::activeSessionChanged, this, sessionsChanged);
    connect(sessions_.get(), &SessionStore::lastSessionChanged, this, sessionsChanged);
}

SettingsGroupApplier& AppModel::observe(std::function<void()> apply)
{
    return *new SettingsGroupApplier(std::move(apply), this);
}

void AppModel::start()
{
    if (hasStarted_)
        return;
    hasStarted_ = true;

    applyMeasurementSettings();
    applyDisplaySettings();
    AppSettings* s = settings_.get();
    observe([this] { applyMeasurementSettings(); })
        .watch(s, &AppSettings::weightingChanged)
        .watch(s, &AppSettings::responseChanged)
        .watch(s, &AppSettings::calibrationOffsetChanged)
        .watch(s, &AppSettings::microphoneCorrectionChanged);
    observe([this] { applyDisplaySettings(); })
        .watch(s, &AppSettings::graphDurationChanged)
        .watch(s, &AppSettings::appearanceChanged)
        .watch(s, &AppSettings::recordsLevelHistoryChanged)
        .watch(s, &AppSettings::feedbackWarningEnabledChanged);

    switch (mode_) {
    case Mode::inert:
        return;
    case Mode::live:
        applyQLabSettings();
        observe([this] { applyInputSettings(); })
            .watch(s, &AppSettings::inputDeviceUIDChanged)
            .watch(s, &AppSettings::inputChannelChanged);
        observe([this] {
            if (!isSecondary())
                applyQLabSettings();
        })
            .watch(s, &AppSettings::qlabEnabledChanged)
            .watch(s, &AppSettings::qlabHostChanged)
            .watch(s, &AppSettings::qlabPortChanged)
            .watch(s, &AppSettings::qlabPasscodeChanged)
            .watch(s, &AppSettings::qlabWorkspaceChanged);
        // The Dante and microphone groups and the crew settings are applied here once their
        // monitors and the crew link exist.
        restartAudio();
        break;
    case Mode::demo:
        simulator_ = std::make_unique<DemoSimulator>(
            static_cast<DemoSimulator::Target&>(*this), clock_, demoTickInterval_);
        simulator_->configure(settings_->weighting(), settings_->response(), settings_->calibrationOffset());
        simulator_->start();
        break;
    }
}

void AppModel::applyMeasurementSettings()
{
    const AppSettings& s = *settings_;
    audio_->pipeline()->configure(s.weighting(), s.response(), s.calibrationOffset(), s.microphoneCorrection());
    if (simulator_)
        simulator_->configure(s.weighting(), s.response(), s.calibrationOffset());
    sessions_->setMeterSetting(s.meterSetting());
    sessions_->setMicrophoneCorrectionName(
        s.microphoneCorrection() ? OptionalString(QString::fromStdString(s.microphoneCorrection()->name))
                                 : std::nullopt);
    if (appliedWeighting_ && (*appliedWeighting_ != s.weighting() || appliedCorrection_ != s.microphoneCorrection()))
        meter_->resetStatistics();
    appliedWeighting_ = s.weighting();
    appliedCorrection_ = s.microphoneCorrection();
}

void AppModel::applyDisplaySettings()
{
    // The application's appearance follows the same setting in the application shell,
    // which owns the palette.
    meter_->setGraphDuration(settings_->graphDuration());
    meter_->setDetectsFeedback(settings_->feedbackWarningEnabled());
    sessions_->setRecordsLevelHistory(settings_->recordsLevelHistory());
}

void AppModel::applyQLabSettings()
{
    const AppSettings& s = *settings_;
    qlab_->configure(s.qlabEnabled(), s.qlabHost(), s.qlabPort(), s.qlabPasscode(), s.qlabWorkspace());
}

void AppModel::applyInputSettings()
{
    if (isSecondary())
        return;
    audio_->select(settings_->inputDeviceUID(), channelNumber(settings_->inputChannel()));
    meter_->resetAll();
}

void AppModel::restartAudio()
{
    if (mode_ != Mode::live || isSecondary())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] { audio_->start(settings_->inputDeviceUID(), channelNumber(settings_->inputChannel())); },
        Qt::QueuedConnection);
}

void AppModel::ingest(const MeasurementInterval& interval, Date date)
{
    if (isSecondary())
        return;
    meter_->ingest(interval, date);
    sessions_->ingest(interval, date);
    if (calibration_)
        calibration_->collector.add(interval);
    // The crew link shares the interval here once it exists.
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

void AppModel::setRecordingWarning(const OptionalString& value)
{
    assign(this, recordingWarning_, value, &AppModel::recordingWarningChanged);
}

// Derived display state.

std::pair<QString, QString> AppModel::displayMeterSetting() const
{
    return {text(symbol(settings_->weighting())), text(symbol(settings_->response()))};
}

bool AppModel::displayIsCalibrated() const
{
    return settings_->isCalibrated();
}

bool AppModel::showsDante() const
{
    return settings_->danteMonitoringEnabled();
}

bool AppModel::showsMicAlerts() const
{
    return settings_->micMonitoringEnabled();
}

TimecodeRate AppModel::timecodeFallbackRate() const
{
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

bool AppModel::isSessionActive() const
{
    return sessions_->activeSession().has_value();
}

bool AppModel::canExport() const
{
    return sessions_->activeSession() || sessions_->lastSession();
}

// Sessions.

void AppModel::requestNewSession()
{
    if (!isSessionActive() && !isSecondary())
        setIsPresentingNewSession(true);
}

QString AppModel::defaultSessionName(Date date)
{
    const std::optional<std::int64_t> milliseconds = NumberText::roundedInteger(DateText::unixSeconds(date) * 1000.0);
    const QDate day = QDateTime::fromMSecsSinceEpoch(milliseconds.value_or(0)).date();
    return QStringLiteral("Show \u2013 ") + QLocale().toString(day, QLocale::ShortFormat);
}

void AppModel::startSession(const QString& name)
{
    // One recorder at a time: a second start would orphan the running one mid-write.
    if (isSessionActive() || isSecondary())
        return;
    const QString trimmed = name.trimmed();
    const Date start = clock_.now();
    const std::optional<QString> folderName = startRecording(start);
    sessions_->startSession(trimmed.isEmpty() ? defaultSessionName(clock_.now()) : trimmed, start, folderName);
    if (folderName && sessions_->activeSession())
        saveStartedSession();
    meter_->resetStatistics();
}

void AppModel::saveStartedSession()
{
    if (SessionArchive::save(*sessions_->activeSession(), libraryFolder_)) {
        setRecordingWarning(std::nullopt);
        return;
    }
    qCWarning(recordingLog) << "The document of the session that started could not be saved";
    setRecordingWarning(SessionStore::archiveFailureMessage);
}

std::optional<QString> AppModel::startRecording(Date start)
{
    if (!recordsSessions())
        return std::nullopt;
    const std::optional<QString> name = SessionArchive::createRecordingFolder(start, libraryFolder_);
    const std::optional<QString> folder
        = name ? SessionArchive::recordingFolder(*name, libraryFolder_) : std::nullopt;
    if (folder) {
        try {
            recorder_ = std::make_shared<SessionRecorder>(*folder, start, true);
            audio_->pipeline()->setRecorder(recorder_);
            return name;
        } catch (const std::system_error& error) {
            qCWarning(recordingLog) << "The session's recorder could not be created:" << error.what();
        }
    }
    setErrorMessage(folderFailureMessage);
    return std::nullopt;
}

void AppModel::recordDemoAudio(std::span<const float> samples, double sampleRate, const MeasurementInterval& interval)
{
    if (recorder_)
        recorder_->append(samples, sampleRate, interval, clock_.now());
}

void AppModel::endSession()
{
    setPresentedSummary(finishSession());
}

std::optional<ShowSession> AppModel::finishSession()
{
    if (!isSessionActive())
        return std::nullopt;
    audio_->pipeline()->setRecorder(nullptr);
    std::optional<SessionRecorder::Outcome> outcome;
    if (recorder_) {
        outcome = recorder_->finish();
        recorder_.reset();
    }
    std::optional<ShowSession> session = sessions_->endSession(clock_.now());

    if (session && sessions_->archivesSessions() && sessions_->archiveWarning()) {
        qCWarning(recordingLog) << "The ended session could not be saved";
        setRecordingWarning(SessionStore::archiveFailureMessage);
    } else if (outcome && (outcome->audioFailed || outcome->measurementsFailed)) {
        setRecordingWarning(partialRecordingMessage);
    } else {
        setRecordingWarning(std::nullopt);
    }
    library_->refresh();
    return session;
}

void AppModel::selectRecording(const ShowSession& session)
{
    setSelectedRecordingName(session.recordingFolderName
            ? OptionalString(QString::fromStdString(*session.recordingFolderName))
            : std::nullopt);
}

// Export.

void AppModel::exportSession()
{
    if (std::optional<ShowSession> session = sessions_->sessionForExport(clock_.now()))
        exportCSV(*session, false);
}

void AppModel::exportCSV(const ShowSession& session, bool levels)
{
    if (!chooseSavePath)
        return;
    const std::optional<QString> path
        = chooseSavePath(QString::fromStdString(CSVExporter::suggestedFileName(session.name, levels)));
    if (!path || path->isEmpty())
        return;
    const std::string csv = levels ? CSVExporter::levels(session.levels) : CSVExporter::cues(session.cues, clock_.now());
    QSaveFile file(*path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size())
        && file.commit();
    if (!written) {
        qCWarning(recordingLog) << "Exporting to" << *path << "failed:" << file.errorString();
        setErrorMessage(exportFailureMessage);
    }
}

// Calibration.

void AppModel::measureCalibration(double duration, CalibrationProgress progress, CalibrationCompletion completion)
{
    cancelCalibration();
    auto calibration = std::make_unique<Calibration>();
    calibration->duration = duration;
    calibration->start = clock_.now();
    calibration->progress = std::move(progress);
    calibration->completion = std::move(completion);
    calibration->timer.setTimerType(Qt::PreciseTimer);
    calibration->timer.setInterval(calibrationStep_);
    connect(&calibration->timer, &QTimer::timeout, this, &AppModel::calibrationStep);
    calibration->timer.start();
    calibration_ = std::move(calibration);
}

void AppModel::calibrationStep()
{
    const double elapsed = (clock_.now() - calibration_->start).count();
    const double duration = calibration_->duration;
    if (calibration_->progress)
        calibration_->progress(duration > 0 ? std::min(elapsed / duration, 1.0) : 1.0);
    if (calibration_ && !(elapsed < duration))
        finishCalibration();
}

void AppModel::cancelCalibration()
{
    if (calibration_)
        finishCalibration();
}

void AppModel::finishCalibration()
{
    std::unique_ptr<Calibration> calibration = std::move(calibration_);
    calibration->timer.stop();
    const CalibrationResult result = calibration->collector.result(settings_->calibratorReferenceLevel());
    if (calibration->completion)
        calibration->completion(result);
}

void AppModel::setCalibrating(bool calibrating)
{
    meter_->setSuspendsFeedbackDetection(calibrating);
}

void AppModel::applyCalibration(double offset)
{
    settings_->setCalibrationOffset(offset);
    settings_->setCalibrationDate(clock_.now());
    meter_->resetStatistics();
}

} // namespace viruro
