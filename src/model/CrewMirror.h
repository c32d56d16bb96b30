#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QTimer>

#include "common/Clock.h"
#include "crew/MirrorState.h"
#include "measurement/MeasurementInterval.h"

namespace viruro {

class AppSettings;
class CrewLink;
class DanteMonitor;
class MeterModel;
class MicMonitor;
class QLabClient;
class SessionStore;

using OptionalMirrorState = std::optional<MirrorState>;

// The crew half of the root model. On a primary it shares a snapshot of this station's
// display state twice a second; on a secondary it feeds the primary's intervals to the meter
// and the session and shows the primary's snapshot in the meter, QLab, Dante and microphone
// components. Entering the secondary role sets this station's own sources aside, leaving it
// brings them back. Main thread only.
class CrewMirror final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::OptionalMirrorState mirror READ mirror NOTIFY mirrorChanged)

public:
    // Works on the owner's components, which outlive it.
    CrewMirror(AppSettings& settings, MeterModel& meter, SessionStore& sessions, QLabClient& qlab, DanteMonitor& dante,
        MicMonitor& mics, CrewLink& crew, const Clock& clock, QObject* parent = nullptr);

    // This station's own sources of the run mode: set aside on entering the secondary role
    // (audio and the demo simulator; QLab, Dante and microphones are emptied here) and started
    // again on leaving it, after the mirrored state is gone.
    std::function<void()> stopLocalSources;
    std::function<void()> restartLocalSources;
    // What this station shows of Dante and the microphones, for its snapshot.
    std::function<bool()> showsDante;
    std::function<bool()> showsMicAlerts;

    bool isSecondary() const;
    // The last snapshot applied on a secondary; none on any other station.
    const OptionalMirrorState& mirror() const { return mirror_; }

    // The crew settings now and after every change of the group.
    void keepCrewApplied();
    void applyCrewSettings();
    // Builds and shares a snapshot every `interval` while this station is a primary.
    void startSharing(std::chrono::milliseconds interval);

    // An interval from the primary: on a secondary to the meter and the session, dated now.
    void ingestMirrored(const MeasurementInterval& interval);
    // A snapshot from the primary, shown on a secondary only.
    void applyMirror(const MirrorState& state);
    MirrorState mirrorState() const;

signals:
    void mirrorChanged();

private:
    void setMirror(OptionalMirrorState mirror);
    void emptyMirroredMonitors();

    AppSettings& settings_;
    MeterModel& meter_;
    SessionStore& sessions_;
    QLabClient& qlab_;
    DanteMonitor& dante_;
    MicMonitor& mics_;
    CrewLink& crew_;
    const Clock& clock_;

    OptionalMirrorState mirror_;
    bool wasSecondary_ = false;
    QTimer shareTimer_;
};

} // namespace viruro
