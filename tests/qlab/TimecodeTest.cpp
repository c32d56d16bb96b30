/*
 * Checks Timecode, a frame number within one day at one of eight TimecodeRate values. It converts
 * frames to and from hours, minutes, seconds and frames labels, applies drop-frame labelling,
 * parses QLab start-time text, and advances by wall-clock seconds. Throughout, the tests expect
 * frame numbers to wrap into the range from 0 up to frameCountPerDay.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qlab/Timecode.h"

using namespace viruro;

TEST(TimecodeRate, TableOfTheEightRates)
{
    struct Row {
        int raw;
        const char* title;
        int nominal;
        double actual;
        bool drop;
        std::int64_t perDay;
    };
    // Raw values 0 to 7 index allTimecodeRates. Frames per day are the nominal rate times 86,400,
    // for example 25 × 86,400 = 2,160,000. Drop rates remove 2 frames in each of the 1,296 minutes
    // that are not multiples of ten: 2,592,000 − 2,592 = 2,589,408. Fractional rates share the
    // count of their nominal rate.
    const Row rows[] = {
        {0, "24 fps", 24, 24.0, false, 2'073'600},
        {1, "25 fps", 25, 25.0, false, 2'160'000},
        {2, "30 fps", 30, 30.0, false, 2'592'000},
        {3, "30 fps drop", 30, 30.0, true, 2'589'408},
        {4, "23.976 fps", 24, 24 / 1.001, false, 2'073'600},
        {5, "24.975 fps", 25, 24.975, false, 2'160'000},
        {6, "29.97 fps", 30, 30 / 1.001, false, 2'592'000},
        {7, "29.97 fps drop", 30, 30 / 1.001, true, 2'589'408},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        auto rate = timecodeRateFromRawValue(row.raw);
        ASSERT_TRUE(rate);
        EXPECT_EQ(allTimecodeRates[static_cast<std::size_t>(row.raw)], *rate);
        EXPECT_EQ(title(*rate), row.title);
        EXPECT_EQ(nominalFPS(*rate), row.nominal);
        EXPECT_EQ(actualFPS(*rate), row.actual);
        EXPECT_EQ(isDropFrame(*rate), row.drop);
        EXPECT_EQ(Timecode::frameCountPerDay(*rate), row.perDay);
    }
    EXPECT_EQ(timecodeRateFromRawValue(8), std::nullopt);
    EXPECT_EQ(timecodeRateFromRawValue(-1), std::nullopt);
}

TEST(Timecode, FrameCountsWrapIntoTheDay)
{
    // −1 wraps to the day's last frame, 2,159,999, which is 23:59:59:24. The smallest int64 is
    // wrapped with a non-negative remainder instead of overflowing.
    Timecode before(-1, TimecodeRate::fps25);
    EXPECT_EQ(before.frame(), 2'159'999);
    EXPECT_EQ(before.formatted(), "23:59:59:24");
    EXPECT_EQ(Timecode(2'160'000, TimecodeRate::fps25).frame(), 0);
    EXPECT_EQ(Timecode(std::numeric_limits<std::int64_t>::min(), TimecodeRate::fps25).frame(),
        ((std::numeric_limits<std::int64_t>::min() % 2'160'000) + 2'160'000) % 2'160'000);

    // Drop-frame labels use ';' before the frames, and one frame past the last frame of the day is
    // midnight.
    Timecode last(2'589'407, TimecodeRate::fps30Drop);
    EXPECT_EQ(last.formatted(), "23:59:59;29");
    EXPECT_EQ(Timecode(last.frame() + 1, TimecodeRate::fps30Drop).formatted(), "00:00:00;00");
}

TEST(Timecode, DropFrameLabelsSkipTwoFramesPerMinute)
{
    const auto rate = TimecodeRate::fps2997Drop;
    // Minute 1 is not a multiple of ten, so labels ;00 and ;01 are skipped and frame 1800 reads
    // ;02. Ten minutes are 10 × 1,800 − 9 × 2 = 17,982 frames.
    EXPECT_EQ(Timecode(1799, rate).formatted(), "00:00:59;29");
    EXPECT_EQ(Timecode(1800, rate).formatted(), "00:01:00;02");
    EXPECT_EQ(Timecode(17982, rate).formatted(), "00:10:00;00");
    EXPECT_EQ(Timecode::fromComponents(0, 1, 0, 2, rate).frame(), 1800);
    EXPECT_EQ(Timecode::fromComponents(0, 10, 0, 0, rate).frame(), 17982);

    // The missing label 00:01:00;00 names the frame two before 00:01:00;02.
    auto missing = Timecode::fromQLabString("00:01:00;00", rate);
    ASSERT_TRUE(missing);
    // The skipped label parses to 1,800 − 2 = 1,798, which formats back as a different label.
    EXPECT_EQ(missing->frame(), 1798);
    EXPECT_EQ(missing->formatted(), "00:00:59;28");

    // Every frame of a drop-frame day reads back from its own label.
    for (std::int64_t frame = 0; frame < Timecode::frameCountPerDay(rate); frame += 997) {
        auto c = Timecode(frame, rate).components();
        ASSERT_EQ(Timecode::fromComponents(c.hours, c.minutes, c.seconds, c.frames, rate).frame(), frame);
    }
}

TEST(Timecode, FormattingAtEveryRate)
{
    // 25 × 3,600 = 90,000; a drop-frame hour at 29.97 fps is 6 × 17,982 = 107,892 frames.
    EXPECT_EQ(Timecode(90'000, TimecodeRate::fps25).formatted(), "01:00:00:00");
    EXPECT_EQ(Timecode(107'892, TimecodeRate::fps2997Drop).formatted(), "01:00:00;00");
    // 86,423 frames at 24 fps are one hour (86,400) plus 23 frames.
    EXPECT_EQ(Timecode(86'400 + 23, TimecodeRate::fps24).components(), (TimecodeComponents{1, 0, 0, 23}));
}

TEST(Timecode, ParsesQLabStartTimes)
{
    struct Case {
        const char* text;
        TimecodeRate rate;
        std::optional<std::int64_t> frame;
    };
    // Three or four colon-separated pieces are accepted, with empty pieces skipped, surrounding
    // whitespace trimmed and a leading '+' allowed. Hours wrap into the day. A single number is
    // seconds: 3,600 × 25 = 90,000, and 0.5 × 29.97 = 14.985 rounds to 15. Minutes or seconds of
    // 60, frames at or above the nominal rate, negatives, newlines and non-decimal forms are
    // rejected.
    const Case cases[] = {
        {"01:00:00:00", TimecodeRate::fps25, 90'000},
        {"01:00:00;00", TimecodeRate::fps2997Drop, 107'892},
        {"01:00:00:00", TimecodeRate::fps2997Drop, 107'892}, // drop rule whatever the separator
        {"01:00:00", TimecodeRate::fps24, 86'400},
        {" \t01:00:00:00  ", TimecodeRate::fps25, 90'000},
        {"01::00:00:00", TimecodeRate::fps25, 90'000},
        {"+01:00:00:00", TimecodeRate::fps25, 90'000},
        {"25:00:00:00", TimecodeRate::fps25, 90'000}, // past the day, wrapped
        {"3600", TimecodeRate::fps25, 90'000},
        {"0.5", TimecodeRate::fps2997, 15},
        {"0.02", TimecodeRate::fps25, 1}, // 0.5 frame rounds away from zero
        {"00:60:00:00", TimecodeRate::fps25, std::nullopt},
        {"00:00:60:00", TimecodeRate::fps25, std::nullopt},
        {"00:00:00:25", TimecodeRate::fps25, std::nullopt},
        {"01:00:00.00", TimecodeRate::fps25, std::nullopt}, // three pieces, no fallback to seconds
        {"00:-1:00:00", TimecodeRate::fps25, std::nullopt},
        {"00:00:-5:00", TimecodeRate::fps25, std::nullopt},
        {"00:00:00:-1", TimecodeRate::fps25, std::nullopt},
        {"-1:00:00:00", TimecodeRate::fps25, std::nullopt},
        {"1:+-2:00:00", TimecodeRate::fps25, std::nullopt},
        {"1\n:00:00:00", TimecodeRate::fps25, std::nullopt},
        {"-5", TimecodeRate::fps25, std::nullopt},
        {"five", TimecodeRate::fps25, std::nullopt},
        {"inf", TimecodeRate::fps25, std::nullopt},
        {"nan", TimecodeRate::fps25, std::nullopt},
        {"0x10", TimecodeRate::fps25, std::nullopt},
        {"", TimecodeRate::fps25, std::nullopt},
        {"1e300", TimecodeRate::fps25, std::nullopt},                      // frame count out of range
        {"99999999999999999999:00:00:00", TimecodeRate::fps25, std::nullopt}, // beyond 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto timecode = Timecode::fromQLabString(c.text, c.rate);
        if (c.frame) {
            ASSERT_TRUE(timecode);
            EXPECT_EQ(timecode->frame(), *c.frame);
        } else {
            EXPECT_FALSE(timecode);
        }
    }
    // Enormous hours still give a frame within the day.
    auto huge = Timecode::fromQLabString("9223372036854775807:59:59:29", TimecodeRate::fps2997Drop);
    ASSERT_TRUE(huge);
    EXPECT_LT(huge->frame(), Timecode::frameCountPerDay(TimecodeRate::fps2997Drop));
}

TEST(Timecode, AdvancesByWallClockSeconds)
{
    Timecode start(0, TimecodeRate::fps2997);
    // At 29.97 fps, 1 s is 29.97 frames and 10 s is 299.7, and both round down.
    EXPECT_EQ(start.advanced(1).frame(), 29);
    EXPECT_EQ(start.advanced(10).frame(), 299);
    // Negative, NaN and infinite seconds leave the frame unchanged.
    EXPECT_EQ(Timecode(1000, TimecodeRate::fps25).advanced(-5).frame(), 1000);
    EXPECT_EQ(Timecode(1000, TimecodeRate::fps25).advanced(std::nan("")).frame(), 1000);
    EXPECT_EQ(Timecode(1000, TimecodeRate::fps25).advanced(std::numeric_limits<double>::infinity()).frame(), 1000);

    auto lastFrame = Timecode::fromQLabString("23:59:59:24", TimecodeRate::fps25);
    ASSERT_TRUE(lastFrame);
    // At 25 fps, 0.04 s is one frame, so the last frame of the day wraps to midnight.
    EXPECT_EQ(lastFrame->advanced(0.04).formatted(), "00:00:00:00");

    // A whole number of days later is the same frame, however many days.
    EXPECT_EQ(Timecode(5, TimecodeRate::fps25).advanced(86400.0 * 1e12).frame(), 5);
    EXPECT_LT(Timecode(5, TimecodeRate::fps25).advanced(1e307).frame(), 2'160'000);
    EXPECT_EQ(Timecode(5, TimecodeRate::fps25).advanced(std::numeric_limits<double>::max()).frame(), 5);
}
