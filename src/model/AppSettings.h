#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "common/Date.h"
#include "measurement/filters/FrequencyWeighting.h"
#include "measurement/LevelRange.h"
#include "measurement/filters/MicrophoneCorrection.h"
#include "measurement/spectrum/SpectrumResolution.h"
#include "measurement/filters/TimeWeighting.h"
#include "model/AppearanceMode.h"
#include "crew/CrewRole.h"
#include "model/SpectrumStyle.h"
#include "qlab/TimecodeRate.h"

namespace viruro {

class SecretStore;
class SettingsFile;
class SettingsValue;

// The user's persistent choices, one observable property per setting, each stored under
// its own name as key. Every assignment is handed to the settings file at once, which
// writes its changes together, off the window's thread; observers hear of an assignment
// only when the value changes. A missing key, a value of the wrong kind or an unknown raw
// value reads as the default. flush() writes everything now; it runs when the application
// is about to quit.
//
// The QLab passcode lives in the secret store only. It is read asynchronously when the
// store is built: until the answer arrives the passcode is empty, and when it arrives the
// property changes and notifies as any assignment would (an assignment made meanwhile
// wins). An assignment reaches the secret store with storePasscode(), when the editing
// ends, not with every keystroke. Without a secret store, or when no secret service
// answers, the passcode stays in memory for the run.
//
// Without a settings file (inert mode) every setting starts at its default and nothing is
// written. Main thread only.
class AppSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString inputDeviceUID READ inputDeviceUID WRITE setInputDeviceUID NOTIFY inputDeviceUIDChanged)
    Q_PROPERTY(qint64 inputChannel READ inputChannel WRITE setInputChannel NOTIFY inputChannelChanged)
    Q_PROPERTY(double calibrationOffset READ calibrationOffset WRITE setCalibrationOffset NOTIFY
            calibrationOffsetChanged)
    Q_PROPERTY(std::optional<viruro::Date> calibrationDate READ calibrationDate WRITE setCalibrationDate NOTIFY
            calibrationDateChanged)
    Q_PROPERTY(double calibratorReferenceLevel READ calibratorReferenceLevel WRITE setCalibratorReferenceLevel
            NOTIFY calibratorReferenceLevelChanged)
    Q_PROPERTY(std::optional<viruro::MicrophoneCorrection> microphoneCorrection READ microphoneCorrection WRITE
            setMicrophoneCorrection NOTIFY microphoneCorrectionChanged)
    Q_PROPERTY(viruro::FrequencyWeighting weighting READ weighting WRITE setWeighting NOTIFY weightingChanged)
    Q_PROPERTY(viruro::TimeWeighting response READ response WRITE setResponse NOTIFY responseChanged)
    Q_PROPERTY(bool qlabEnabled READ qlabEnabled WRITE setQlabEnabled NOTIFY qlabEnabledChanged)
    Q_PROPERTY(QString qlabHost READ qlabHost WRITE setQlabHost NOTIFY qlabHostChanged)
    Q_PROPERTY(qint64 qlabPort READ qlabPort WRITE setQlabPort NOTIFY qlabPortChanged)
    Q_PROPERTY(QString qlabPasscode READ qlabPasscode WRITE setQlabPasscode NOTIFY qlabPasscodeChanged)
    Q_PROPERTY(QString qlabWorkspace READ qlabWorkspace WRITE setQlabWorkspace NOTIFY qlabWorkspaceChanged)
    Q_PROPERTY(viruro::TimecodeRate timecodeFallbackRate READ timecodeFallbackRate WRITE setTimecodeFallbackRate
            NOTIFY timecodeFallbackRateChanged)
    Q_PROPERTY(viruro::AppearanceMode appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(double graphDuration READ graphDuration WRITE setGraphDuration NOTIFY graphDurationChanged)
    Q_PROPERTY(double elevatedThreshold READ elevatedThreshold WRITE setElevatedThreshold NOTIFY
            elevatedThresholdChanged)
    Q_PROPERTY(double highThreshold READ highThreshold WRITE setHighThreshold NOTIFY highThresholdChanged)
    Q_PROPERTY(bool showModeShowsGraph READ showModeShowsGraph WRITE setShowModeShowsGraph NOTIFY
            showModeShowsGraphChanged)
    Q_PROPERTY(double screenBrightness READ screenBrightness WRITE setScreenBrightness NOTIFY
            screenBrightnessChanged)
    Q_PROPERTY(viruro::SpectrumResolution spectrumResolution READ spectrumResolution WRITE setSpectrumResolution
            NOTIFY spectrumResolutionChanged)
    Q_PROPERTY(viruro::SpectrumStyle spectrumStyle READ spectrumStyle WRITE setSpectrumStyle NOTIFY
            spectrumStyleChanged)
    Q_PROPERTY(bool feedbackWarningEnabled READ feedbackWarningEnabled WRITE setFeedbackWarningEnabled NOTIFY
            feedbackWarningEnabledChanged)
    Q_PROPERTY(bool danteMonitoringEnabled READ danteMonitoringEnabled WRITE setDanteMonitoringEnabled NOTIFY
            danteMonitoringEnabledChanged)
    Q_PROPERTY(bool danteDropoutFlash READ danteDropoutFlash WRITE setDanteDropoutFlash NOTIFY
            danteDropoutFlashChanged)
    Q_PROPERTY(bool unhingedMode READ unhingedMode WRITE setUnhingedMode NOTIFY unhingedModeChanged)
    Q_PROPERTY(bool micMonitoringEnabled READ micMonitoringEnabled WRITE setMicMonitoringEnabled NOTIFY
            micMonitoringEnabledChanged)
    Q_PROPERTY(bool micLowBatteryWarnings READ micLowBatteryWarnings WRITE setMicLowBatteryWarnings NOTIFY
            micLowBatteryWarningsChanged)
    Q_PROPERTY(viruro::CrewRole crewRole READ crewRole WRITE setCrewRole NOTIFY crewRoleChanged)
    Q_PROPERTY(QString stationName READ stationName WRITE setStationName NOTIFY stationNameChanged)
    Q_PROPERTY(QString crewPrimary READ crewPrimary WRITE setCrewPrimary NOTIFY crewPrimaryChanged)
    Q_PROPERTY(bool recordsLevelHistory READ recordsLevelHistory WRITE setRecordsLevelHistory NOTIFY
            recordsLevelHistoryChanged)
    Q_PROPERTY(bool recordsSessions READ recordsSessions WRITE setRecordsSessions NOTIFY recordsSessionsChanged)
    Q_PROPERTY(QString meterSetting READ meterSetting NOTIFY meterSettingChanged)
    Q_PROPERTY(bool isCalibrated READ isCalibrated NOTIFY isCalibratedChanged)

public:
    // The key of the passcode's item in the secret store.
    static constexpr const char* kPasscodeAccount = "qlabPasscode";

    // Loads every setting from `defaults` (and the passcode from `secrets`) without writing
    // anything or notifying anyone. Either may be null (inert mode).
    explicit AppSettings(std::shared_ptr<SettingsFile> defaults, std::shared_ptr<SecretStore> secrets,
        QObject* parent = nullptr);
    ~AppSettings() override;

    QString inputDeviceUID() const { return inputDeviceUID_; }
    qint64 inputChannel() const { return inputChannel_; }
    double calibrationOffset() const { return calibrationOffset_; }
    std::optional<Date> calibrationDate() const { return calibrationDate_; }
    double calibratorReferenceLevel() const { return calibratorReferenceLevel_; }
    const std::optional<MicrophoneCorrection>& microphoneCorrection() const { return microphoneCorrection_; }
    FrequencyWeighting weighting() const { return weighting_; }
    TimeWeighting response() const { return response_; }
    bool qlabEnabled() const { return qlabEnabled_; }
    QString qlabHost() const { return qlabHost_; }
    qint64 qlabPort() const { return qlabPort_; }
    QString qlabPasscode() const { return qlabPasscode_; }
    QString qlabWorkspace() const { return qlabWorkspace_; }
    TimecodeRate timecodeFallbackRate() const { return timecodeFallbackRate_; }
    AppearanceMode appearance() const { return appearance_; }
    double graphDuration() const { return graphDuration_; }
    double elevatedThreshold() const { return elevatedThreshold_; }
    double highThreshold() const { return highThreshold_; }
    bool showModeShowsGraph() const { return showModeShowsGraph_; }
    double screenBrightness() const { return screenBrightness_; }
    SpectrumResolution spectrumResolution() const { return spectrumResolution_; }
    SpectrumStyle spectrumStyle() const { return spectrumStyle_; }
    bool feedbackWarningEnabled() const { return feedbackWarningEnabled_; }
    bool danteMonitoringEnabled() const { return danteMonitoringEnabled_; }
    bool danteDropoutFlash() const { return danteDropoutFlash_; }
    bool unhingedMode() const { return unhingedMode_; }
    bool micMonitoringEnabled() const { return micMonitoringEnabled_; }
    bool micLowBatteryWarnings() const { return micLowBatteryWarnings_; }
    CrewRole crewRole() const { return crewRole_; }
    QString stationName() const { return stationName_; }
    QString crewPrimary() const { return crewPrimary_; }
    bool recordsLevelHistory() const { return recordsLevelHistory_; }
    bool recordsSessions() const { return recordsSessions_; }

    void setInputDeviceUID(const QString& value);
    void setInputChannel(qint64 value);
    void setCalibrationOffset(double value);
    // None removes the key.
    void setCalibrationDate(std::optional<Date> value);
    void setCalibratorReferenceLevel(double value);
    // Stored as the JSON text of its keyed form; none, or one that cannot be encoded,
    // removes the key.
    void setMicrophoneCorrection(std::optional<MicrophoneCorrection> value);
    void setWeighting(FrequencyWeighting value);
    void setResponse(TimeWeighting value);
    void setQlabEnabled(bool value);
    void setQlabHost(const QString& value);
    // Held as given; the QLab client clamps it to a port number.
    void setQlabPort(qint64 value);
    void setQlabPasscode(const QString& value);
    void setQlabWorkspace(const QString& value);
    void setTimecodeFallbackRate(TimecodeRate value);
    void setAppearance(AppearanceMode value);
    void setGraphDuration(double value);
    void setElevatedThreshold(double value);
    void setHighThreshold(double value);
    void setShowModeShowsGraph(bool value);
    // Clamped to 0.2…1.0 after the assignment (a value outside notifies twice: once for
    // the value given, once for the clamped one); the key always receives the clamped value.
    void setScreenBrightness(double value);
    void setSpectrumResolution(SpectrumResolution value);
    void setSpectrumStyle(SpectrumStyle value);
    void setFeedbackWarningEnabled(bool value);
    void setDanteMonitoringEnabled(bool value);
    void setDanteDropoutFlash(bool value);
    void setUnhingedMode(bool value);
    void setMicMonitoringEnabled(bool value);
    void setMicLowBatteryWarnings(bool value);
    void setCrewRole(CrewRole value);
    void setStationName(const QString& value);
    void setCrewPrimary(const QString& value);
    void setRecordsLevelHistory(bool value);
    void setRecordsSessions(bool value);

    // Replaces the passcode's item in the secret store with the passcode held, when it was
    // assigned since it was last stored.
    void storePasscode();
    // Stores an assigned passcode, waiting for the secret store at most `passcodeDeadline`,
    // and writes the settings file, waiting until it is on disk.
    void flush();
    static constexpr std::chrono::milliseconds passcodeDeadline{2000};

    // The Brighter and Dimmer commands: adds `delta` to the brightness in place. Observers
    // always hear of it, changed or not; then the brightness is clamped and written.
    void adjustScreenBrightness(double delta);

    // "A / Fast": the weighting's symbol, " / ", then "Fast" or "Slow".
    QString meterSetting() const;
    // Whether a calibration date is stored.
    bool isCalibrated() const { return calibrationDate_.has_value(); }
    // By the two thresholds; a level that is not a number is normal.
    LevelRange levelRange(double level) const;
    // Back to the uncalibrated offset of 120 dB and no date, each through its setter.
    void resetCalibration();

signals:
    void inputDeviceUIDChanged();
    void inputChannelChanged();
    void calibrationOffsetChanged();
    void calibrationDateChanged();
    void calibratorReferenceLevelChanged();
    void microphoneCorrectionChanged();
    void weightingChanged();
    void responseChanged();
    void qlabEnabledChanged();
    void qlabHostChanged();
    void qlabPortChanged();
    void qlabPasscodeChanged();
    void qlabWorkspaceChanged();
    void timecodeFallbackRateChanged();
    void appearanceChanged();
    void graphDurationChanged();
    void elevatedThresholdChanged();
    void highThresholdChanged();
    void showModeShowsGraphChanged();
    void screenBrightnessChanged();
    void spectrumResolutionChanged();
    void spectrumStyleChanged();
    void feedbackWarningEnabledChanged();
    void danteMonitoringEnabledChanged();
    void danteDropoutFlashChanged();
    void unhingedModeChanged();
    void micMonitoringEnabledChanged();
    void micLowBatteryWarningsChanged();
    void crewRoleChanged();
    void stationNameChanged();
    void crewPrimaryChanged();
    void recordsLevelHistoryChanged();
    void recordsSessionsChanged();
    // With weightingChanged or responseChanged.
    void meterSettingChanged();
    // When a calibration date appears or goes.
    void isCalibratedChanged();

private:
    using Signal = void (AppSettings::*)();

    void load();
    void loadPasscode();
    std::optional<SettingsValue> stored(const char* key) const;
    void write(const char* key, const SettingsValue& value);
    void removeKey(const char* key);
    // Holds `value`, writes the key in its stored form, then notifies when it changed.
    template <class T> void assign(T& field, T value, const char* key, Signal changed);
    void settleScreenBrightness();

    std::shared_ptr<SettingsFile> defaults_;
    std::shared_ptr<SecretStore> secrets_;
    bool passcodeAssigned_ = false;
    bool passcodeUnstored_ = false; // assigned since it was last handed to the secret store

    QString inputDeviceUID_;
    qint64 inputChannel_ = 0;
    double calibrationOffset_ = 120.0;
    std::optional<Date> calibrationDate_;
    double calibratorReferenceLevel_ = 94.0;
    std::optional<MicrophoneCorrection> microphoneCorrection_;
    FrequencyWeighting weighting_ = FrequencyWeighting::a;
    TimeWeighting response_ = TimeWeighting::fast;
    bool qlabEnabled_ = true;
    QString qlabHost_ = QStringLiteral("localhost");
    qint64 qlabPort_ = 53000;
    QString qlabPasscode_;
    QString qlabWorkspace_;
    TimecodeRate timecodeFallbackRate_ = TimecodeRate::fps25;
    AppearanceMode appearance_ = AppearanceMode::system;
    double graphDuration_ = 60.0;
    double elevatedThreshold_ = 85.0;
    double highThreshold_ = 95.0;
    bool showModeShowsGraph_ = true;
    double screenBrightness_ = 1.0;
    SpectrumResolution spectrumResolution_ = SpectrumResolution::third;
    SpectrumStyle spectrumStyle_ = SpectrumStyle::bars;
    bool feedbackWarningEnabled_ = true;
    bool danteMonitoringEnabled_ = true;
    bool danteDropoutFlash_ = true;
    bool unhingedMode_ = false;
    bool micMonitoringEnabled_ = true;
    bool micLowBatteryWarnings_ = true;
    CrewRole crewRole_ = CrewRole::standalone;
    QString stationName_;
    QString crewPrimary_;
    bool recordsLevelHistory_ = true;
    bool recordsSessions_ = true;
};

} // namespace viruro
