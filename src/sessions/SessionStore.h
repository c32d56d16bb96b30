#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "common/Clock.h"
#include "common/Date.h"
#include "measurement/LevelStatistics.h"
#include "sessions/LevelLogWindow.h"
#include "sessions/SessionArchive.h"
#include "sessions/ShowSession.h"
#include "sessions/CueRecord.h"
#include "sessions/CueTracker.h"
#include "qlab/QLabCue.h"

namespace viruro {

struct MeasurementInterval;

using CueRecords = std::vector<CueRecord>;
using OptionalShowSession = std::optional<ShowSession>;
using OptionalString = std::optional<QString>;

// The cue history and the live show session. Fed on the main thread with every running-cue
// list and every measurement interval; starts and ends sessions on the root model's command
// and archives each ended one.
class SessionStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::CueRecords history READ history NOTIFY historyChanged)
    Q_PROPERTY(viruro::OptionalShowSession activeSession READ activeSession NOTIFY activeSessionChanged)
    Q_PROPERTY(viruro::OptionalShowSession lastSession READ lastSession NOTIFY lastSessionChanged)
    Q_PROPERTY(bool recordsLevelHistory READ recordsLevelHistory WRITE setRecordsLevelHistory NOTIFY
            recordsLevelHistoryChanged)
    Q_PROPERTY(bool archivesSessions READ archivesSessions WRITE setArchivesSessions NOTIFY archivesSessionsChanged)
    Q_PROPERTY(QString meterSetting READ meterSetting WRITE setMeterSetting NOTIFY meterSettingChanged)
    Q_PROPERTY(viruro::OptionalString microphoneCorrectionName READ microphoneCorrectionName WRITE
            setMicrophoneCorrectionName NOTIFY microphoneCorrectionNameChanged)
    Q_PROPERTY(viruro::OptionalString archiveWarning READ archiveWarning NOTIFY archiveWarningChanged)

public:
    // What archiveWarning holds after an ended session could not be written.
    static const QString archiveFailureMessage;

    // `clock` gives the time of the calls that take none; `library` is where ended sessions
    // are archived.
    explicit SessionStore(const Clock& clock, QString library = SessionArchive::folder(),
        QObject* parent = nullptr);

    // Ended cue runs, newest first, at most the tracker's history limit.
    const CueRecords& history() const { return history_; }
    // The running session as it stood at its start; absent while none runs.
    const OptionalShowSession& activeSession() const { return activeSession_; }
    // The most recently ended session in its final form.
    const OptionalShowSession& lastSession() const { return lastSession_; }

    bool recordsLevelHistory() const { return recordsLevelHistory_; }
    void setRecordsLevelHistory(bool value);
    bool archivesSessions() const { return archivesSessions_; }
    void setArchivesSessions(bool value);
    const QString& meterSetting() const { return meterSetting_; }
    void setMeterSetting(const QString& value);
    const OptionalString& microphoneCorrectionName() const { return microphoneCorrectionName_; }
    void setMicrophoneCorrectionName(const OptionalString& value);

    // archiveFailureMessage while the last ended session could not be saved to disk (a full
    // disk at the end of a show); absent once one has been saved.
    const OptionalString& archiveWarning() const { return archiveWarning_; }

    // Called once for every cue run that starts, with or without a live session.
    std::function<void(const CueRecord&)> onCueStarted;

    void updateRunningCues(const std::vector<QLabCue>& cues, Date at);
    void updateRunningCues(const std::vector<QLabCue>& cues) { updateRunningCues(cues, clock_.now()); }

    void ingest(const MeasurementInterval& interval, Date at);

    // Replaces any live session without ending it; the root starts one only when none is active.
    void startSession(const QString& name, Date at, const OptionalString& recordingFolderName);

    // Ends and archives the live session (when archivesSessions) and returns its final form;
    // absent when none is live. A failed archive sets archiveWarning.
    std::optional<ShowSession> endSession(Date at);
    std::optional<ShowSession> endSession() { return endSession(clock_.now()); }

    // The live session as it stands, its running cues without an end; absent while none is
    // live. What its document holds while it runs, so a run cut short can be told apart.
    std::optional<ShowSession> sessionSoFar() const;

    // The live session as if it ended now, or else the last session.
    std::optional<ShowSession> sessionForExport(Date at) const;
    std::optional<ShowSession> sessionForExport() const { return sessionForExport(clock_.now()); }

signals:
    void historyChanged();
    void activeSessionChanged();
    void lastSessionChanged();
    void recordsLevelHistoryChanged();
    void archivesSessionsChanged();
    void meterSettingChanged();
    void microphoneCorrectionNameChanged();
    void archiveWarningChanged();

private:
    // The live session with its running cues, ended at `at` or left running without it.
    std::optional<ShowSession> currentSessionSnapshot(std::optional<Date> at) const;
    void setActiveSession(const OptionalShowSession& value);
    void setLastSession(const OptionalShowSession& value);
    void setArchiveWarning(const OptionalString& value);

    const Clock& clock_;
    QString library_;
    CueTracker tracker_;
    CueRecords history_;
    OptionalShowSession activeSession_;
    OptionalShowSession lastSession_;
    bool recordsLevelHistory_ = true;
    bool archivesSessions_ = true;
    QString meterSetting_;
    OptionalString microphoneCorrectionName_;
    OptionalString archiveWarning_;

    std::optional<ShowSession> liveSession_;
    LevelLogWindow secondWindow_;
};

} // namespace viruro
