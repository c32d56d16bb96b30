/*
 * Exercises SessionRecorder, which turns captured audio buffers into a frames file and,
 * optionally, an AAC audio file inside a session folder. Each test builds a recorder and feeds it
 * buffers through append or appendGap, each buffer with its sample rate, an optional completed
 * interval and a capture time. It then calls finish, or finishInBackground followed by finish, and
 * reads the results back through RecordingFrames and AacFileReader. The tests expect Outcome{true,
 * false} when audio was skipped or replaced by silence, and Outcome{false, true} when the frames
 * file could not be written. Failures are also checked through the counts of the
 * "Viruro.Recording" log lines.
 */
#include "sessions/SessionRecorder.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "ServiceGuard.h"
#include "SpawnedProgram.h"
#include "TestDates.h"
#include "measurement/RecordingFormat.h"
#include "sessions/RecordingFrames.h"
#include "platform/AacFileReader.h"
#include "platform/AacFileWriter.h"

namespace viruro {
namespace {

using test::at;

// Builds a sine of amplitude 0.5, so a decoded peak above 0.4 marks tone and one below 0.01 marks
// silence.
std::vector<float> tone(double rate, std::size_t count, double frequency = 1000)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return samples;
}

// Fills fields with fixed values so that a frame read back can be compared for equality with the
// interval that was appended.
MeasurementInterval intervalWithLevel(double level)
{
    MeasurementInterval interval;
    interval.sampleCount = 4800;
    interval.sampleRate = 48000;
    interval.energy = 1.5;
    interval.level = level;
    interval.maxLevel = level + 1;
    return interval;
}

class SessionRecorderTest : public ::testing::Test {
protected:
    // Every recorder in the fixture writes into this one subfolder of the temporary directory, so
    // a test that loops must remove the subfolder between rounds.
    QString folder() const { return dir.filePath("2026-12-14T19-30-05"); }
    QString file(std::string_view name) const { return QDir(folder()).filePath(QString::fromUtf8(name.data(), qsizetype(name.size()))); }
    QString audioPath() const { return file(RecordingFormat::audioFileName); }
    QString framesPath() const { return file(RecordingFormat::framesFileName); }

    // The session starts at at(0), so the capture times given to append are seconds after that
    // start.
    std::unique_ptr<SessionRecorder> makeRecorder(bool recordsAudio = true)
    {
        return std::make_unique<SessionRecorder>(folder(), at(0), recordsAudio);
    }

