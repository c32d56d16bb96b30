/*
 * Tests reading and writing the frames file: a 32-byte header followed by 624-byte frames, as the
 * size checks show. RecordingFrames counts only whole frames and leaves out damaged ones:
 * non-finite or absurd values, times that go backwards, and lone jumps. Given a session start, it
 * can also use the file's modification time or the session's end to drop frames that run past
 * them. Its index searches work over the kept frames only, while storedCount counts everything in
 * the file. RecordingFramesWriter only creates new files, appends frames, and once a write fails
 * it keeps reporting that failure.
 */
#include <algorithm>
#include <fstream>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "common/Date.h"
#include "measurement/RecordingFormat.h"
#include "sessions/RecordingFrames.h"
#include "sessions/RecordingFramesWriter.h"

using namespace viruro;

namespace {

// Energy follows audioTime so that frames with different times also compare unequal; each frame
// covers 0.1 s.
RecordedFrame timedFrame(double audioTime, double wallTime)
{
    RecordedFrame frame;
    frame.audioTime = audioTime;
    frame.wallTime = wallTime;
    frame.interval.sampleCount = 4800;
    frame.interval.sampleRate = 48000;
    frame.interval.energy = audioTime * 1e-3;
    frame.interval.maxLevel = 90;
    frame.interval.level = 88;
    return frame;
}

class RecordingFramesTest : public ::testing::Test {
protected:
    QString path(const char* name = "measurements.viruro") const { return folder_.filePath(name); }

