#include "sessions/SessionOverview.h"

#include <cmath>
#include <functional>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "measurement/RecordingFormat.h"
#include "sessions/RecordingFrames.h"
#include "sessions/RecordingFramesWriter.h"

namespace viruro {
namespace {

constexpr std::size_t fineCount = RecordingFormat::fineCount;

// Frame i: level i / 4 dB (exact in a float), energy i + 1, a spectrum whose every fine
// band is at i dB.
RecordedFrame numberedFrame(std::size_t i)
{
    RecordedFrame frame;
    frame.audioTime = 0.1 * double(i + 1);
    frame.wallTime = frame.audioTime;
    frame.interval.sampleCount = 4800;
    frame.interval.sampleRate = 48000;
    frame.interval.energy = double(i + 1);
    frame.interval.peakPower = double(i % 7);
    frame.interval.level = double(i) / 4;
    frame.interval.maxLevel = frame.interval.level + 0.5;
    Spectrum spectrum;
    spectrum.fineBandLevels.fill(double(i));
    frame.interval.spectrum = spectrum;
    return frame;
}

class SessionOverviewTest : public ::testing::Test {
protected:
    RecordingFrames framesOf(std::size_t count, const std::function<RecordedFrame(std::size_t)>& make = numberedFrame)
    {
        const QString path = dir.filePath(QString("m%1.viruro").arg(files++));
        RecordingFramesWriter writer(path);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_FALSE(writer.append(make(i)));
        writer.close();
        return RecordingFrames(path);
    }