    QTemporaryDir dir;
};

// Only appends that carry an interval make a frame. The frame's audio time is the summed buffer
// length up to that buffer's end: 0.1 + 0.1 = 0.2, then four buffers give 0.4. Its wall time keeps
// the capture time 0.45 instead.
TEST_F(SessionRecorderTest, FramesCarryTheAudioTimeAtTheEndOfTheirBufferAndTheCaptureTime)
{
    auto recorder = makeRecorder();
    const auto block = tone(48000, 4800);
    recorder->append(block, 48000, std::nullopt, at(0.1));
    recorder->append(block, 48000, intervalWithLevel(80), at(0.2));
    recorder->append(block, 48000, std::nullopt, at(0.3)); // audio only
    recorder->append(block, 48000, intervalWithLevel(81), at(0.45));
    EXPECT_EQ(recorder->finish(), SessionRecorder::Outcome{});

    RecordingFrames frames(framesPath());
    ASSERT_EQ(frames.count(), 2u);
    EXPECT_DOUBLE_EQ(frames.audioTime(0), 0.2);
    EXPECT_DOUBLE_EQ(frames.audioTime(1), 0.4);
    EXPECT_NEAR(frames.wallTime(1), 0.45, 1e-6); // dates near 2023 resolve to about 0.2 µs
    EXPECT_EQ(frames.frame(0, true).interval, intervalWithLevel(80));

    AacFileReader audio(audioPath());
    EXPECT_EQ(audio.sampleRate(), 48000);
    // All four buffers reach the audio file, including those without an interval.
    EXPECT_GE(audio.length(), AacFileWriter::primingSamples + 4 * 4800);
}

// The file rate is halved from 96000 and 192000 to 48000, and from 88200 and 176400 to 44100. The
// 44100 and 32000 rates pass through unchanged.
TEST_F(SessionRecorderTest, FileRateFollowsTheFirstCaptureRate)
{
    struct Case {
        double captureRate;
        int fileRate;
    };
    for (const Case& c : {Case{96000, 48000}, Case{88200, 44100}, Case{192000, 48000}, Case{176400, 44100},
             Case{44100, 44100}, Case{32000, 32000}}) {
        SCOPED_TRACE(c.captureRate);
        QDir(folder()).removeRecursively();
        auto recorder = makeRecorder();
        // A tenth of a second at each capture rate, so ten appends give one second of audio.
        const auto block = tone(c.captureRate, std::size_t(c.captureRate / 10));
        for (int i = 0; i < 10; ++i)
            recorder->append(block, c.captureRate, intervalWithLevel(70), at(0.1 * (i + 1)));
        // This block is at a different rate but still adds its 0.1 s at the file rate. The audio
        // lasts 1.1 s while the frames end at 1.0 s, because this append has no interval.
        recorder->append(tone(48000, 4800), 48000, std::nullopt, at(1.1)); // the file keeps its rate
        EXPECT_EQ(recorder->finish(), SessionRecorder::Outcome{});

        AacFileReader audio(audioPath());
        EXPECT_EQ(audio.sampleRate(), c.fileRate);
        // Priming samples come before the real audio and are subtracted before converting to
        // seconds.
        const double seconds = double(audio.length() - AacFileWriter::primingSamples) / c.fileRate;
        EXPECT_NEAR(seconds, 1.1, 0.05);
        EXPECT_DOUBLE_EQ(RecordingFrames(framesPath()).duration(), 1.0);
    }
}

// Skips when ffprobe is absent, and otherwise has an external decoder confirm that 96 kHz input
// was stored as mono AAC at 48000.
TEST_F(SessionRecorderTest, FfprobeReadsMonoAacAtTheFileRate)
{
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    VIRURO_REQUIRE_SERVICE(!ffprobe.isEmpty(), "ffprobe (package ffmpeg) is not installed");
    auto recorder = makeRecorder();
    for (int i = 0; i < 10; ++i)
        recorder->append(tone(96000, 9600), 96000, std::nullopt, at(0.1 * i));
    recorder->finish();

    // Started without QProcess, which would cost ThreadSanitizer its hold on the test.
    const auto report = test::SpawnedProgram::output(ffprobe,
        {"-v", "error", "-select_streams", "a:0", "-show_entries",
            "stream=codec_name,channels,sample_rate:format=format_name", "-of", "default=noprint_wrappers=1",
            audioPath()},
        test::programPatience);
    ASSERT_TRUE(report) << "ffprobe failed";
    const QStringList lines = report->split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("codec_name=aac")) << lines.join(", ").toStdString();
    EXPECT_TRUE(lines.contains("sample_rate=48000")) << lines.join(", ").toStdString();
    EXPECT_TRUE(lines.contains("channels=1")) << lines.join(", ").toStdString();
    EXPECT_TRUE(lines.contains("format_name=aac")) << lines.join(", ").toStdString();
}