    // QFile::encodeName gives the path bytes that std::ofstream needs.
    void writeBytes(const QString& file, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(QFile::encodeName(file).toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Builds a file byte by byte; `extra` appends 0xAB filler shorter than a frame, imitating a
    // half-written last frame.
    std::vector<std::uint8_t> fileOf(const std::vector<RecordedFrame>& frames, std::size_t extra = 0)
    {
        auto header = RecordingFormat::header();
        std::vector<std::uint8_t> bytes(header.begin(), header.end());
        for (const auto& frame : frames) {
            auto encoded = RecordingFormat::encode(frame);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        }
        bytes.resize(bytes.size() + extra, 0xAB);
        return bytes;
    }

    // Returns the kind of error the reader throws, and marks the test failed if the file opens.
    RecordingFileError::Kind openFailure(const QString& file)
    {
        try {
            RecordingFrames frames(file);
        } catch (const RecordingFileError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "opened " << file.toStdString();
        return RecordingFileError::Kind::unreadable;
    }

    QTemporaryDir folder_;
};

} // namespace

TEST_F(RecordingFramesTest, HeaderOnlyFileHasNoFrames)
{
    writeBytes(path(), fileOf({}));
    RecordingFrames frames(path());
    EXPECT_EQ(frames.count(), 0u);
    EXPECT_EQ(frames.duration(), 0.0);
    // With no frames, every search gives nullopt and any index throws.
    EXPECT_EQ(frames.lastIndex(10), std::nullopt);
    EXPECT_EQ(frames.firstIndex(0), std::nullopt);
    EXPECT_THROW(frames.frame(0, false), std::out_of_range);
}

TEST_F(RecordingFramesTest, CountFollowsFromLengthIgnoringAPartialFrame)
{
    writeBytes(path(), fileOf({timedFrame(0.1, 0.1), timedFrame(0.2, 0.2), timedFrame(0.3, 0.3)}, 100));
    // 32 + 3*624 + 100: the 100 trailing bytes cannot form a frame, so the count stays 3 and the
    // duration is the last audio time, 0.3.
    EXPECT_EQ(QFile(path()).size(), 32 + 3 * 624 + 100);
    RecordingFrames frames(path());
    EXPECT_EQ(frames.count(), 3u);
    EXPECT_EQ(frames.duration(), 0.3);
    EXPECT_EQ(frames.frame(1, true), timedFrame(0.2, 0.2));
    EXPECT_THROW(frames.audioTime(3), std::out_of_range);
}

TEST_F(RecordingFramesTest, BadFilesAreRefused)
{
    auto valid = fileOf({timedFrame(0.1, 0.1)});
    // One byte short of the header.
    auto shortFile = std::vector<std::uint8_t>(valid.begin(), valid.begin() + 31);
    auto badMagic = valid;
    badMagic[7] = '2';
    auto halfBands = valid;
    halfBands[18] = 120;
    writeBytes(path("short"), shortFile);
    writeBytes(path("magic"), badMagic);
    writeBytes(path("bands"), halfBands);
    writeBytes(path("empty"), {});
    EXPECT_EQ(openFailure(path("short")), RecordingFileError::Kind::corrupt);
    EXPECT_EQ(openFailure(path("magic")), RecordingFileError::Kind::corrupt);
    EXPECT_EQ(openFailure(path("bands")), RecordingFileError::Kind::corrupt);
    EXPECT_EQ(openFailure(path("empty")), RecordingFileError::Kind::corrupt);
    // A missing file or a folder is unreadable, while a file whose content is wrong is corrupt.
    EXPECT_EQ(openFailure(path("missing")), RecordingFileError::Kind::unreadable);
    ASSERT_TRUE(QDir(folder_.path()).mkdir("folder"));
    EXPECT_EQ(openFailure(path("folder")), RecordingFileError::Kind::unreadable);
}

TEST_F(RecordingFramesTest, SearchesFindTheLastAudioTimeAndTheFirstWallTime)
{
    writeBytes(path(), fileOf({timedFrame(0.1, 0.1), timedFrame(0.2, 0.2), timedFrame(0.2, 0.2), timedFrame(0.3, 0.3)}));
    RecordingFrames frames(path());
    struct Case {
        double time;
        std::optional<std::size_t> lastAtOrBefore;
        std::optional<std::size_t> firstAtOrAfter;
    };
    // With 0.2 at both 1 and 2, the last frame at or before 0.2 is index 2 and the first at or
    // after is index 1. Times before the first or after the last frame give nullopt on that side.
    for (Case c : {Case{0.2, 2, 1}, {0.05, std::nullopt, 0}, {0.0, std::nullopt, 0}, {1.0, 3, std::nullopt},
             {0.35, 3, std::nullopt}, {0.1, 0, 0}, {0.3, 3, 3}}) {
        EXPECT_EQ(frames.lastIndex(c.time), c.lastAtOrBefore) << c.time;
        EXPECT_EQ(frames.firstIndex(c.time), c.firstAtOrAfter) << c.time;
    }
}

TEST_F(RecordingFramesTest, DamagedFramesAreLeftOut)
{
    auto spoiled = [](double audioTime, double wallTime, void (*spoil)(RecordedFrame&)) {
        RecordedFrame frame = timedFrame(audioTime, wallTime);
        spoil(frame);
        return frame;
    };
    const std::vector<RecordedFrame> stored{
        timedFrame(0.1, 0.1),
        spoiled(0.15, 0.15, [](RecordedFrame& f) { f.interval.energy = std::nan(""); }),
        timedFrame(0.2, 0.2),
        timedFrame(1e15, 0.25),      // a length of hundreds of millions of hours
        timedFrame(0.05, 0.25),      // audio going back
        timedFrame(std::nan(""), 0.25),
        timedFrame(0.25, std::nan("")),
        spoiled(0.25, 0.25, [](RecordedFrame& f) { f.interval.maxLevel = 1e21; }),
        spoiled(0.25, 0.25, [](RecordedFrame& f) { f.interval.sampleRate = 0; }),
        timedFrame(0.25, 1e9),       // one wall time far ahead
        timedFrame(0.3, 0.3),
        timedFrame(0.35, 0.15),      // wall time going back
        timedFrame(0.4, 0.4),
        timedFrame(0.4 + 6, 0.45),   // six seconds ahead in one step
        timedFrame(0.5, 0.5),
        timedFrame(60.5, 60.5),      // a minute lost in a stall moves both times on
    };
    writeBytes(path(), fileOf(stored));
    RecordingFrames frames(path());
    // All 16 stored frames are counted, but only 6 survive. A one-step jump of 6 s in audio time
    // is dropped when wall time moves only 0.05 s, while the 60 s stall survives because both
    // times move together.
    EXPECT_EQ(frames.storedCount(), stored.size());
    ASSERT_EQ(frames.count(), 6u);
    const double goodTimes[] = {0.1, 0.2, 0.3, 0.4, 0.5, 60.5};
    for (std::size_t i = 0; i < frames.count(); ++i)
        EXPECT_EQ(frames.frame(i, true), timedFrame(goodTimes[i], goodTimes[i])) << i;
    EXPECT_EQ(frames.duration(), 60.5);
    // Indices refer to the kept frames: 0.1, 0.2 and 0.3 sit at 0 to 2, so 0.35 maps to 2.
    EXPECT_EQ(frames.lastIndex(0.35), 2u);
    EXPECT_EQ(frames.firstIndex(0.25), 2u);

    // The first frame is held to audio time 0; a file of nothing but damage has no frames.
    writeBytes(path("late"), fileOf({timedFrame(7, 0.1), timedFrame(0.2, 0.2)}));
    // One of the two frames is refused, because the first kept frame must start near audio time 0.
    EXPECT_EQ(RecordingFrames(path("late")).count(), 1u);
    std::vector<std::uint8_t> zeros = fileOf({});
    // Three frames of zero bytes: stored, but none valid, so the duration is 0.
    zeros.resize(zeros.size() + 3 * 624, 0);
    writeBytes(path("zeros"), zeros);
    RecordingFrames none(path("zeros"));
    EXPECT_EQ(none.storedCount(), 3u);
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(none.duration(), 0.0);
}

// A 71.8 s show of 718 good frames, spoiled as files have been found: each keeps every
// good frame and its length, and says how many it left out.
TEST_F(RecordingFramesTest, ARunOfDamagedFramesNeverCostsTheGoodOnes)
{
    const Date start = DateText::fromUnixSeconds(1'700'000'000);
    std::vector<RecordedFrame> show;
    for (int i = 1; i <= 718; ++i)
        show.push_back(timedFrame(i / 10.0, i / 10.0));
    struct Case {
        const char* what;
        std::size_t first, last; // frames moved on, or appended past the end
        double by;               // added to both times; replaces them when `replaces`
        bool replaces = false;
    };
    const Case cases[] = {
        {"last frame at 1e300", 718, 718, 1e300, true},
        {"last frame an hour on", 718, 718, 3600},
        {"frames 100-101 a million seconds on", 100, 101, 1e6},
        {"frames 100-102 an hour on", 100, 102, 3600},
        {"frames 100-102 back to the start", 100, 102, -10},
        {"frames 700-717 an hour on", 700, 717, 3600},
        {"frames 714-716 an hour on", 714, 716, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecordedFrame> stored = show;
        // A range that starts at 718 appends a frame past the end before moving it.
        for (std::size_t i = c.first; i <= c.last; ++i) {
            if (i == stored.size())
                stored.push_back(timedFrame(71.9, 71.9));
            stored[i].audioTime = c.replaces ? c.by : stored[i].audioTime + c.by;
            stored[i].wallTime = c.replaces ? c.by : stored[i].wallTime + c.by;
        }
        writeBytes(path(), fileOf(stored));
        // Written to the end of the show, with a second to spare.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file time is 73 s after the start, 1.2 s past the last good frame. Frames timed well
        // beyond it are taken as damage rather than as a real ending.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'073), QFileDevice::FileModificationTime));
        file.close();

        test::LogCapture log("Viruro.Replay");
        const RecordingFrames frames(path(), start);
        // An inclusive range, so 100–102 gives 3 damaged frames.
        const std::size_t damaged = c.last - c.first + 1;
        EXPECT_EQ(frames.storedCount(), stored.size());
        std::vector<RecordedFrame> kept;
        for (std::size_t i = 0; i < frames.count(); ++i)
            kept.push_back(frames.frame(i, true));
        std::vector<RecordedFrame> good = show;
        // Appended frames were never part of the show, so nothing is taken out of good.
        if (c.first < show.size())
            good.erase(good.begin() + std::ptrdiff_t(c.first), good.begin() + std::ptrdiff_t(c.last + 1));
        EXPECT_EQ(kept, good);
        EXPECT_EQ(frames.duration(), good.back().audioTime);
        // The reader must log the count of left-out frames exactly once per file.
        EXPECT_EQ(log.count(QStringLiteral("Left out %1 damaged of %2 frames").arg(damaged).arg(stored.size())), 1)
            << log.messages().join('\n').toStdString();
    }

    // A copy whose time lies minutes before the show's end keeps every frame that ran past
    // it in steady steps: it is the file's time that is wrong.
    writeBytes(path(), fileOf(show));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file time is one second after the start, yet all 718 steadily spaced frames stay. Given
    // a start an hour later, the file time lies before it and is ignored.
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'001), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(RecordingFrames(path(), start).count(), 718u);
    EXPECT_EQ(RecordingFrames(path(), start + Seconds(3600)).count(), 718u) << "a time before the start says nothing";
}

// A copy that did not keep the file's time holds nothing back, but the session's end
// does: the session ended after its last interval, by the clock that timed them.
TEST_F(RecordingFramesTest, FramesAfterTheSessionsEndAreLeftOutWhateverTheFilesTime)
{
    const Date start = DateText::fromUnixSeconds(1'700'000'000);
    const Date end = start + Seconds(71.8);
    std::vector<RecordedFrame> show;
    for (int i = 1; i <= 718; ++i)
        show.push_back(timedFrame(i / 10.0, i / 10.0));
    for (const std::size_t first : {std::size_t(717), std::size_t(400)}) {
        SCOPED_TRACE(first);
        std::vector<RecordedFrame> stored = show;
        // Every frame from `first` on jumps an hour. The file time is two hours after the start,
        // so on its own it would keep them all.
        for (std::size_t i = first; i < stored.size(); ++i) {
            stored[i].audioTime += 3600;
            stored[i].wallTime += 3600;
        }
        writeBytes(path(), fileOf(stored));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'007'200), QFileDevice::FileModificationTime));
        file.close();

        const RecordingFrames frames(path(), start, end);
        // The end at 71.8 s cuts the shifted frames: first=717 keeps 717 frames and first=400
        // keeps 400.
        ASSERT_EQ(frames.count(), first);
        EXPECT_EQ(frames.frame(first - 1, true), show[first - 1]);
        EXPECT_EQ(frames.duration(), show[first - 1].audioTime);
        // The end at 1.85 s plus the minute's leeway reaches 61.85 s, which keeps frames up to
        // 61.8 s, i.e. 618. The smaller of that and `first` survives.
        EXPECT_EQ(RecordingFrames(path(), start, start + Seconds(1.85)).count(), std::min<std::size_t>(first, 618))
            << "a minute's leeway after the end";
        EXPECT_EQ(RecordingFrames(path(), start).count(), stored.size()) << "without an end, the file's time rules";
        EXPECT_EQ(RecordingFrames(path(), start, start - Seconds(1)).count(), stored.size())
            << "an end before the start says nothing";
    }
}

TEST_F(RecordingFramesTest, WriterAppendsFramesThatReadBack)
{
    std::vector<RecordedFrame> written;
    {
        // The writer creates the file with its header; a reader opened at once finds a valid file
        // with no frames.
        RecordingFramesWriter writer(path());
        {
            RecordingFrames whileEmpty(path());
            EXPECT_EQ(whileEmpty.count(), 0u);
        }
        for (int i = 1; i <= 5; ++i) {
            written.push_back(timedFrame(i * 0.1, i * 0.1 + 0.01));
            // append returns an error code, which is empty on success.
            EXPECT_FALSE(writer.append(written.back()));
        }
        // Readable while still being written: a reader sees the length at its opening.
        RecordingFrames snapshot(path());
        EXPECT_FALSE(writer.append(timedFrame(0.6, 0.61)));
        // The snapshot still counts 5, because it took the file's length when it opened.
        EXPECT_EQ(snapshot.count(), 5u);
        EXPECT_FALSE(writer.close());
    }
    RecordingFrames frames(path());
    ASSERT_EQ(frames.count(), 6u);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(frames.frame(i, true), written[i]);
}

TEST_F(RecordingFramesTest, WriterNeverReplacesAnExistingFile)
{
    writeBytes(path(), fileOf({timedFrame(0.1, 0.1)}));
    // An existing file makes the writer throw and stays untouched, and so does a path in a folder
    // that does not exist.
    EXPECT_THROW(RecordingFramesWriter writer(path()), std::system_error);
    EXPECT_EQ(RecordingFrames(path()).count(), 1u);
    EXPECT_THROW(RecordingFramesWriter writer(path("no-such-folder/measurements.viruro")), std::system_error);
}

TEST_F(RecordingFramesTest, FullDiskStopsFramesAtTheLastWholeOne)
{
    RecordingFramesWriter writer(path());
    std::error_code failure;
    {
        // Room for the header, two frames and 100 bytes, so the third append writes only part of a
        // frame.
        test::FileSizeLimit limit(32 + 2 * 624 + 100);
        EXPECT_FALSE(writer.append(timedFrame(0.1, 0.1)));
        EXPECT_FALSE(writer.append(timedFrame(0.2, 0.2)));
        failure = writer.append(timedFrame(0.3, 0.3));
    }
    EXPECT_TRUE(failure);
    // Once failed it stays failed, even with room again, so no frame lands out of step.
    EXPECT_EQ(writer.append(timedFrame(0.4, 0.4)), failure);
    EXPECT_EQ(writer.failure(), failure);
    writer.close();
    // The partial 100 bytes stay in the file, and the reader ignores them, so 2 frames and 0.2 s
    // remain.
    EXPECT_EQ(QFile(path()).size(), 32 + 2 * 624 + 100);
    RecordingFrames frames(path());
    EXPECT_EQ(frames.count(), 2u);
    EXPECT_EQ(frames.duration(), 0.2);
}
