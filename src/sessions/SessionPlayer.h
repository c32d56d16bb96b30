#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "audio/AudioOutput.h"
#include "common/Clock.h"
#include "common/Uuid.h"
#include "meter/MeterModel.h"
#include "sessions/Recording.h"
#include "sessions/RecordingFrames.h"
#include "sessions/ReplayAudio.h"
#include "sessions/ReplayFiles.h"
#include "sessions/SessionOverview.h"

namespace viruro {

// For each cue record, the playhead position of its start.
using CuePositions = std::map<Uuid, double>;

// Replays one recording into a meter of its own while playing its audio: a playhead with
// play, pause, seeking, skips and cue jumps, the cues running at the playhead and a volume.
//
// Two time axes, both in seconds: audio time (the playhead, the duration, the frames'
// `audioTime`) and wall time from the session start (the frames' `wallTime`, the cues).
// Every conversion between them goes through the frame next to the point converted.
//
// Main thread only. The overview is built on a thread of its own and arrives by a queued
// call; `tick()` is what the player's timer calls while it plays.
class SessionPlayer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(std::optional<viruro::SessionOverview> overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(std::optional<QString> problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(viruro::CuePositions cuePositions READ cuePositions NOTIFY cuePositionsChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)

public:
    using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

    static constexpr std::chrono::milliseconds defaultTickInterval{33};

    // Replays the recording from its files opened already (ReplayFiles::openInBackground)
    // and shows its beginning. `makeOutput` makes the audio output (a sound-server stream
    // when empty); `clock` gives every "now".
    SessionPlayer(Recording recording, ReplayFiles files, double graphDuration, const Clock& clock,
        AudioOutputFactory makeOutput = {}, std::chrono::milliseconds tickInterval = defaultTickInterval,
        QObject* parent = nullptr);
    // Opens the files first, here and now: for a short recording or off the window's thread.
    SessionPlayer(const Recording& recording, double graphDuration, const Clock& clock,
        AudioOutputFactory makeOutput = {}, std::chrono::milliseconds tickInterval = defaultTickInterval,
        QObject* parent = nullptr);
    ~SessionPlayer() override;

    const Recording& recording() const { return recording_; }
    const ShowSession& session() const { return recording_.session; }
    MeterModel& meter() { return meter_; }
    bool hasAudio() const { return audio_ != nullptr; }

    double position() const { return position_; }
    double duration() const { return duration_; }
    bool isPlaying() const { return isPlaying_; }
    const std::optional<SessionOverview>& overview() const { return overview_; }
    const std::optional<QString>& problem() const { return problem_; }
    const CuePositions& cuePositions() const { return cuePositions_; }
    float volume() const { return volume_; }
    // Every assignment, also of the current value, reaches the audio.
    void setVolume(float volume);

    void togglePlayback();
    // From the playhead; at the end (within 0.05 s) from the start.
    void play();
    // Catches the playhead up with what was heard, then stops.
    void pause();
    // Moves the playhead (clamped to 0 … duration) and rebuilds the meter's display for it.
    void seek(double seconds);
    void skip(double seconds);

    std::optional<double> position(const CueRecord& cue) const;
    void jump(const CueRecord& cue);
    // The moment during the show that a playhead position stands for.
    Date wallDate(double position) const;
    // The cue records running at the playhead, in session order.
    std::vector<CueRecord> currentCues() const;
    void jumpToNextCue();
    void jumpToPreviousCue();

    // Stops playback and the overview build; the replay screen calls it when it closes.
    void close();

    // Advances the playhead to the audio's time, or the clock's when no audio is heard.
    void tick();

signals:
    void positionChanged();
    void durationChanged();
    void isPlayingChanged();
    void overviewChanged();
    void problemChanged();
    void cuePositionsChanged();
    void volumeChanged();

private:
    struct Anchor {
        double position = 0;
        Date date;
    };

    // Seconds from the session start.
    double wallOffset(double position) const;
    double offsetOf(Date date) const;

    void startAudio();
    void playbackFailed(const std::string& error);
    void stopPlayback();
    void advance(double to);
    void startOverview();

    void setPosition(double position);
    void setDuration(double duration);
    void setIsPlaying(bool playing);
    void setProblem(const QString& problem);

    const Clock& clock_;
    Recording recording_;
    MeterModel meter_;
    double position_ = 0;
    double duration_ = 0;
    bool isPlaying_ = false;
    std::optional<SessionOverview> overview_;
    std::optional<QString> problem_;
    CuePositions cuePositions_;
    float volume_ = 1.0f;

    std::optional<RecordingFrames> frames_;
    std::unique_ptr<ReplayAudio> audio_;
    std::size_t nextFrame_ = 0;
    double lastFedWallTime_;
    Anchor anchor_;
    std::vector<CueRecord> sortedCues_;
    QTimer clockTimer_;
    bool overviewCancelled_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    std::jthread overviewThread_; // last: joined before anything it could reach goes
};

} // namespace viruro
