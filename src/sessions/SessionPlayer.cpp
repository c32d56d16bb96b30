/*
 * Replays a recorded session. A precise timer moves a playhead in audio seconds: it follows the
 * audio output's reported position while audio is heard, and otherwise a clock anchor. Each tick
 * feeds the meter every frame the playhead has passed, adding a marker for each cue whose start
 * falls in that frame's wall-time step. Seeking resets the meter, restores the statistics of
 * frames before the graph window (from overview checkpoints once built) and refeeds the window.
 * The overview is built on a worker thread and posted back, guarded so it never reaches a closed
 * or destroyed player. A missing file or failed playback becomes problem text while levels still
 * replay by the clock.
 */
#include "sessions/SessionPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/MainThread.h"
#include "audio/PulseAudioOutput.h"
#include "audio/PulseContext.h"
#include "sessions/ReplayLog.h"

namespace viruro {

namespace {

constexpr double endTolerance = 0.05;     // playing this close to the end starts over
constexpr double cueLookAhead = 0.2;      // a playhead this close before a cue counts as on it
constexpr double restartThreshold = 2.2;  // further into a cue, "previous" goes to its start

const QString measurementsProblem = QStringLiteral("This recording's measurements couldn't be read.");
const QString noAudioProblem = QStringLiteral("This recording has no audio. Levels and spectrum still replay.");
const QString playbackProblem = QStringLiteral("The audio couldn't be played. Levels and spectrum still replay.");

// Uses the cue's number when it has one, else its name.
std::string label(const CueRecord& cue)
{
    return cue.number.empty() ? cue.name : cue.number;
}

} // namespace

SessionPlayer::SessionPlayer(Recording recording, ReplayFiles files, double graphDuration, const Clock& clock,
    AudioOutputFactory makeOutput, std::chrono::milliseconds tickInterval, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , recording_(std::move(recording))
    , meter_(clock)
    , frames_(std::move(files.frames))
    , lastFedWallTime_(-std::numeric_limits<double>::infinity())
    , anchor_{0, clock.now()}
{
    // A stable sort keeps cues with equal starts in document order. The next- and previous-cue
    // searches and marker order depend on this sorted copy.
    sortedCues_ = recording_.session.cues;
    std::stable_sort(sortedCues_.begin(), sortedCues_.end(),
        [](const CueRecord& a, const CueRecord& b) { return a.start < b.start; });
    meter_.setGraphDuration(graphDuration);

    if (recording_.hasAudio) {
        if (files.audio) {
            if (!makeOutput)
                makeOutput = [] { return std::make_unique<PulseAudioOutput>(std::make_shared<PulseContext>()); };
            audio_ = std::make_unique<ReplayAudio>(std::move(files.audio), makeOutput());
            // The output connects to the sound server off the window's thread: a playback that
            // cannot begin is told later.
            audio_->setFailureHandler([this](const std::string& error) { playbackFailed(error); });
        } else {
            qCCritical(replayLog).noquote() << "Couldn't open audio:"
                                            << QString::fromStdString(files.audioError.value_or("no file"));
        }
    }
    // The duration is the longer of the frames and the audio, so the playhead covers audio that
    // runs past the last frame, and the reverse.
    setDuration(std::max(frames_ ? frames_->duration() : 0.0, audio_ ? audio_->duration() : 0.0));
    if (!frames_)
        setProblem(measurementsProblem);
    else if (!audio_)
        setProblem(noAudioProblem);

    clockTimer_.setTimerType(Qt::PreciseTimer);
    clockTimer_.setInterval(tickInterval);
    connect(&clockTimer_, &QTimer::timeout, this, &SessionPlayer::tick);

    // seek(0) sets the position, anchor and meter before the cue positions are computed.
    seek(0);
    CuePositions positions;
    for (const CueRecord& cue : sortedCues_)
        if (auto at = position(cue))
            positions[cue.id] = *at;
    if (positions != cuePositions_) {
        cuePositions_ = std::move(positions);
        emit cuePositionsChanged();
    }
    // Started after setDuration, because the worker captures duration_.
    if (frames_)
        startOverview();
}

SessionPlayer::SessionPlayer(const Recording& recording, double graphDuration, const Clock& clock,
    AudioOutputFactory makeOutput, std::chrono::milliseconds tickInterval, QObject* parent)
    : SessionPlayer(recording, ReplayFiles::open(recording), graphDuration, clock, std::move(makeOutput), tickInterval,
        parent)
{
}

SessionPlayer::~SessionPlayer() = default;

void SessionPlayer::startOverview()
{
    // A weak pointer lets the posted result detect that the player has been destroyed, since
    // lock() then fails.
    std::weak_ptr<int> alive = alive_;
    // The worker captures its own copy of the frames object and the duration at this moment.
    overviewThread_ = std::jthread([this, alive, frames = *frames_, duration = duration_](const std::stop_token& stop) {
        auto overview = SessionOverview::build(frames, duration, stop);
        // An overview interrupted by a stop request is partial and is dropped.
        if (stop.stop_requested())
            return;
        MainThread::post([this, alive, overview = std::move(overview)]() mutable {
            // Checked on the main thread: a result posted before close() or destruction is
            // discarded here.
            if (!alive.lock() || overviewCancelled_)
                return;
            overview_ = std::move(overview);
            emit overviewChanged();
        });
    });
}

void SessionPlayer::setVolume(float volume)
{
    if (audio_)
        audio_->setVolume(volume);
    // The volume always reaches the audio, but the signal fires only on a change.
    if (volume_ != volume) {
        volume_ = volume;
        emit volumeChanged();
    }
}

void SessionPlayer::togglePlayback()
{
    if (isPlaying_)
        pause();
    else
        play();
}

void SessionPlayer::play()
{
    // A zero or NaN duration has nothing to play.
    if (isPlaying_ || !(duration_ > 0))
        return;
    // For example, with duration 120 and position 119.97, playback restarts from 0.
    if (position_ >= duration_ - endTolerance)
        seek(0);
    setIsPlaying(true);
    anchor_ = {position_, clock_.now()};
    startAudio();
    clockTimer_.start();
}

void SessionPlayer::pause()
{
    if (!isPlaying_)
        return;
    // tick() first, so the position includes the time played up to the pause.
    tick();
    stopPlayback();
}

void SessionPlayer::seek(double seconds)
{
    // NaN goes to 0; any other value is clamped to [0, duration].
    const double target = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, duration_);
    meter_.resetAll();
    setPosition(target);
    anchor_ = {target, clock_.now()};
    if (frames_ && frames_->count() > 0) {
        // Frames after the last one a second before the graph window are refed; earlier frames
        // only go into the restored statistics. For example, with a 30 s graph and target 100 s,
        // the frames from about 69 s on are fed.
        const auto before = frames_->lastIndex(target - meter_.graphDuration() - 1.0);
        const std::size_t start = before ? *before + 1 : 0;
        meter_.restoreStatistics(
            SessionOverview::statisticsBefore(start, *frames_, overview_ ? &*overview_ : nullptr));
        nextFrame_ = start;
        // The wall time of the frame just before start, or −∞ when feeding starts at frame 0. This
        // lets cues between that frame and the first fed frame still get their markers.
        lastFedWallTime_ = start >= 1 ? frames_->wallTime(start - 1) : -std::numeric_limits<double>::infinity();
        advance(target);
    }
    // While playing, the audio restarts at the new position.
    if (isPlaying_)
        startAudio();
}

void SessionPlayer::skip(double seconds)
{
    seek(position_ + seconds);
}

double SessionPlayer::offsetOf(Date date) const
{
    return (date - recording_.session.start).count();
}

std::optional<double> SessionPlayer::position(const CueRecord& cue) const
{
    if (!frames_)
        return std::nullopt;
    const double offset = offsetOf(cue.start);
    const auto i = frames_->firstIndex(offset);
    if (!i)
        return std::nullopt;
    // The audio time of the first matching frame, moved back by the wall-time gap between the cue
    // and that frame, and never below 0. For example, a cue at wall 60.0 with a frame at wall 60.3
    // and audio 58.3 gives 58.0.
    return std::max(frames_->audioTime(*i) - (frames_->wallTime(*i) - offset), 0.0);
}

void SessionPlayer::jump(const CueRecord& cue)
{
    if (auto at = position(cue))
        seek(*at);
}

double SessionPlayer::wallOffset(double position) const
{
    if (frames_) {
        // Maps an audio position to wall time through the last frame at or before it plus the time
        // since that frame. Without frames, the audio time is used as the wall offset.
        if (auto i = frames_->lastIndex(position))
            return frames_->wallTime(*i) + (position - frames_->audioTime(*i));
    }
    return position;
}

Date SessionPlayer::wallDate(double position) const
{
    return recording_.session.start + Seconds(wallOffset(position));
}

std::vector<CueRecord> SessionPlayer::currentCues() const
{
    const double now = wallOffset(position_);
    std::vector<CueRecord> running;
    for (const CueRecord& cue : sortedCues_)
        if (offsetOf(cue.start) <= now && (!cue.end || now < offsetOf(*cue.end)))
            running.push_back(cue);
    return running;
}

void SessionPlayer::jumpToNextCue()
{
    // A playhead up to 0.2 s before a cue counts as on it, so "next" goes past that cue rather
    // than onto it.
    const double reference = wallOffset(position_) + cueLookAhead;
    const auto next = std::find_if(sortedCues_.begin(), sortedCues_.end(),
        [&](const CueRecord& cue) { return offsetOf(cue.start) > reference; });
    if (next != sortedCues_.end())
        jump(*next);
}

void SessionPlayer::jumpToPreviousCue()
{
    const double reference = wallOffset(position_) + cueLookAhead;
    const auto started = std::find_if(sortedCues_.begin(), sortedCues_.end(),
                             [&](const CueRecord& cue) { return offsetOf(cue.start) > reference; })
        - sortedCues_.begin();
    if (started == 0) {
        seek(0);
        return;
    }
    const CueRecord& last = sortedCues_[static_cast<std::size_t>(started - 1)];
    // For example, at reference 50 with the latest cue starting at 45, 5 > 2.2, so the player
    // jumps back to that cue's start. Closer than that, it goes to the cue before; with no cue
    // before, to 0.
    if (reference - offsetOf(last.start) > restartThreshold)
        jump(last);
    else if (started >= 2)
        jump(sortedCues_[static_cast<std::size_t>(started - 2)]);
    else
        seek(0);
}

void SessionPlayer::close()
{
    pause();
    // The flag also stops a result that was already posted before the stop request reached the
    // worker.
    overviewThread_.request_stop();
    overviewCancelled_ = true;
}

void SessionPlayer::tick()
{
    if (!isPlaying_)
        return;
    double now = 0;
    const auto heard = audio_ ? audio_->currentSeconds() : std::nullopt;
    // The heard position is used only below the audio's duration. After the audio ends, or without
    // audio, the clock continues from the last anchor.
    if (heard && *heard < audio_->duration()) {
        now = *heard;
        anchor_ = {now, clock_.now()};
    } else {
        now = anchor_.position + (clock_.now() - anchor_.date).count();
    }
    // Reaching the end feeds the remaining frames, pins the playhead at the duration and stops.
    if (now >= duration_) {
        advance(duration_);
        setPosition(duration_);
        stopPlayback();
    } else {
        advance(now);
        setPosition(now);
    }
}

void SessionPlayer::startAudio()
{
    if (!audio_)
        return;
    // Failures found at once come back here; later failures arrive through the failure handler.
    if (auto error = audio_->play(position_))
        playbackFailed(*error);
}

void SessionPlayer::playbackFailed(const std::string& error)
{
    // The playhead goes on by the clock.
    qCCritical(replayLog).noquote() << "Playback failed:" << QString::fromStdString(error);
    // isPlaying_ stays set, so the playhead keeps moving by the clock.
    setProblem(playbackProblem);
}

void SessionPlayer::stopPlayback()
{
    if (!isPlaying_)
        return;
    setIsPlaying(false);
    clockTimer_.stop();
    if (audio_)
        audio_->stop();
}

void SessionPlayer::advance(double to)
{
    if (!frames_)
        return;
    const Date sessionStart = recording_.session.start;
    // nextFrame_ persists between calls, so each frame is fed once until the next seek resets it.
    while (nextFrame_ < frames_->count() && frames_->audioTime(nextFrame_) <= to) {
        const RecordedFrame frame = frames_->frame(nextFrame_, true);
        for (const CueRecord& cue : sortedCues_) {
            const double offset = offsetOf(cue.start);
            // A marker is added when the cue's start lies in (previous fed wall time, this frame's
            // wall time], so each cue is marked once per pass.
            if (lastFedWallTime_ < offset && offset <= frame.wallTime)
                meter_.addMarker(label(cue), cue.start);
        }
        meter_.ingest(frame.interval, sessionStart + Seconds(frame.wallTime));
        lastFedWallTime_ = frame.wallTime;
        ++nextFrame_;
    }
}

void SessionPlayer::setPosition(double position)
{
    // Each setter emits its signal only when the value actually changes.
    if (position_ != position) {
        position_ = position;
        emit positionChanged();
    }
}

void SessionPlayer::setDuration(double duration)
{
    if (duration_ != duration) {
        duration_ = duration;
        emit durationChanged();
    }
}

void SessionPlayer::setIsPlaying(bool playing)
{
    if (isPlaying_ != playing) {
        isPlaying_ = playing;
        emit isPlayingChanged();
    }
}

void SessionPlayer::setProblem(const QString& problem)
{
    if (problem_ != problem) {
        problem_ = problem;
        emit problemChanged();
    }
}

} // namespace viruro