// With audio off, buffers of different rates are accepted. A rate of zero or NaN drops the buffer
// together with its interval and its time. That leaves audio times of 4410/44100 = 0.1, +
// 2205/44100 = 0.15, and + 4800/48000 = 0.25.
TEST_F(SessionRecorderTest, WithoutAudioFramesStillFollowTheCapturedTimeline)
{
    auto recorder = makeRecorder(false);
    recorder->append(tone(44100, 4410), 44100, intervalWithLevel(60), at(0.1));
    recorder->append(tone(44100, 2205), 44100, intervalWithLevel(61), at(0.15));
    recorder->append(tone(44100, 100), 0, intervalWithLevel(1), at(0.2));           // no rate: ignored
    recorder->append(tone(44100, 100), std::nan(""), intervalWithLevel(1), at(0.2)); // ignored
    recorder->append(tone(48000, 4800), 48000, intervalWithLevel(62), at(0.25));
    EXPECT_EQ(recorder->finish(), SessionRecorder::Outcome{});

    EXPECT_FALSE(QFile::exists(audioPath()));
    RecordingFrames frames(framesPath());
    ASSERT_EQ(frames.count(), 3u);
    EXPECT_DOUBLE_EQ(frames.audioTime(0), 0.1);
    EXPECT_DOUBLE_EQ(frames.audioTime(1), 0.15);
    EXPECT_DOUBLE_EQ(frames.audioTime(2), 0.25);
}

// The frames file is written even when no buffer arrives, and holds only its 32-byte header. The
// audio file is not created at all.
TEST_F(SessionRecorderTest, SessionWithoutBuffersLeavesOnlyTheHeader)
{
    auto recorder = makeRecorder();
    EXPECT_EQ(recorder->finish(), SessionRecorder::Outcome{});
    EXPECT_EQ(QFileInfo(framesPath()).size(), 32);
    EXPECT_FALSE(QFile::exists(audioPath()));
}

// After finish, appends write nothing, a second finish reports the same empty outcome, and
// destroying the recorder adds nothing either.
TEST_F(SessionRecorderTest, AppendsAfterFinishChangeNothing)
{
    auto recorder = makeRecorder();
    recorder->append(tone(48000, 4800), 48000, intervalWithLevel(70), at(0.1));
    recorder->finish();
    const auto audioSize = QFileInfo(audioPath()).size();
    const auto framesSize = QFileInfo(framesPath()).size();
    recorder->append(tone(48000, 48000), 48000, intervalWithLevel(70), at(0.2));
    EXPECT_EQ(recorder->finish(), SessionRecorder::Outcome{});
    recorder.reset();
    EXPECT_EQ(QFileInfo(audioPath()).size(), audioSize);
    EXPECT_EQ(QFileInfo(framesPath()).size(), framesSize);
}

TEST_F(SessionRecorderTest, AudioFileThatCannotBeMadeFailsTheAudioOnly)
{
    test::LogCapture log("Viruro.Recording");
    // A directory that already has the audio file's path makes the audio file impossible to open.
    // The frames go on, and the failure is logged once.
    ASSERT_TRUE(QDir().mkpath(audioPath())); // a folder takes the audio file's name
    auto recorder = makeRecorder();
    for (int i = 1; i <= 3; ++i)
        recorder->append(tone(48000, 4800), 48000, intervalWithLevel(70), at(0.1 * i));
    EXPECT_EQ(recorder->finish(), (SessionRecorder::Outcome{true, false}));
    EXPECT_EQ(RecordingFrames(framesPath()).count(), 3u);
    EXPECT_EQ(log.count("Audio recording stopped:"), 1);
}

