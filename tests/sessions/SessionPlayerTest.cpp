/*
 * Tests SessionPlayer, which replays a recording's measurement frames and optional audio into a
 * MeterModel. It moves a playhead by a ManualClock or, while audio is heard, by the samples the
 * output reports played. FakeOutput stands in for the audio device: it records starts, stops,
 * volumes and the pull source in a FakeOutputState that the test also reads and changes.
 * makeRecording writes session.json, frames every 0.125 s of audio time and an optional tone.
 * referenceMeter feeds frames one by one to a fresh MeterModel so a seek can be checked against
 * it. Tests drive seek, play, tick and pause in turn, advancing the clock between calls.
 */
#include "sessions/SessionPlayer.h"

#include <cmath>
#include <numbers>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestDates.h"
#include "EventLoopWait.h"
#include "common/Json.h"
#include "measurement/SPLProcessor.h"
#include "sessions/RecordingFramesWriter.h"
#include "sessions/SessionRecorder.h"
#include "platform/AacFileWriter.h"

namespace viruro {
namespace {

using test::at;
using test::t0;

// At this step 80 frames make exactly 10 s and 2500 frames 312.5 s.
constexpr double frameStep = 0.125; // binary-exact, so cadence and cue arithmetic is exact

// An audio output the test drives: what was started, and how far it says it has played.
struct FakeOutputState {
    // Counts every call, including those that fail with startError.
    int starts = 0;
    int stops = 0;
    std::vector<float> volumes;
    double sampleRate = 0;
    PlaybackSource source;
    // Empty while stopped and zero after a start; the test sets it to stand for samples heard.
    std::optional<std::int64_t> played;
    // When set, start fails with it and keeps the source and rate of the last successful start.
    std::optional<std::string> startError;
    // Handed over by the player; calling it stands for a failure found after playback began.
    std::function<void(const std::string&)> failureHandler;
};

class FakeOutput final : public AudioOutput {
public:
    // The state is shared so the test can still read and change it after the player owns this
    // output.
    explicit FakeOutput(std::shared_ptr<FakeOutputState> state) : state_(std::move(state)) {}
    std::optional<std::string> start(PlaybackSource source, double sampleRate) override
    {
        ++state_->starts;
        if (state_->startError)
            return state_->startError;
        state_->source = std::move(source);
        state_->sampleRate = sampleRate;
        state_->played = 0;
        return std::nullopt;
    }
    void stop() override
    {
        ++state_->stops;
        state_->source = nullptr;
        state_->played.reset();
    }
    // Returns whatever the test put in `played`, which the player's ticks read.
    std::optional<std::int64_t> playedSamples() override { return state_->played; }
    // Every call is recorded, repeats included.
    void setVolume(float volume) override { state_->volumes.push_back(volume); }
    void setFailureHandler(std::function<void(const std::string&)> handler) override
    {
        state_->failureHandler = std::move(handler);
    }

private:
    std::shared_ptr<FakeOutputState> state_;
};

// Each interval spans 6000 samples at 48 kHz, one 0.125 s frame. The level cycles through 70 to 89
// dB and the energy is sampleCount × 10^(level/10), so the two agree: i = 23 gives level 73 and
// energy 6000 × 10^7.3.
MeasurementInterval intervalNumbered(std::size_t i)
{
    MeasurementInterval interval;
    interval.sampleCount = 6000;
    interval.sampleRate = 48000;
    interval.energy = 6000 * std::pow(10.0, (70 + double(i % 20)) / 10);
    interval.peakPower = double(i % 13);
    interval.level = 70 + double(i % 20);
    interval.maxLevel = interval.level + 1;
    return interval;
}

// Offsets are seconds from t0; without an end the cue is still running.
CueRecord cueAt(const char* number, double startOffset, std::optional<double> endOffset = std::nullopt)
{
    CueRecord record;
    record.id = Uuid::random();
    record.number = number;
    record.name = std::string("Cue ") + number;
    record.start = at(startOffset);
    if (endOffset)
        record.end = at(*endOffset);
    return record;
}

class SessionPlayerTest : public ::testing::Test {
protected:
    // The clock starts 5000 s after t0, away from the recording's own times.
    SessionPlayerTest() : clock(t0 + Seconds(5000)) {}

