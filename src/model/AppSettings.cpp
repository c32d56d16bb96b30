/*
 * Keeps every user setting in memory, read once from a settings file at construction and written
 * back key by key on each assignment, while the QLab passcode lives only in a secret store. Each
 * plain setter goes through assign, which compares old and new with same, stores the value, writes
 * its stored form (or removes the key when there is none) and emits the change signal only on a
 * real difference. With no settings file every read gives nothing and every write is dropped, so
 * the initial field values stand. The passcode is read asynchronously, and an assignment made
 * before the answer arrives wins over it. On aboutToQuit, flush writes a pending passcode, waiting
 * up to passcodeDeadline for the answer, and then flushes the file.
 */
#include "model/AppSettings.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

#include "platform/SecretStore.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsValue.h"

namespace viruro {

namespace {

// The offset resetCalibration assigns while it clears the calibration date.
constexpr double kUncalibratedOffset = 120.0;
// Used whenever the stored duration is missing, not a real, or outside the drawable span.
constexpr double kDefaultGraphDuration = 60.0;
// The graph spans that the meter can draw; a stored value outside them is damage.
constexpr double kShortestGraphDuration = 10.0;
constexpr double kLongestGraphDuration = 600.0;
// Bounds for clampedBrightness; both the held value and the stored key end up inside them.
constexpr double kDimmestBrightness = 0.2;
constexpr double kBrightestBrightness = 1.0;

// Texts are equal when canonically equivalent; reals numerically, so NaN always differs.
bool same(const QString& a, const QString& b)
{
    // The exact comparison runs first; only a mismatch pays for NFC normalisation, so a
    // precomposed letter and the same letter with a combining mark count as equal and raise no
    // signal.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
// For doubles this is ==, so NaN never equals itself and assigning NaN always counts as a change.
template <class T> bool same(const T& a, const T& b)
{
    return a == b;
}

QString utf8Text(std::string_view raw)
{
    // The explicit length means the view need not be null-terminated.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// What each kind of setting writes: texts, numbers and Booleans as themselves, the text-coded
// enumerations as their raw text, the integer-coded ones as their raw number.
std::optional<SettingsValue> storedForm(const QString& value)
{
    return SettingsValue::text(value);
}
std::optional<SettingsValue> storedForm(qint64 value)
{
    return SettingsValue::integer(value);
}
std::optional<SettingsValue> storedForm(double value)
{
    return SettingsValue::real(value);
}
std::optional<SettingsValue> storedForm(bool value)
{
    return SettingsValue::boolean(value);
}
std::optional<SettingsValue> storedForm(const std::optional<Date>& value)
{
    // An empty date has no stored form, so assign removes the key instead of writing a
    // placeholder.
    if (!value)
        return std::nullopt;
    return SettingsValue::date(*value);
}
// The correction's keyed form as JSON text in data; nothing when it cannot be encoded
// (a number that is not finite), which removes the key.
std::optional<SettingsValue> storedForm(const std::optional<MicrophoneCorrection>& value)
{
    if (!value)
        return std::nullopt;
    try {
        // json::dump throws JsonEncodingError for a non-finite number; the empty result then makes
        // assign remove the key.
        return SettingsValue::data(QByteArray::fromStdString(json::dump(value->toJson())));
    } catch (const JsonEncodingError&) {
        return std::nullopt;
    }
}

// A correction that is not data, not JSON, or that fails the correction's own checks is none.
std::optional<MicrophoneCorrection> storedCorrection(const std::optional<SettingsValue>& value)
{
    // A missing key, or a value of another kind, gives no data and so no correction.
    auto data = value ? value->asData() : std::nullopt;
    if (!data)
        return std::nullopt;
    try {
        // A JsonDecodingError from either parsing or building the correction turns into no
        // correction, leaving the field empty.
        return MicrophoneCorrection::fromJson(json::parse(std::string_view(data->constData(), data->size())));
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

template <class E>
    requires std::is_enum_v<E>
std::optional<SettingsValue> storedForm(E value)
{
    // These two enumerations are stored as integers and every other one as text; load reads them
    // back through integerCoded and textCoded to match, so the two lists must change together.
    if constexpr (std::is_same_v<E, TimecodeRate> || std::is_same_v<E, SpectrumResolution>)
        return SettingsValue::integer(rawValue(value));
    else
        return SettingsValue::text(utf8Text(rawValue(value)));
}

// "text, then raw value": exact, case-sensitive match of the stored text.
template <class E>
std::optional<E> textCoded(const std::optional<SettingsValue>& value, std::optional<E> (*fromRaw)(std::string_view))
{
    // A value that is not text, or text fromRaw does not recognise, gives nothing, so loadInto
    // leaves the field at its default.
    auto raw = value ? value->asText() : std::nullopt;
    return raw ? fromRaw(raw->toStdString()) : std::nullopt;
}

// "integer, then raw value".
template <class E>
std::optional<E> integerCoded(const std::optional<SettingsValue>& value, std::optional<E> (*fromRaw)(long long))
{
    // Same rule as textCoded: a non-integer value or an unknown number gives nothing.
    auto raw = value ? value->asInteger() : std::nullopt;
    return raw ? fromRaw(*raw) : std::nullopt;
}

// An absent or unreadable value leaves the field at its member initialiser; nothing is written
// back.
template <class T, class U> void loadInto(T& field, const std::optional<U>& value)
{
    if (value)
        field = *value;
}

// For example 1.5 becomes 1.0, 0.05 becomes 0.2 and an infinity becomes the nearer bound; NaN is
// caught first, before it reaches min and max.
double clampedBrightness(double value)
{
    // A brightness that is no number would never settle; full brightness keeps the screen readable.
    if (std::isnan(value))
        return kBrightestBrightness;
    return std::min(std::max(value, kDimmestBrightness), kBrightestBrightness);
}

} // namespace

AppSettings::AppSettings(std::shared_ptr<SettingsFile> defaults, std::shared_ptr<SecretStore> secrets, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), secrets_(std::move(secrets))
{
    // load runs synchronously here; the passcode arrives later through the secret store's
    // callback.
    load();
    loadPasscode();
    // Without an application object nothing flushes at quit; the owner must call flush itself.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppSettings::flush);
}

AppSettings::~AppSettings() = default;

std::optional<SettingsValue> AppSettings::stored(const char* key) const
{
    // No settings file: every key reads as absent, so load keeps the defaults.
    if (!defaults_)
        return std::nullopt;
    return defaults_->value(QString::fromLatin1(key));
}

void AppSettings::write(const char* key, const SettingsValue& value)
{
    // Writes and removals go nowhere when there is no settings file.
    if (defaults_)
        defaults_->setValue(QString::fromLatin1(key), value);
}

void AppSettings::removeKey(const char* key)
{
    if (defaults_)
        defaults_->remove(QString::fromLatin1(key));
}

void AppSettings::load()
{
    // Each reader gives nothing both for a missing key and for a value of another kind.
    auto text = [this](const char* key) {
        auto value = stored(key);
        return value ? value->asText() : std::nullopt;
    };
    auto integer = [this](const char* key) {
        auto value = stored(key);
        return value ? value->asInteger() : std::nullopt;
    };
    auto real = [this](const char* key) {
        auto value = stored(key);
        return value ? value->asReal() : std::nullopt;
    };
    auto boolean = [this](const char* key) {
        auto value = stored(key);
        return value ? value->asBoolean() : std::nullopt;
    };

    loadInto(inputDeviceUID_, text("inputDeviceUID"));
    // The lenient reading is used for the channel, unlike the strict integer reading of qlabPort.
    if (auto value = stored("inputChannel"))
        loadInto(inputChannel_, value->asLenientInteger());
    loadInto(calibrationOffset_, real("calibrationOffset"));
    // Unlike loadInto, a present key's reading replaces the field outright.
    if (auto value = stored("calibrationDate"))
        calibrationDate_ = value->asDate();
    loadInto(calibratorReferenceLevel_, real("calibratorReferenceLevel"));
    microphoneCorrection_ = storedCorrection(stored("microphoneCorrection"));
    loadInto(weighting_, textCoded(stored("weighting"), frequencyWeightingFromRawValue));
    loadInto(response_, textCoded(stored("response"), timeWeightingFromRawValue));
    loadInto(qlabEnabled_, boolean("qlabEnabled"));
    loadInto(qlabHost_, text("qlabHost"));
    loadInto(qlabPort_, integer("qlabPort"));
    loadInto(qlabWorkspace_, text("qlabWorkspace"));
    loadInto(timecodeFallbackRate_, integerCoded(stored("timecodeFallbackRate"), timecodeRateFromRawValue));
    loadInto(appearance_, textCoded(stored("appearance"), appearanceModeFromRawValue));
    // The meter sizes its spectrogram from the duration: a damaged value must not reach it.
    if (auto duration = real("graphDuration");
        duration && std::isfinite(*duration) && *duration >= kShortestGraphDuration
        && *duration <= kLongestGraphDuration)
        graphDuration_ = *duration;
    else
        graphDuration_ = kDefaultGraphDuration;
    loadInto(elevatedThreshold_, real("elevatedThreshold"));
    loadInto(highThreshold_, real("highThreshold"));
    loadInto(showModeShowsGraph_, boolean("showModeShowsGraph"));
    // Held clamped, while the key keeps what it holds until the next assignment.
    screenBrightness_ = clampedBrightness(real("screenBrightness").value_or(screenBrightness_));
    loadInto(spectrumResolution_, integerCoded(stored("spectrumResolution"), spectrumResolutionFromRawValue));
    loadInto(spectrumStyle_, textCoded(stored("spectrumStyle"), spectrumStyleFromRawValue));
    loadInto(feedbackWarningEnabled_, boolean("feedbackWarningEnabled"));
    loadInto(danteMonitoringEnabled_, boolean("danteMonitoringEnabled"));
    loadInto(danteDropoutFlash_, boolean("danteDropoutFlash"));
    // Read leniently and assigned outright, like calibrationDate.
    if (auto value = stored("unhingedMode"))
        unhingedMode_ = value->asLenientBoolean();
    loadInto(micMonitoringEnabled_, boolean("micMonitoringEnabled"));
    loadInto(micLowBatteryWarnings_, boolean("micLowBatteryWarnings"));
    loadInto(crewRole_, textCoded(stored("crewRole"), crewRoleFromRawValue));
    loadInto(stationName_, text("stationName"));
    loadInto(crewPrimary_, text("crewPrimary"));
    loadInto(recordsLevelHistory_, boolean("recordsLevelHistory"));
    loadInto(recordsSessions_, boolean("recordsSessions"));
}

void AppSettings::loadPasscode()
{
    if (!secrets_)
        return;
    // The QPointer lets a late answer find the object already destroyed and do nothing.
    secrets_->read(QString::fromLatin1(kPasscodeAccount), [self = QPointer(this)](SecretStatus status, const QString& secret) {
        // An assignment made while the answer was on its way is newer than the stored item.
        if (!self || self->passcodeAssigned_ || status != SecretStatus::ok)
            return;
        // Compared before assigning so the signal fires only when the stored secret differs from
        // the held one.
        bool changed = !same(self->qlabPasscode_, secret);
        self->qlabPasscode_ = secret;
        if (changed)
            emit self->qlabPasscodeChanged();
    });
}

template <class T> void AppSettings::assign(T& field, T value, const char* key, Signal changed)
{
    // The difference is taken before the move; the key is written even when nothing changed, and
    // always before the signal, so handlers see the file in step with the field.
    bool differs = !same(field, value);
    field = std::move(value);
    if (auto form = storedForm(field))
        write(key, *form);
    else
        removeKey(key);
    if (differs)
        emit(this->*changed)();
}

void AppSettings::setInputDeviceUID(const QString& value)
{
    assign(inputDeviceUID_, value, "inputDeviceUID", &AppSettings::inputDeviceUIDChanged);
}

void AppSettings::setInputChannel(qint64 value)
{
    assign(inputChannel_, value, "inputChannel", &AppSettings::inputChannelChanged);
}

void AppSettings::setCalibrationOffset(double value)
{
    assign(calibrationOffset_, value, "calibrationOffset", &AppSettings::calibrationOffsetChanged);
}

void AppSettings::setCalibrationDate(std::optional<Date> value)
{
    // isCalibratedChanged fires only when this assignment flips that state, after
    // calibrationDateChanged.
    bool wasCalibrated = isCalibrated();
    assign(calibrationDate_, value, "calibrationDate", &AppSettings::calibrationDateChanged);
    if (wasCalibrated != isCalibrated())
        emit isCalibratedChanged();
}

void AppSettings::setCalibratorReferenceLevel(double value)
{
    assign(calibratorReferenceLevel_, value, "calibratorReferenceLevel", &AppSettings::calibratorReferenceLevelChanged);
}

void AppSettings::setMicrophoneCorrection(std::optional<MicrophoneCorrection> value)
{
    assign(microphoneCorrection_, std::move(value), "microphoneCorrection", &AppSettings::microphoneCorrectionChanged);
}

void AppSettings::setWeighting(FrequencyWeighting value)
{
    // Captured before assign replaces the field; meterSettingChanged then follows
    // weightingChanged.
    bool differs = value != weighting_;
    assign(weighting_, value, "weighting", &AppSettings::weightingChanged);
    if (differs)
        emit meterSettingChanged();
}

void AppSettings::setResponse(TimeWeighting value)
{
    bool differs = value != response_;
    assign(response_, value, "response", &AppSettings::responseChanged);
    if (differs)
        emit meterSettingChanged();
}

void AppSettings::setQlabEnabled(bool value)
{
    assign(qlabEnabled_, value, "qlabEnabled", &AppSettings::qlabEnabledChanged);
}

void AppSettings::setQlabHost(const QString& value)
{
    assign(qlabHost_, value, "qlabHost", &AppSettings::qlabHostChanged);
}

void AppSettings::setQlabPort(qint64 value)
{
    assign(qlabPort_, value, "qlabPort", &AppSettings::qlabPortChanged);
}

void AppSettings::setQlabPasscode(const QString& value)
{
    // Marks the value as newer than any keychain answer still on its way, and as needing
    // storePasscode or flush to write it; nothing reaches the settings file.
    passcodeAssigned_ = true;
    passcodeUnstored_ = true;
    bool differs = !same(qlabPasscode_, value);
    qlabPasscode_ = value;
    if (differs)
        emit qlabPasscodeChanged();
}

void AppSettings::storePasscode()
{
    // The secret store only: never the settings file. Should no secret service answer,
    // the value held here serves for the rest of the run.
    if (!secrets_ || !passcodeUnstored_)
        return;
    // The flag is cleared before the write, which is sent without a callback and is not retried if
    // it fails.
    passcodeUnstored_ = false;
    secrets_->write(QString::fromLatin1(kPasscodeAccount), qlabPasscode_);
}

void AppSettings::flush()
{
    if (secrets_ && passcodeUnstored_) {
        // Quitting ends the event loop the secret store answers on: wait for it here.
        passcodeUnstored_ = false;
        // Shared so a callback arriving after flush has returned writes into live memory rather
        // than a dead stack variable.
        auto answered = std::make_shared<bool>(false);
        secrets_->write(QString::fromLatin1(kPasscodeAccount), qlabPasscode_, [answered](SecretStatus) { *answered = true; });
        // Each turn handles events for at most 50 ms, excluding user input, so the answer and the
        // deadline are checked often.
        const QDeadlineTimer deadline(passcodeDeadline);
        while (!*answered && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    // The file is flushed whether or not the secret store answered in time.
    if (defaults_)
        defaults_->flush();
}

void AppSettings::setQlabWorkspace(const QString& value)
{
    assign(qlabWorkspace_, value, "qlabWorkspace", &AppSettings::qlabWorkspaceChanged);
}

void AppSettings::setTimecodeFallbackRate(TimecodeRate value)
{
    assign(timecodeFallbackRate_, value, "timecodeFallbackRate", &AppSettings::timecodeFallbackRateChanged);
}

void AppSettings::setAppearance(AppearanceMode value)
{
    assign(appearance_, value, "appearance", &AppSettings::appearanceChanged);
}

void AppSettings::setGraphDuration(double value)
{
    assign(graphDuration_, value, "graphDuration", &AppSettings::graphDurationChanged);
}

void AppSettings::setElevatedThreshold(double value)
{
    assign(elevatedThreshold_, value, "elevatedThreshold", &AppSettings::elevatedThresholdChanged);
}

void AppSettings::setHighThreshold(double value)
{
    assign(highThreshold_, value, "highThreshold", &AppSettings::highThresholdChanged);
}

void AppSettings::setShowModeShowsGraph(bool value)
{
    assign(showModeShowsGraph_, value, "showModeShowsGraph", &AppSettings::showModeShowsGraphChanged);
}

void AppSettings::setScreenBrightness(double value)
{
    // The raw value is announced first; settle may then assign it again clamped, so 1.4 emits for
    // 1.4 and then for 1.0, with 1.0 written to the key twice.
    bool differs = !same(screenBrightness_, value);
    screenBrightness_ = value;
    if (differs)
        emit screenBrightnessChanged();
    settleScreenBrightness();
}

void AppSettings::adjustScreenBrightness(double delta)
{
    // Always emits, even for a zero delta; 0.9 plus 0.3 becomes 1.2, then is settled to 1.0.
    screenBrightness_ += delta;
    emit screenBrightnessChanged();
    settleScreenBrightness();
}

// A held value outside the range is assigned again clamped (observers hear of it), and the
// key receives the clamped value.
void AppSettings::settleScreenBrightness()
{
    // The nested setScreenBrightness is called with an in-range value, so the recursion stops one
    // level down; NaN settles to 1.0.
    double clamped = clampedBrightness(screenBrightness_);
    if (!same(clamped, screenBrightness_))
        setScreenBrightness(clamped);
    write("screenBrightness", SettingsValue::real(screenBrightness_));
}

void AppSettings::setSpectrumResolution(SpectrumResolution value)
{
    assign(spectrumResolution_, value, "spectrumResolution", &AppSettings::spectrumResolutionChanged);
}

void AppSettings::setSpectrumStyle(SpectrumStyle value)
{
    assign(spectrumStyle_, value, "spectrumStyle", &AppSettings::spectrumStyleChanged);
}

void AppSettings::setFeedbackWarningEnabled(bool value)
{
    assign(feedbackWarningEnabled_, value, "feedbackWarningEnabled", &AppSettings::feedbackWarningEnabledChanged);
}

void AppSettings::setDanteMonitoringEnabled(bool value)
{
    assign(danteMonitoringEnabled_, value, "danteMonitoringEnabled", &AppSettings::danteMonitoringEnabledChanged);
}

void AppSettings::setDanteDropoutFlash(bool value)
{
    assign(danteDropoutFlash_, value, "danteDropoutFlash", &AppSettings::danteDropoutFlashChanged);
}

void AppSettings::setUnhingedMode(bool value)
{
    assign(unhingedMode_, value, "unhingedMode", &AppSettings::unhingedModeChanged);
}

void AppSettings::setMicMonitoringEnabled(bool value)
{
    assign(micMonitoringEnabled_, value, "micMonitoringEnabled", &AppSettings::micMonitoringEnabledChanged);
}

void AppSettings::setMicLowBatteryWarnings(bool value)
{
    assign(micLowBatteryWarnings_, value, "micLowBatteryWarnings", &AppSettings::micLowBatteryWarningsChanged);
}

void AppSettings::setCrewRole(CrewRole value)
{
    assign(crewRole_, value, "crewRole", &AppSettings::crewRoleChanged);
}

void AppSettings::setStationName(const QString& value)
{
    assign(stationName_, value, "stationName", &AppSettings::stationNameChanged);
}

void AppSettings::setCrewPrimary(const QString& value)
{
    assign(crewPrimary_, value, "crewPrimary", &AppSettings::crewPrimaryChanged);
}

void AppSettings::setRecordsLevelHistory(bool value)
{
    assign(recordsLevelHistory_, value, "recordsLevelHistory", &AppSettings::recordsLevelHistoryChanged);
}

void AppSettings::setRecordsSessions(bool value)
{
    assign(recordsSessions_, value, "recordsSessions", &AppSettings::recordsSessionsChanged);
}

QString AppSettings::meterSetting() const
{
    // Joins the weighting's symbol and the response's title with " / ".
    return utf8Text(symbol(weighting_)) + QStringLiteral(" / ") + utf8Text(title(response_));
}

LevelRange AppSettings::levelRange(double level) const
{
    // Classifies the level against the current elevated and high thresholds.
    return viruro::levelRange(level, elevatedThreshold_, highThreshold_);
}

void AppSettings::resetCalibration()
{
    // The offset is set first, so calibrationOffsetChanged precedes the date and isCalibrated
    // signals.
    setCalibrationOffset(kUncalibratedOffset);
    setCalibrationDate(std::nullopt);
}

} // namespace viruro
