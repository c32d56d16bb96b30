/*
 * Drives the settings pane's two monitoring checkboxes in a live model and checks how each one
 * affects the device monitor, its DNS-SD browser and the stored flash setting.
 */
#include <QCheckBox>

#include <gtest/gtest.h>

#include "../model/AppModelFixture.h"
#include "SettingsFixture.h"
#include "views/settings/QLabSettings.h"

namespace viruro::test {
namespace {

using DanteToggles = AppModelFixture;

// The QLab pane's two Dante toggles, through the settings and the root model to the monitor.
TEST_F(DanteToggles, WatchingSwitchesBrowsingAndTheFlashToggleKeepsItsValueWhileDisabled)
{
    // The flash setting starts false so that the later click is seen turning it true.
    make(AppModel::Mode::live, [](AppSettings& s) { s.setDanteDropoutFlash(false); });
    model->sources().start();
    QLabSettings pane(model->settings(), model->qlab());
    auto& watch = child<QCheckBox>(pane, "danteMonitoring");
    auto& flash = child<QCheckBox>(pane, "danteFlash");
    ASSERT_TRUE(model->dante().isRunning());
    // One device is added to the first browser before watching is switched off.
    dnsSd->browser()->add("Stage-Box-1");

    watch.click();
    turn();
    EXPECT_FALSE(model->dante().isRunning());
    // Stopping drops the browser, so browser() gives null.
    EXPECT_EQ(dnsSd->browser(), nullptr);
    EXPECT_FALSE(flash.isEnabled());
    EXPECT_FALSE(flash.isChecked()) << "the disabled toggle shows its stored value";

    watch.click();
    turn();
    EXPECT_TRUE(model->dante().isRunning());
    // Switching watching back on makes a second browser instead of reusing the first.
    EXPECT_EQ(dnsSd->browsersMade(), 2);
    EXPECT_TRUE(flash.isEnabled());
    flash.click();
    EXPECT_TRUE(model->settings().danteDropoutFlash());
    EXPECT_TRUE(model->dante().isRunning()) << "the flash setting leaves browsing alone";
    EXPECT_EQ(model->dante().devices().size(), 1u);
}

} // namespace
} // namespace viruro::test
