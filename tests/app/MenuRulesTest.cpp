/*
 * Checks the rules that enable the brightness and session commands, including the floating-point
 * drift left by repeated tenth steps.
 */
#include <gtest/gtest.h>

#include "app/MenuRules.h"

namespace viruro {
namespace {

TEST(MenuRulesTest, BrightnessCommandsStopExactlyAtTheEndsReachedInTenthSteps)
{
    double brightness = 1.0;
    EXPECT_FALSE(MenuRules::canBrighten(brightness));
    EXPECT_TRUE(MenuRules::canDim(brightness));
    for (int step = 0; step < 8; ++step)
        brightness += -0.1;
    // Taking 0.1 from 1.0 eight times leaves 0.20000000000000015, not 0.2, so canDim has to allow
    // one more step from there.
    EXPECT_EQ(brightness, 0.20000000000000015);
    EXPECT_TRUE(MenuRules::canDim(brightness)) << "eight steps leave a little above the floor";
    EXPECT_FALSE(MenuRules::canDim(0.2));
    EXPECT_TRUE(MenuRules::canBrighten(0.2));

    brightness = 0.2;
    for (int step = 0; step < 8; ++step)
        brightness += 0.1;
    // Adding 0.1 eight times to 0.2 lands just under 1.0.
    EXPECT_TRUE(MenuRules::canBrighten(brightness)) << "0.9999999999999999 is still below full";
}

TEST(MenuRulesTest, ExactlyOneSessionCommandIsEnabled)
{
    for (bool active : {false, true})
        EXPECT_NE(MenuRules::canStartSession(active), MenuRules::canEndSession(active));
    EXPECT_TRUE(MenuRules::canStartSession(false));
}

} // namespace
} // namespace viruro