// Polls until `done` holds, for at most ten seconds.
template <typename Condition> bool eventually(Condition done)
{
    // Waits for up to ten seconds, polling every millisecond, and checks once more after the loop
    // so that a condition that holds just at the deadline still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The failure callback passed to the constructor fires once, while the session still runs.
// finishInBackground reports through its own callback, and the later finish returns the stored
// outcome.
TEST_F(SessionRecorderTest, AFullDiskIsToldAtOnceAndAFinishInTheBackgroundTellsWhenItIsDone)
{
    std::atomic<int> failures = 0;
    auto recorder = std::make_unique<SessionRecorder>(folder(), at(0), false, [&] { ++failures; });
    {
        // The limit admits the 32-byte header and two 624-byte frames with room to spare. Only two
        // frames survive, which is why the count is 2 at the end.
        test::FileSizeLimit fullDisk(32 + 2 * 624 + 100);
        for (int i = 1; i <= 4; ++i)
            recorder->append(tone(48000, 4800), 48000, intervalWithLevel(70), at(0.1 * i));
        EXPECT_TRUE(eventually([&] { return failures > 0; })) << "told while the session still runs";
    }
    // Once the limit is lifted, this frame still does not appear: after the failure, the frames
    // stay stopped.
    recorder->append(tone(48000, 4800), 48000, intervalWithLevel(70), at(0.5));

    std::atomic<bool> done = false;
    recorder->finishInBackground([&] { done = true; });
    EXPECT_TRUE(eventually([&] { return done.load(); }));
    EXPECT_EQ(recorder->finish(), (SessionRecorder::Outcome{false, true}));
    EXPECT_EQ(failures, 1) << "once";
    EXPECT_EQ(RecordingFrames(framesPath()).count(), 2u);
}

TEST_F(SessionRecorderTest, UnconvertibleBufferIsSilenceThatIsLoggedOnceAndReported)
{
    test::LogCapture log("Viruro.Recording");
    auto recorder = makeRecorder();
    recorder->append(tone(48000, 4800), 48000, intervalWithLevel(70), at(0.1));
    // No resampler takes a rate beyond the integer range; the buffer's time still counts.
    const double absurdRate = 1e10;
    recorder->append(tone(48000, 4800), absurdRate, intervalWithLevel(71), at(0.2));
    recorder->append(tone(48000, 4800), absurdRate, intervalWithLevel(72), at(0.3));
    recorder->append(tone(48000, 4800), 48000, intervalWithLevel(73), at(0.4));
    EXPECT_EQ(recorder->finish(), (SessionRecorder::Outcome{true, false}));
    EXPECT_EQ(log.count("skipped"), 1);

    RecordingFrames frames(framesPath());
    ASSERT_EQ(frames.count(), 4u);
    // 0.1 + 2 × 4.8e-7 + 0.1, because the skipped buffers add their tiny durations.
    EXPECT_DOUBLE_EQ(frames.audioTime(3), 0.2 + 2 * 4800 / absurdRate);
    AacFileReader audio(audioPath());
    EXPECT_GE(audio.length(), AacFileWriter::primingSamples + 2 * 4800); // audio went on afterwards
}

// appendGap(0.5) inserts half a second of silence and moves the audio time from 0.1 to 0.6, so the
// next frame lands at 0.7. Negative, zero, NaN and infinite gaps add nothing and log nothing.
TEST_F(SessionRecorderTest, AudioTheInputLostIsSilenceOfItsLengthAndReported)
{
    test::LogCapture log("Viruro.Recording");
    auto recorder = makeRecorder();
    const auto block = tone(48000, 4800);
    recorder->append(block, 48000, intervalWithLevel(70), at(0.1));
    recorder->appendGap(0.5);
    recorder->append(block, 48000, intervalWithLevel(71), at(0.7));
    for (double nonsense : {-1.0, 0.0, std::nan(""), HUGE_VAL})
        recorder->appendGap(nonsense);
    recorder->append(block, 48000, intervalWithLevel(72), at(0.8));
    EXPECT_EQ(recorder->finish(), (SessionRecorder::Outcome{true, false}));
    EXPECT_EQ(log.count("skipped a buffer, recorded as silence: the audio input fell behind"), 1);

    RecordingFrames frames(framesPath());
    ASSERT_EQ(frames.count(), 3u);
    EXPECT_DOUBLE_EQ(frames.audioTime(1), 0.7);
    EXPECT_DOUBLE_EQ(frames.audioTime(2), 0.8);

    // The tone, half a second of silence where the input lost it, and the tone again.
    AacFileReader audio(audioPath());
    EXPECT_NEAR(double(audio.length() - AacFileWriter::primingSamples) / 48000, 0.8, 0.05);
    // Reads the decoded samples between two times, counted after the priming, and returns the
    // largest absolute value.
    const auto peak = [&](double from, double to) {
        std::vector<float> samples(std::size_t((to - from) * 48000));
        audio.seek(AacFileWriter::primingSamples + std::int64_t(from * 48000));
        audio.read(samples);
        float most = 0;
        for (float sample : samples)
            most = std::max(most, std::abs(sample));
        return most;
    };
    // The windows keep clear of the changes at 0.1 s and 0.6 s, so they test only plain tone or
    // plain silence.
    EXPECT_GT(peak(0.02, 0.08), 0.4);
    EXPECT_LT(peak(0.15, 0.55), 0.01);
    EXPECT_GT(peak(0.62, 0.68), 0.4);
}

// The audio path is a named pipe that nobody reads yet, so the recorder's worker blocks and the
// buffers queue up. The queue overflows on length first and then on the count of short buffers.
// The dropped audio must come out as silence, so the stream still lasts 110.1 s.
TEST_F(SessionRecorderTest, StalledDiskKeepsTheAudioAlignedAndWarnsOnce)
{
    test::LogCapture log("Viruro.Recording");
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Opening a named pipe for writing waits for a reader: the worker stalls on its first buffer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(audioPath()).constData(), 0600), 0);
    auto recorder = makeRecorder();

    // 100 s of audio, more than the recorder holds; every second completes an interval.
    const auto second = tone(48000, 48000);
    // Each one-second append carries an interval, which yields 100 frames with audio times 1 to
    // 100.
    for (int i = 1; i <= 100; ++i)
        recorder->append(second, 48000, intervalWithLevel(70), at(i));
    // Then 10 s in short buffers, more than the recorder has places for.
    const auto short10ms = tone(48000, 480);
    for (int i = 0; i < 1000; ++i)
        recorder->append(short10ms, 48000, std::nullopt, at(100 + 0.01 * i));

    QByteArray stream;
    // Opening the pipe for reading releases the blocked worker. readAll returns once the recorder
    // closes the pipe at finish.
    std::thread reader([&] {
        QFile pipe(audioPath());
        if (pipe.open(QIODevice::ReadOnly))
            stream = pipe.readAll();
    });
    // Once the first 100 frames are written there is room again. The buffers dropped still
    // count, also when the next buffer has no usable rate.
    const qint64 hundredFrames = qint64(RecordingFormat::headerSize) + 100 * qint64(RecordingFormat::frameSize);
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(framesPath()).size() < hundredFrames && !waited.hasExpired(20000))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A NaN rate drops this buffer, yet the 10 s lost earlier still reach the timeline. That is
    // why the following 0.1 s buffer ends at 110.1.
    recorder->append(short10ms, std::nan(""), intervalWithLevel(1), at(110));
    recorder->append(tone(48000, 4800), 48000, intervalWithLevel(70), at(110.1));
    const auto outcome = recorder->finish();
    reader.join();
    EXPECT_EQ(outcome, (SessionRecorder::Outcome{true, false}));
    EXPECT_EQ(log.count("falling behind"), 1);
    EXPECT_EQ(log.count("skipped"), 1);

    RecordingFrames frames(framesPath());
    ASSERT_EQ(frames.count(), 101u);
    EXPECT_DOUBLE_EQ(frames.audioTime(99), 100.0);
    EXPECT_NEAR(frames.audioTime(100), 110.1, 1e-9);

    // The pipe's bytes are saved as an ordinary file so that AacFileReader can open and measure
    // them.
    const QString copy = dir.filePath("stream.aac");
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(stream);
    out.close();
    AacFileReader audio(copy);
    EXPECT_NEAR(double(audio.length() - AacFileWriter::primingSamples) / 48000, 110.1, 0.05);
}

TEST_F(SessionRecorderTest, FolderThatCannotBeMadeIsThrown)
{
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where the parent folder should be, so creating the session folder fails
    // and the constructor throws std::system_error.
    EXPECT_THROW(SessionRecorder(dir.filePath("file/sub"), at(0), true), std::system_error);
}

} // namespace
} // namespace viruro