    // A recording whose session starts at t0 with `frames` frames, frame i ending at audio
    // time (i + 1) × frameStep and wall time that plus `wallLead`.
    Recording makeRecording(std::size_t frames, std::vector<CueRecord> cues = {}, double wallLead = 0,
        std::optional<double> audioSeconds = std::nullopt)
    {
        // Each call gets a fresh folder, rec1, rec2 and so on, in the same temporary directory.
        const QString folder = dir.filePath(QString("rec%1").arg(++recordings));
        QDir().mkpath(folder);
        ShowSession session("Show", t0, "A / Fast", folder.toStdString());
        session.cues = std::move(cues);
        writeDocument(folder, session);
        RecordingFramesWriter writer(QDir(folder).filePath("measurements.viruro"));
        for (std::size_t i = 0; i < frames; ++i) {
            // Frame i ends at (i + 1) × 0.125 s, so 80 frames end at 10 s.
            const double audioTime = double(i + 1) * frameStep;
            EXPECT_FALSE(writer.append({audioTime, audioTime + wallLead, intervalNumbered(i)}));
        }
        if (audioSeconds) {
            // Silence for the first second, then a tone.
            std::vector<float> samples(static_cast<std::size_t>(*audioSeconds * 48000));
            // The first 48000 samples, one second, stay zero; the rest is a 1 kHz sine at
            // amplitude 0.25.
            for (std::size_t i = 48000; i < samples.size(); ++i)
                samples[i] = float(0.25 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
            AacFileWriter audio(QDir(folder).filePath("audio.aac"), 48000);
            audio.write(samples);
            // Finishing completes the file before Recording::read looks for it.
            audio.finish();
        }
        return *Recording::read(folder);
    }

    static void writeDocument(const QString& folder, const ShowSession& session)
    {
        QFile file(QDir(folder).filePath("session.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json::dump(session.toJson())));
    }

    std::unique_ptr<SessionPlayer> makePlayer(const Recording& recording, double graphDuration = 60)
    {
        // Every output the factory makes shares the fixture's state, so restarts show in one
        // place.
        return std::make_unique<SessionPlayer>(recording, graphDuration, clock,
            [state = output] { return std::make_unique<FakeOutput>(state); }, std::chrono::hours(1));
    }

    // What a meter shows after every frame up to `until` was fed to it one by one, with the
    // markers of the cues placed as a live session placed them.
    std::unique_ptr<MeterModel> referenceMeter(const Recording& recording, double until, double graphDuration = 60)
    {
        auto meter = std::make_unique<MeterModel>(clock);
        meter->setGraphDuration(graphDuration);
        RecordingFrames frames(recording.framesPath());
        double lastWall = -INFINITY;
        // Stops after the last frame ending at or before `until`.
        for (std::size_t i = 0; i < frames.count() && frames.audioTime(i) <= until; ++i) {
            const auto frame = frames.frame(i, true);
            for (const auto& c : recording.session.cues) {
                const double offset = (c.start - t0).count();
                // A cue gets its marker with the first frame whose wall time reaches its start;
                // lastWall starting at minus infinity lets cues before the first frame appear with
                // it.
                if (lastWall < offset && offset <= frame.wallTime)
                    meter->addMarker(c.number, c.start);
            }
            meter->ingest(frame.interval, t0 + Seconds(frame.wallTime));
            lastWall = frame.wallTime;
        }
        return meter;
    }

    static std::vector<std::pair<std::string, Date>> markers(const MeterModel& meter)
    {
        std::vector<std::pair<std::string, Date>> list;
        for (const auto& marker : meter.markers())
            list.emplace_back(marker.label, marker.date);
        return list;
    }

    QTemporaryDir dir;
    int recordings = 0;
    ManualClock clock;
    std::shared_ptr<FakeOutputState> output = std::make_shared<FakeOutputState>();
};

TEST_F(SessionPlayerTest, OpensPausedAtTheStart)
{
    auto player = makePlayer(makeRecording(80));
    EXPECT_EQ(player->position(), 0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->duration(), 10.0);
    EXPECT_FALSE(player->meter().level()); // no frame lies at audio time 0
    // No audio file was written, so this is the problem shown.
    EXPECT_EQ(player->problem(), "This recording has no audio. Levels and spectrum still replay.");
    EXPECT_FALSE(player->hasAudio());
}

TEST_F(SessionPlayerTest, FilesOpenOnAWorkerAndReachTheMainThreadWhole)
{
    // Sixteen frames make 2 s, and the audio runs 2.5 s.
    const Recording recording = makeRecording(16, {}, 0, 2.5);
    std::optional<ReplayFiles> opened;
    bool onMainThread = false;
    ReplayFiles::openInBackground(recording, [&](ReplayFiles files) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        opened = std::move(files);
    });
    // The callback must not run before openInBackground returns.
    EXPECT_FALSE(opened) << "never within the call";
    ASSERT_TRUE(test::waitUntil([&] { return opened.has_value(); }, viruro::test::patience));
    EXPECT_TRUE(onMainThread);
    ASSERT_TRUE(opened->frames);
    EXPECT_EQ(opened->frames->count(), 16u);
    ASSERT_TRUE(opened->audio);

    // Built from the already opened files instead of opening them itself.
    SessionPlayer player(recording, std::move(*opened), 60, clock,
        [state = output] { return std::make_unique<FakeOutput>(state); }, std::chrono::hours(1));
    EXPECT_TRUE(player.hasAudio());
    EXPECT_NEAR(player.duration(), 2.5, 0.03); // whole AAC frames
    player.play();
    EXPECT_EQ(output->starts, 1);
}

TEST_F(SessionPlayerTest, SeeksStayInsideTheRecording)
{
    auto player = makePlayer(makeRecording(80));
    // Below zero clamps to 0, past the end to the 10 s duration, NaN to 0, and a position inside
    // stays as given.
    for (auto [target, expected] : {std::pair{-5.0, 0.0}, {20.0, 10.0}, {NAN, 0.0}, {3.3, 3.3}}) {
        player->seek(target);
        EXPECT_EQ(player->position(), expected) << target;
    }
}

TEST_F(SessionPlayerTest, SeekRebuildsWhatFeedingEveryFrameWouldShow)
{
    const std::vector<CueRecord> cues{cueAt("1", 100), cueAt("2", 250), cueAt("3", 280.0625)};
    const auto recording = makeRecording(2500, cues); // 312.5 s
    auto player = makePlayer(recording);
    // 300 − 60 − 1 = 239 s lies on the statistics' half-second cadence of the reference.
    const auto reference = referenceMeter(recording, 300);
    // Of the three cues, the reference holds markers for two at 300 s.
    ASSERT_EQ(markers(*reference).size(), 2u);

    // The overview is built in the background and does not exist yet, so the statistics come from
    // summing every frame up to 300 s.
    player->seek(300); // before the overview exists: statistics from every earlier frame
    EXPECT_EQ(player->meter().statistics(), reference->statistics());
    EXPECT_EQ(markers(player->meter()), markers(*reference));

    ASSERT_TRUE(test::waitUntil([&] { return player->overview().has_value(); }, viruro::test::patience));
    player->seek(12);
    // With the overview ready, seeking away and back starts from its checkpoints and must still
    // match exactly.
    player->seek(300); // from the checkpoints
    EXPECT_EQ(player->meter().statistics(), reference->statistics());
    EXPECT_EQ(markers(player->meter()), markers(*reference));
}

TEST_F(SessionPlayerTest, MarkersAppearWithTheFirstFrameAtOrAfterTheirCue)
{
    // Cues before the first frame, inside the second frame's span, and two at the same instant.
    const auto recording = makeRecording(80, {cueAt("early", -2), cueAt("between", 0.2), cueAt("twin-a", 1), cueAt("twin-b", 1)});
    auto player = makePlayer(recording);
    // At the first frame only the cue before it has a marker.
    player->seek(0.125);
    EXPECT_EQ(markers(player->meter()), (std::vector<std::pair<std::string, Date>>{{"early", at(-2)}}));
    // The cue at 0.2 s appears with the frame ending at 0.25 s, the first at or after it.
    player->seek(0.25);
    EXPECT_EQ(markers(player->meter()).back(), std::pair(std::string("between"), at(0.2)));
    player->seek(1);
    EXPECT_EQ(markers(player->meter()).size(), 4u);

    player->seek(1.5);
    // Running cues keep start order, and the twins keep the order they were given.
    const auto running = player->currentCues();
    ASSERT_EQ(running.size(), 4u); // none of them has ended
    EXPECT_EQ(running[2].number, "twin-a");
    EXPECT_EQ(running[3].number, "twin-b");
}

TEST_F(SessionPlayerTest, CuePositionsFollowTheFramesAroundThem)
{
    // The wall clock runs 0.5625 s ahead of the audio.
    const std::vector<CueRecord> cues{cueAt("1", 10.125), cueAt("late", 50)};
    auto player = makePlayer(makeRecording(80, cues, 0.5625));
    // The first frame at or after wall 10.125 is wall 10.1875, audio 9.625.
    EXPECT_EQ(player->cuePositions().at(cues[0].id), 9.5625);
    EXPECT_EQ(player->wallDate(9.5625), at(10.125));
    EXPECT_FALSE(player->cuePositions().contains(cues[1].id)); // after the last frame
    player->seek(3);
    // A cue with no position leaves the playhead where it was.
    player->jump(cues[1]);
    EXPECT_EQ(player->position(), 3);
}

TEST_F(SessionPlayerTest, CueJumpsLookAFifthOfASecondAhead)
{
    const std::vector<CueRecord> cues{cueAt("A", 10), cueAt("B", 20)};
    // 240 frames make 30 s, with cue A at 10 s and B at 20 s.
    auto player = makePlayer(makeRecording(240, cues));
    struct Case {
        double from;
        double previous; // where the previous-cue jump lands
        double next;     // where the next-cue jump lands (from itself when there is none)
    };
    // From 22.125 the previous jump lands on B, but from 22 or 21 it passes B for A, and from 11
    // it passes A for the start. The next jump skips a cue less than 0.2 s ahead: from 9.875 it
    // passes A for B, and from 19.875 none is left, so the playhead stays.
    for (const Case& c : {Case{23, 20, 23}, Case{21, 10, 21}, Case{22, 10, 22}, Case{22.125, 20, 22.125},
             Case{19.875, 10, 19.875}, Case{15, 10, 20}, Case{11, 0, 20}, Case{5, 0, 10}, Case{9.875, 0, 20}}) {
        SCOPED_TRACE(c.from);
        player->seek(c.from);
        player->jumpToPreviousCue();
        EXPECT_EQ(player->position(), c.previous);
        player->seek(c.from);
        player->jumpToNextCue();
        EXPECT_EQ(player->position(), c.next);
    }
}

TEST_F(SessionPlayerTest, ClockDrivesThePlayheadToTheEnd)
{
    auto player = makePlayer(makeRecording(80)); // 10 s, no audio
    player->seek(9.97);
    player->play(); // within 0.05 s of the end: from the start
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->position(), 0);

    // 2.625 s covers 21 whole frames, each of 6000 samples.
    clock.advance(Seconds(2.625));
    player->tick();
    EXPECT_EQ(player->position(), 2.625);
    EXPECT_EQ(player->meter().statistics().sampleCount, 21 * 6000);

    clock.advance(Seconds(0.375));
    // The 0.375 s before the pause counts: 2.625 + 0.375 = 3.
    player->pause(); // one last tick first
    EXPECT_EQ(player->position(), 3.0);
    EXPECT_FALSE(player->isPlaying());

    player->play();
    clock.advance(Seconds(60));
    player->tick();
    // 60 s on, the playhead is held at the 10 s end and playing stops.
    EXPECT_EQ(player->position(), 10.0);
    EXPECT_FALSE(player->isPlaying());

    auto empty = makePlayer(makeRecording(0));
    // A recording with no frames has nothing to play.
    empty->play();
    EXPECT_FALSE(empty->isPlaying());
}

TEST_F(SessionPlayerTest, AudioLeadsTheClockWhileItIsHeard)
{
    auto player = makePlayer(makeRecording(40, {}, 0, 3.0)); // 5 s of frames, 3 s of audio
    ASSERT_TRUE(player->hasAudio());
    EXPECT_FALSE(player->problem());
    // The duration is the longer of the 5 s of frames and the 3 s of audio.
    EXPECT_EQ(player->duration(), 5.0);

    player->seek(1);
    player->play();
    ASSERT_EQ(output->starts, 1);
    EXPECT_EQ(output->sampleRate, 48000);
    std::vector<float> pulled(4800);
    // The source fills the whole buffer, starting from the 1 s position.
    EXPECT_EQ(output->source(pulled), pulled.size());
    double power = 0;
    for (float sample : pulled)
        power += double(sample) * sample;
    EXPECT_NEAR(std::sqrt(power / 4800), 0.25 / std::sqrt(2.0), 0.02); // the tone from 1 s on, not the silence before

    output->played = 24000; // half a second heard, while the clock stood still
    player->tick();
    // The 1 s seek plus 24000 / 48000 = 0.5 s heard gives 1.5, with no help from the clock.
    EXPECT_DOUBLE_EQ(player->position(), 1.5);

    player->seek(2); // restarts the audio there
    EXPECT_EQ(output->starts, 2);
    output->played = 0;
    player->tick();
    EXPECT_EQ(player->position(), 2);

    player->seek(4); // past the end of the audio: silence, the clock runs on
    // No new start past the 3 s of audio.
    EXPECT_EQ(output->starts, 2);
    clock.advance(Seconds(0.5));
    player->tick();
    EXPECT_EQ(player->position(), 4.5);

    player->setVolume(0.5f);
    player->setVolume(0.5f);
    // The repeated volume is passed on again.
    EXPECT_EQ(output->volumes, (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(SessionPlayerTest, ProblemsSayWhatCannotBeReplayed)
{
    test::LogCapture log("Viruro.Replay");

    Recording noFrames = makeRecording(0, {}, 0, 2.0);
    // The audio stays, but the measurements file is removed.
    QFile::remove(noFrames.framesPath());
    auto player = makePlayer(noFrames);
    EXPECT_EQ(player->problem(), "This recording's measurements couldn't be read.");
    // Without frames the duration comes from the audio.
    EXPECT_NEAR(player->duration(), 2.0, 0.03);
    player->play();
    player->seek(1); // the audio follows the playhead
    // Play starts the output and the seek restarts it: two starts.
    EXPECT_EQ(output->starts, 2);
    player->close();

    Recording broken = makeRecording(40);
    QFile garbage(broken.audioPath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("garbage");
    garbage.close();
    // Forced on so the player tries the unreadable file, fails, and logs once.
    broken.hasAudio = true;
    player = makePlayer(broken);
    EXPECT_EQ(player->problem(), "This recording has no audio. Levels and spectrum still replay.");
    EXPECT_EQ(log.count("Couldn't open audio:"), 1);

    // Every later start fails with this message until it is reset.
    output->startError = "no sound server";
    player = makePlayer(makeRecording(40, {}, 0, 5.0));
    EXPECT_FALSE(player->problem());
    player->play();
    EXPECT_EQ(player->problem(), "The audio couldn't be played. Levels and spectrum still replay.");
    EXPECT_EQ(log.count("Playback failed:"), 1);
    clock.advance(Seconds(1));
    player->tick(); // silently on the clock
    EXPECT_EQ(player->position(), 1);

    // The output finds out only after it started that it cannot play.
    output->startError.reset();
    player = makePlayer(makeRecording(40, {}, 0, 5.0));
    player->play();
    EXPECT_FALSE(player->problem());
    // The player installed its handler when it started the output.
    ASSERT_TRUE(output->failureHandler);
    output->failureHandler("Connection refused");
    EXPECT_EQ(player->problem(), "The audio couldn't be played. Levels and spectrum still replay.");
    EXPECT_EQ(log.count("Playback failed: Connection refused"), 1);
    EXPECT_TRUE(player->isPlaying()) << "the playhead goes on by the clock";

    Recording nothing = makeRecording(0);
    QFile::remove(nothing.framesPath());
    player = makePlayer(nothing);
    EXPECT_EQ(player->problem(), "This recording's measurements couldn't be read.");
    // With neither frames nor audio the duration is 0.
    EXPECT_EQ(player->duration(), 0);
}

// Frames from the middle on with both clocks an hour ahead, in a copy whose file time is
// later still: the session's end leaves them out, the replay lasts as long as the show, and
// the overview draws the frames where a click on the strip goes.
TEST_F(SessionPlayerTest, FramesPastTheSessionsEndNeitherStretchTheReplayNorShiftTheOverview)
{
    Recording recording = makeRecording(0, {}, 0, 20.0); // 20 s of audio
    QFile::remove(recording.framesPath());
    {
        RecordingFramesWriter writer(recording.framesPath());
        for (std::size_t i = 0; i < 160; ++i) {
            // Frames from 80 on are moved 3600 s later on both clocks.
            const double audioTime = double(i + 1) * frameStep + (i >= 80 ? 3600 : 0);
            EXPECT_FALSE(writer.append({audioTime, audioTime, intervalNumbered(i)}));
        }
    }
    // The session ends at 20 s, before the shifted frames.
    recording.session.end = t0 + Seconds(20);
    writeDocument(recording.folder, recording.session);
    recording = *Recording::read(recording.folder);

    auto player = makePlayer(recording);
    // The 20 s of audio sets the duration, not the shifted frames.
    EXPECT_NEAR(player->duration(), 20.0, 0.03);
    ASSERT_TRUE(test::waitUntil([&] { return player->overview().has_value(); }, viruro::test::patience));
    const SessionOverview& overview = *player->overview();
    ASSERT_EQ(overview.columns, 80u);
    // The 10 s of frames fill the first half, two to a column.
    for (std::size_t column = 0; column < 80; ++column)
        EXPECT_EQ(overview.levels[column], column < 40 ? intervalNumbered(2 * column + 1).level : -200) << column;
}

TEST_F(SessionPlayerTest, ClosedPlayerNeverPublishesItsOverview)
{
    auto player = makePlayer(makeRecording(5000));
    int published = 0;
    QObject::connect(player.get(), &SessionPlayer::overviewChanged, [&] { ++published; });
    // Closed at once, before the background overview can arrive.
    player->close();
    // The event loop runs for 300 ms, so a queued result would be delivered.
    test::runEventLoop(std::chrono::milliseconds(300)); // time for a result to arrive
    EXPECT_EQ(published, 0);
    // The player keeps no overview after closing.
    EXPECT_FALSE(player->overview());
}

TEST_F(SessionPlayerTest, RecordedSessionReplaysWithItsLeq)
{
    const QString folder = dir.filePath("recorded");
    ShowSession session("Recorded", t0, "A / Fast", "recorded");
    {
        SessionRecorder recorder(folder, t0, true);
        SPLProcessor processor(48000, FrequencyWeighting::a, TimeWeighting::fast, 100);
        std::vector<float> block(6000);
        // 41 blocks of 6000 samples make 5.125 s.
        for (std::size_t b = 0; b < 41; ++b) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = float((0.1 + 0.01 * double(b % 7))
                    * std::sin(2 * std::numbers::pi * 1000 * double(b * block.size() + i) / 48000));
            processor.process(block);
            const auto interval = processor.takeInterval();
            // The same intervals feed the document's statistics and the recorder.
            session.statistics.add(interval);
            // Each frame's wall date is the end of its block.
            recorder.append(block, 48000, interval, at(double(b + 1) * frameStep));
        }
        EXPECT_EQ(recorder.finish(), SessionRecorder::Outcome{});
    }
    // The document is written after the recorder has finished.
    writeDocument(folder, session);

    auto player = makePlayer(*Recording::read(folder));
    EXPECT_TRUE(player->hasAudio());
    EXPECT_NEAR(player->duration(), 5.125, 0.03);
    // At the end every frame has been counted, so the Leq must equal the document's exactly.
    player->seek(player->duration());
    ASSERT_TRUE(player->meter().statistics().leq());
    EXPECT_EQ(player->meter().statistics().leq(), session.averageLeq());
    EXPECT_NEAR(*player->meter().statistics().maxLevel, *session.maximumLevel(), 1e-4); // stored in single precision
}

} // namespace
} // namespace viruro
