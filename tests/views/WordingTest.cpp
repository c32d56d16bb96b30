/*
 * Tests the pure text functions behind the meter views: the unhinged wording for feedback labels,
 * range titles and microphone issues; levels with one decimal in a locale, and their spoken forms;
 * the readout's big number, status, meter setting and calibration link; the colours tied to level
 * ranges; and the feedback warning's title and announcement. Locales come from TestLocales.h, so
 * decimal separators are fixed.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <QLocale>

#include <gtest/gtest.h>

#include "TestLocales.h"
#include "views/meter/FeedbackWarningView.h"
#include "views/meter/LevelText.h"
#include "views/meter/ReadoutText.h"
#include "views/common/text/Unhinged.h"

using namespace viruro;
using namespace viruro::test;

TEST(Unhinged, FeedbackLabelFollowsTheFrequencyRoundedHalfAwayFromZero)
{
    const QString texts[] = {"FEEDBACK, PULL THE FUCKING FADER", "Something's screaming like a goddamn kettle",
        "Oh shit, it's ringing", "Feedback. Who the fuck EQ'd this?"};
    // Each case pairs a frequency with the index of the label in texts that it should pick.
    const struct {
        double frequency;
        int text;
    } cases[] = {{100.4, 0}, {101.5, 2}, {99.5, 0}, {103, 3}, {1001, 1}, {-1.5, 2}};
    // The expected indices follow the frequency rounded half away from zero, modulo four and kept
    // non-negative: 101.5 becomes 102 and gives 2, −1.5 becomes −2 and also gives 2, 1001 gives 1.
    for (const auto& c : cases)
        EXPECT_EQ(Unhinged::feedback(c.frequency), texts[c.text]) << c.frequency;
    // Frequencies the detector never reports still get a label, never a crash.
    for (double odd : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(Unhinged::feedback(odd), texts[0]);
}

TEST(Unhinged, TitlesOfRangesAndMicrophoneIssues)
{
    EXPECT_EQ(Unhinged::title(LevelRange::normal), "Chill as fuck");
    EXPECT_EQ(Unhinged::title(LevelRange::elevated), "Getting fucking loud");
    EXPECT_EQ(Unhinged::title(LevelRange::high), "WHAT THE FUCK, TURN IT DOWN");
    EXPECT_EQ(Unhinged::micIssueTitle(0), "fucking died");
    EXPECT_EQ(Unhinged::micIssueTitle(1), "receiver's ghosting us");
    EXPECT_EQ(Unhinged::micIssueTitle(2), "barely fucking there");
    EXPECT_EQ(Unhinged::micIssueTitle(3), "batteries are fucked");
    // An index past the four known issues gives an empty title.
    EXPECT_EQ(Unhinged::micIssueTitle(4), "");
}

TEST(LevelText, OneDecimalInTheLocale)
{
    // 84.96 rounds up to 85.0; German prints the same value with a comma.
    EXPECT_EQ(LevelText::oneDecimal(84.96, english), "85.0");
    EXPECT_EQ(LevelText::oneDecimal(84.96, german), "85,0");
    EXPECT_EQ(LevelText::oneDecimal(-3.04, english), "-3.0");
    // A missing level shows an em dash on screen but is spoken as None.
    EXPECT_EQ(LevelText::decibels(std::nullopt, english), "\u2014");
    EXPECT_EQ(LevelText::decibels(90.04, german), "90,0 dB");
    EXPECT_EQ(LevelText::spokenDecibels(90.04, english), "90.0 decibels");
    EXPECT_EQ(LevelText::spokenDecibels(std::nullopt, english), "None");
}

TEST(ReadoutText, BigNumberAndItsSpokenForm)
{
    EXPECT_EQ(ReadoutText::levelNumber(true, 84.96, english), "85.0");
    // With no level, or with no signal even when a level is present, the big number shows dashes
    // instead of digits.
    EXPECT_EQ(ReadoutText::levelNumber(true, std::nullopt, german), "\u2013\u2013.\u2013");
    EXPECT_EQ(ReadoutText::levelNumber(false, 70.0, german), "\u2013\u2013.\u2013");
    EXPECT_EQ(ReadoutText::spokenLevel(true, 85.04, LevelRange::elevated, english), "85.0 decibels, Elevated");
    EXPECT_EQ(ReadoutText::spokenLevel(false, 85.04, LevelRange::elevated, english), "No signal");
    EXPECT_EQ(ReadoutText::peakCaption(false), "PEAK");
    EXPECT_EQ(ReadoutText::peakCaption(true), "LOUDEST SHIT");
}

TEST(ReadoutText, StatusTakesTheFirstConditionThatHoldsAndSpeaksPlainly)
{
    using Status = ReadoutText::MeterStatus;
    // Cases follow the order in which the conditions are checked: no signal beats clipping,
    // clipping beats the range, and with signal but no level there is no status at all.
    const struct {
        const char* name;
        bool hasSignal;
        bool clipping;
        std::optional<double> level;
        LevelRange range;
        bool unhinged;
        std::optional<Status> expected;
    } cases[] = {
        {"silent", false, true, 90.0, LevelRange::elevated, false,
            Status{"No Signal", ColorRole::secondary, "No Signal"}},
        {"silent unhinged", false, false, std::nullopt, LevelRange::normal, true,
            Status{"Is this shit even plugged in?", ColorRole::secondary, "No Signal"}},
        {"clipping", true, true, 90.0, LevelRange::elevated, false,
            Status{"Input Overload", ColorRole::red, "Input Overload"}},
        {"clipping unhinged", true, true, 90.0, LevelRange::elevated, true,
            Status{"Clipping like a bastard", ColorRole::red, "Input Overload"}},
        {"normal", true, false, 70.0, LevelRange::normal, false, Status{"Normal", ColorRole::green, "Normal"}},
        {"high unhinged", true, false, 99.0, LevelRange::high, true,
            Status{"WHAT THE FUCK, TURN IT DOWN", ColorRole::red, "High"}},
        {"elevated", true, false, 85.0, LevelRange::elevated, false,
            Status{"Elevated", ColorRole::orange, "Elevated"}},
        {"no level yet", true, false, std::nullopt, LevelRange::normal, false, std::nullopt},
    };
    // Each case name is streamed into the failure, so a broken row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(ReadoutText::meterStatus(c.hasSignal, c.clipping, c.level, c.range, c.unhinged), c.expected)
            << c.name;
}

TEST(ReadoutText, MeterSettingAndCalibrationLink)
{
    // A middle dot joins weighting and speed, and a recorded setting such as C / Slow is expected
    // in the same form, upper-cased.
    EXPECT_EQ(ReadoutText::meterSetting("A", "FAST"), "A \u00B7 FAST");
    EXPECT_EQ(ReadoutText::recordedMeterSetting("C / Slow"), "C \u00B7 SLOW");
    EXPECT_EQ(ReadoutText::calibrationLink(false), "Uncalibrated");
    EXPECT_EQ(ReadoutText::calibrationLink(true), "Uncalibrated (it's lying to you)");
}

TEST(LevelRangeColors, NumbersAndDots)
{
    // Only the normal range differs: its number keeps the primary text colour while its dot turns
    // green.
    EXPECT_EQ(numberColor(LevelRange::normal), ColorRole::primary);
    EXPECT_EQ(numberColor(LevelRange::elevated), ColorRole::orange);
    EXPECT_EQ(numberColor(LevelRange::high), ColorRole::red);
    EXPECT_EQ(indicatorColor(LevelRange::normal), ColorRole::green);
    EXPECT_EQ(indicatorColor(LevelRange::elevated), ColorRole::orange);
    EXPECT_EQ(indicatorColor(LevelRange::high), ColorRole::red);
}

TEST(FeedbackWarningView, TitleAndAnnouncement)
{
    // 1000 Hz reads as 1.00 kHz, while 103 Hz stays in hertz.
    EXPECT_EQ(FeedbackWarningView::title(1000, false), "Possible feedback \u00B7 1.00 kHz");
    EXPECT_EQ(FeedbackWarningView::title(103, true), "Feedback. Who the fuck EQ'd this? \u00B7 103 Hz");

    const QString at1k = "Possible feedback at 1.00 kHz";
    // The announcement names the second frequency. It is expected only when that frequency is
    // present and differs from the first: an absent first or 2000 against 1000 announces, while
    // equal values or an absent second stay silent.
    EXPECT_EQ(FeedbackWarningView::announcement(std::nullopt, 1000.0), at1k);
    EXPECT_EQ(FeedbackWarningView::announcement(2000.0, 1000.0), at1k);
    EXPECT_EQ(FeedbackWarningView::announcement(1000.0, 1000.0), std::nullopt);
    EXPECT_EQ(FeedbackWarningView::announcement(1000.0, std::nullopt), std::nullopt);
}
