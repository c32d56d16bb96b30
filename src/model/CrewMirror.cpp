/*
 * Ties the crew role to this station's components. applyCrewSettings passes the crew settings to
 * CrewLink. On a change into or out of the secondary role, it also resets the meter and either
 * sets aside or restarts the local sources. On a primary, the share timer builds mirrorState
 * snapshots and hands them to CrewLink::share. On a secondary, ingestMirrored and applyMirror push
 * the primary's intervals and snapshots into the meter, the session store and the simulate entry
 * points of the QLab, Dante and microphone components. Outside the secondary role, both ignore
 * their input.
 */
#include "model/CrewMirror.h"

#include <algorithm>

#include "crew/CrewLink.h"
#include "dante/DanteMonitor.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "sessions/SessionStore.h"
#include "model/SettingsGroupApplier.h"
#include "qlab/QLabClient.h"

namespace viruro {

namespace {

// A snapshot carries the newest dropout events only.
constexpr std::size_t kMirroredDanteEvents = 50;

// Converts between Qt and standard optional strings; an empty optional stays empty in either
// direction.
std::optional<std::string> standard(const OptionalString& text)
{
    return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

OptionalString qt(const std::optional<std::string>& text)
{
    return text ? OptionalString(QString::fromStdString(*text)) : std::nullopt;
}

} // namespace

CrewMirror::CrewMirror(AppSettings& settings, MeterModel& meter, SessionStore& sessions, QLabClient& qlab,
    DanteMonitor& dante, MicMonitor& mics, CrewLink& crew, const Clock& clock, QObject* parent)
    : QObject(parent),
      settings_(settings),
      meter_(meter),
      sessions_(sessions),
      qlab_(qlab),
      dante_(dante),
      mics_(mics),
      crew_(crew),
      clock_(clock)
{
    shareTimer_.setTimerType(Qt::PreciseTimer);
    // The timer keeps running whatever the role is. The role is checked on every timeout, so
    // sharing stops and resumes with role changes without the timer being restarted.
    connect(&shareTimer_, &QTimer::timeout, this, [this] {
        if (crew_.role() == CrewRole::primary)
            crew_.share(mirrorState());
    });
}

bool CrewMirror::isSecondary() const
{
    return crew_.role() == CrewRole::secondary;
}

void CrewMirror::keepCrewApplied()
{
    applyCrewSettings();
    // The applier, parented to this mirror, is handed applyCrewSettings and the three crew-setting
    // signals it watches.
    AppSettings* s = &settings_;
    (new SettingsGroupApplier([this] { applyCrewSettings(); }, this))
        ->watch(s, &AppSettings::crewRoleChanged)
        .watch(s, &AppSettings::stationNameChanged)
        .watch(s, &AppSettings::crewPrimaryChanged);
}

void CrewMirror::applyCrewSettings()
{
    // Runs on every call, so a new station name or primary reaches the link even when the role
    // stays the same.
    crew_.configure(settings_.crewRole(), settings_.stationName().toStdString(), settings_.crewPrimary().toStdString());
    const bool secondary = isSecondary();
    // Only a crossing of the secondary boundary goes further. Because wasSecondary_ starts false,
    // a first call on a non-secondary station only configures the link.
    if (secondary == wasSecondary_)
        return;
    wasSecondary_ = secondary;
    meter_.resetAll();
    if (secondary) {
        if (stopLocalSources)
            stopLocalSources();
        // Until a snapshot arrives, QLab shows connecting, with no workspace and no running cues.
        qlab_.simulate(QLabClient::State::connecting, std::nullopt, {});
        emptyMirroredMonitors();
    } else {
        // The mirror is cleared, and mirrorChanged emitted, before the local sources restart, so
        // they do not start under the primary's state.
        setMirror(std::nullopt);
        emptyMirroredMonitors();
        if (restartLocalSources)
            restartLocalSources();
    }
}

void CrewMirror::emptyMirroredMonitors()
{
    dante_.simulate(DanteRoster());
    mics_.simulate({}, MicChannelNames{});
}

void CrewMirror::startSharing(std::chrono::milliseconds interval)
{
    // Starting an active timer again restarts it with the new interval.
    shareTimer_.start(interval);
}

void CrewMirror::ingestMirrored(const MeasurementInterval& interval)
{
    if (!isSecondary())
        return;
    // Both components date the interval with this station's clock at arrival, and read the clock
    // once each.
    meter_.ingest(interval, clock_.now());
    sessions_.ingest(interval, clock_.now());
}

void CrewMirror::applyMirror(const MirrorState& state)
{
    if (!isSecondary())
        return;
    // The previous snapshot is copied before setMirror replaces it. It lets unchanged QLab and
    // Dante state skip a fresh simulate. Statistics and microphones are applied on every snapshot.
    const OptionalMirrorState previous = mirror_;
    setMirror(state);
    meter_.restoreStatistics(state.statistics);
    if (!previous || previous->cues != state.cues || previous->qlabState != state.qlabState
        || previous->workspace != state.workspace)
        qlab_.simulate(state.qlabState, qt(state.workspace), state.cues);
    if (!previous || previous->danteDevices != state.danteDevices || previous->danteEvents != state.danteEvents)
        dante_.simulate(DanteRoster(state.danteDevices, state.danteEvents));
    mics_.simulate(state.micIssues, state.micNames);
}

MirrorState CrewMirror::mirrorState() const
{
    MirrorState state;
    state.station = crew_.stationName();
    state.meterSetting = settings_.meterSetting().toStdString();
    state.isCalibrated = settings_.isCalibrated();
    state.statistics = meter_.statistics();
    state.qlabState = qlab_.state();
    state.workspace = standard(qlab_.workspaceName());
    state.cues = MirrorState::mirroredCues(qlab_.timecodeCue(), qlab_.runningCues());
    state.timecodeFallbackRate = rawValue(settings_.timecodeFallbackRate());
    // A station with no callback set reports false for Dante and for microphone alerts.
    state.showsDante = showsDante ? showsDante() : false;
    state.danteDevices = dante_.devices();
    const std::vector<DanteEvent>& events = dante_.events();
    // Copies at most kMirroredDanteEvents events from the front of the monitor's list, or all of
    // them when there are fewer.
    state.danteEvents.assign(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(events.size(), kMirroredDanteEvents)));
    state.showsMics = showsMicAlerts ? showsMicAlerts() : false;
    state.micIssues = mics_.issues();
    state.micNames = mics_.channelNames();
    return state;
}

void CrewMirror::setMirror(OptionalMirrorState mirror)
{
    // An equal snapshot emits nothing, so repeated identical snapshots do not wake the display.
    if (mirror_ == mirror)
        return;
    mirror_ = std::move(mirror);
    emit mirrorChanged();
}

} // namespace viruro