    static LevelStatistics directStatistics(const RecordingFrames& frames, std::size_t before)
    {
        LevelStatistics statistics;
        for (std::size_t i = 0; i < before; ++i)
            statistics.add(frames.frame(i, false).interval);
        return statistics;
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_F(SessionOverviewTest, EmptyAndSingleFrameRecordings)
{
    const auto none = framesOf(0);
    const auto empty = SessionOverview::build(none);
    EXPECT_EQ(empty.columns, 1u);
    EXPECT_EQ(empty.levels, std::vector<double>{-200});
    EXPECT_EQ(empty.spectrogram, std::vector<float>(fineCount, -200.0f));
    EXPECT_TRUE(empty.checkpoints.empty());
    EXPECT_EQ(SessionOverview::statisticsBefore(0, none, &empty), LevelStatistics{});

    const auto one = SessionOverview::build(framesOf(1, [](std::size_t) {
        auto frame = numberedFrame(0);
        frame.interval.level = 87.5;
        return frame;
    }));
    EXPECT_EQ(one.columns, 1u);
    EXPECT_EQ(one.levels, std::vector<double>{87.5});
    EXPECT_EQ(one.checkpoints, std::vector<LevelStatistics>{LevelStatistics{}});
}

TEST_F(SessionOverviewTest, FramesMapToAtMost1600Columns)
{
    struct Case {
        std::size_t frames;
        std::size_t column;
        double highestLevel; // the highest frame number in that column
    };
    // A frame falls where the middle of its interval lies: of 1601 frames the two in the
    // middle share a column, of 3000 every column holds one or two.
    for (const Case& c : {Case{1600, 0, 0}, Case{1600, 1599, 1599}, Case{1601, 0, 0}, Case{1601, 1, 1},
             Case{1601, 1599, 1600}, Case{3000, 0, 1}, Case{3000, 1, 3}, Case{3000, 1599, 2999}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, column " << c.column);
        const auto overview = SessionOverview::build(framesOf(c.frames));
        EXPECT_EQ(overview.columns, 1600u);
        EXPECT_EQ(overview.levels[c.column], c.highestLevel / 4);
        EXPECT_EQ(overview.checkpoints.size(), (c.frames + 599) / 600);
    }
}

TEST_F(SessionOverviewTest, SpectrogramIsTheColumnsMeanPower)
{
    // 3200 frames, two to a column: column 0 holds frames 0 and 1, at 90 and 80 dB; column 1
    // has no spectrum, and frame 2 a sample count of 0.
    const auto frames = framesOf(3200, [](std::size_t i) {
        auto frame = numberedFrame(i);
        if (i < 2)
            frame.interval.spectrum->fineBandLevels.fill(i == 0 ? 90.0 : 80.0);
        if (i == 2 || i == 3)
            frame.interval.spectrum.reset();
        if (i == 2) {
            frame.interval.sampleCount = 0;
            frame.interval.level = 120;
        }
        if (i == 6 || i == 7) // bands from the empty level up, in odd hundredths of a decibel
            for (std::size_t b = 0; b < fineCount; ++b)
                frame.interval.spectrum->fineBandLevels[b] = -200 + 1.37 * double(b);
        return frame;
    });
    const auto overview = SessionOverview::build(frames);
    const double mean = 10 * std::log10((1e9 + 1e8) / 2);
    for (std::size_t band : {std::size_t(0), fineCount - 1})
        EXPECT_NEAR(overview.spectrogramLevel(0, band), mean, 1e-4);
    EXPECT_EQ(overview.spectrogramLevel(1, 0), -200.0f);
    EXPECT_EQ(overview.spectrogramLevel(1, fineCount - 1), -200.0f);
    EXPECT_EQ(overview.levels[1], 120); // the level counts, the statistics do not
    EXPECT_NEAR(overview.spectrogramLevel(2, 5), 10 * std::log10((std::pow(10, 0.4) + std::pow(10, 0.5)) / 2), 1e-4);
    for (std::size_t band = 0; band < fineCount; ++band)
        EXPECT_NEAR(overview.spectrogramLevel(3, band), -200 + 1.37 * double(band), 1e-3) << band;
    EXPECT_EQ(overview.checkpoints[1].sampleCount, 599 * 4800);
}

// The columns divide the replay's whole duration: audio that runs on past the last frame,
// and frames missing in between, leave their columns empty where the strip's clicks land.
TEST_F(SessionOverviewTest, ColumnsFollowTheReplaysTimeline)
{
    struct Case {
        const char* what;
        double duration;           // of the replay
        std::size_t missingFrom;   // frames from here to missingTo are not in the file
        std::size_t missingTo;
        std::vector<std::size_t> empty; // the empty columns, in ranges [first, last)
    };
    const Case cases[] = {
        // 400 frames over 80 s: two frames a column over the first half.
        {"audio twice as long", 80, 0, 0, {200, 400}},
        // 400 frames of which 100 to 199 are missing: 10 s of their own 40 s, in 300 columns.
        {"frames missing in between", 0, 100, 200, {75, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto frames = framesOf(400 - (c.missingTo - c.missingFrom), [&](std::size_t i) {
            return numberedFrame(i < c.missingFrom ? i : i + (c.missingTo - c.missingFrom));
        });
        const auto overview = SessionOverview::build(frames, c.duration);
        ASSERT_EQ(overview.columns, frames.count());
        const double perColumn = std::max(c.duration, frames.duration()) / double(overview.columns);
        for (std::size_t column = 0; column < overview.columns; ++column) {
            const bool empty = column >= c.empty[0] && column < c.empty[1];
            if (empty) {
                EXPECT_EQ(overview.levels[column], -200) << column;
                continue;
            }
            // The highest frame whose interval's middle lies in the column.
            const auto last = static_cast<std::size_t>(std::floor(((double(column) + 1) * perColumn - 0.05) / 0.1 - 1e-9));
            EXPECT_EQ(overview.levels[column], double(last) / 4) << column;
        }
    }
}

TEST_F(SessionOverviewTest, StatisticsBeforeAFrameStartFromTheNearestCheckpoint)
{
    struct Case {
        std::size_t frames;
        std::size_t before;
        std::size_t checkpoint;
    };
    for (const Case& c : {Case{3000, 1234, 2}, Case{3000, 600, 1}, Case{3000, 599, 0}, Case{1300, 1300, 2},
             Case{600, 600, 0}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, before " << c.before);
        const auto frames = framesOf(c.frames);
        auto overview = SessionOverview::build(frames);
        const auto expected = directStatistics(frames, c.before);
        EXPECT_EQ(SessionOverview::statisticsBefore(c.before, frames, &overview), expected);
        EXPECT_EQ(SessionOverview::statisticsBefore(c.before, frames, nullptr), expected);
        // Marking the checkpoint shows that the sum started there.
        overview.checkpoints[c.checkpoint].peakPower = 1e6;
        EXPECT_EQ(SessionOverview::statisticsBefore(c.before, frames, &overview).peakPower, 1e6);
    }
}

TEST_F(SessionOverviewTest, CancelledBuildStopsAtTheNextMultipleOf4096)
{
    const auto frames = framesOf(5000);
    std::stop_source stop;
    stop.request_stop();
    const auto partial = SessionOverview::build(frames, 0, stop.get_token());
    EXPECT_EQ(partial.checkpoints.size(), 1u);
    EXPECT_EQ(partial.levels[0], 0);
    EXPECT_EQ(partial.levels[1], -200);
}

} // namespace
} // namespace viruro
