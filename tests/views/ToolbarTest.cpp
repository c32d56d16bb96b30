/*
 * Tests two toolbar controls against their models. The session button turns elapsed seconds into
 * its text and the wait until the next tick, shows Start or the running time, and emits the
 * request that fits its state. The brightness slider follows the screen brightness setting both
 * ways and speaks its value in whole percents.
 */
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "model/AppSettings.h"
#include "sessions/SessionStore.h"
#include "views/meter/BrightnessSlider.h"
#include "views/show/SessionToolbarButton.h"

namespace viruro {
namespace {

TEST(SessionToolbarButtonTest, ElapsedTimeReadsInWholeSecondsAndTicksOnThem)
{
    // 3723.9 s is 1 h 2 min 3.9 s, so the text is expected to drop the fraction and read 1:02:03.
    EXPECT_EQ(SessionToolbarButton::elapsedText(3723.9), "1:02:03");
    EXPECT_EQ(SessionToolbarButton::elapsedText(65), "0:01:05");
    // Negative and NaN elapsed times both read as zero instead of a negative or garbled time.
    EXPECT_EQ(SessionToolbarButton::elapsedText(-2), "0:00:00");
    EXPECT_EQ(SessionToolbarButton::elapsedText(std::numeric_limits<double>::quiet_NaN()), "0:00:00");
    // The wait runs to the next whole second: 5.25 leaves 750 ms, and a whole second waits a full
    // 1000 ms rather than zero.
    EXPECT_EQ(SessionToolbarButton::untilNextSecond(5.0).count(), 1000);
    EXPECT_EQ(SessionToolbarButton::untilNextSecond(5.25).count(), 750);
    EXPECT_EQ(SessionToolbarButton::untilNextSecond(5.9999).count(), 1);
}

TEST(SessionToolbarButtonTest, ShowsStartOrTheRunningSessionAndAsksForTheMatchingAction)
{
    QTemporaryDir library;
    ManualClock clock;
    SessionStore sessions(clock, library.path());
    sessions.setArchivesSessions(false);
    SessionToolbarButton button(sessions, clock);
    int start = 0;
    int end = 0;
    QObject::connect(&button, &SessionToolbarButton::startRequested, [&] { ++start; });
    QObject::connect(&button, &SessionToolbarButton::endRequested, [&] { ++end; });

    EXPECT_EQ(button.text(), "Start Session");
    EXPECT_EQ(button.toolTip(), "Start a new show session (Ctrl+N)");
    button.click();
    EXPECT_EQ(start, 1);

    // Started 3723.4 s before now, so the button is expected to show 1:02:03 at once, without the
    // clock moving.
    sessions.startSession("Friday", clock.now() - Seconds(3723.4), std::nullopt);
    EXPECT_EQ(button.text(), "1:02:03");
    EXPECT_EQ(test::words(button.toolTip()), QString::fromUtf8("End \u201CFriday\u201D"));
    EXPECT_EQ(button.accessibleName(), "End session Friday");
    // While a session runs, a click asks only to end it; start stays at 1.
    button.click();
    EXPECT_EQ(end, 1);
    EXPECT_EQ(start, 1);

    sessions.endSession();
    EXPECT_EQ(button.text(), "Start Session");
}

TEST(BrightnessSliderTest, FollowsTheSettingBothWaysWithinItsRange)
{
    AppSettings settings(nullptr, nullptr);
    BrightnessSlider control(settings);
    QSlider& slider = control.slider();
    // The slider counts in thousandths, so 200…1000 stands for a setting of 0.2…1.0.
    EXPECT_EQ(slider.minimum(), 200);
    EXPECT_EQ(slider.maximum(), 1000);
    EXPECT_EQ(slider.accessibleName(), "Screen brightness");
    EXPECT_EQ(slider.accessibleDescription(), "100 percent");

    slider.setValue(600);
    EXPECT_DOUBLE_EQ(settings.screenBrightness(), 0.6);
    EXPECT_EQ(slider.accessibleDescription(), "60 percent");

    // Changing the setting moves the slider and its description without any slider input.
    settings.setScreenBrightness(0.2);
    EXPECT_EQ(slider.value(), 200);
    EXPECT_EQ(slider.accessibleDescription(), "20 percent");
    settings.adjustScreenBrightness(0.1);
    EXPECT_EQ(slider.value(), 300);
    // Spoken values are whole percents, and 0.005 + 0.6 is expected to read as 61.
    EXPECT_EQ(BrightnessSlider::spokenValue(0.005 + 0.6), "61 percent");
    EXPECT_EQ(BrightnessSlider::spokenValue(1.0), "100 percent");
}

} // namespace
} // namespace viruro
