/*
 * Checks that SettingsGroupApplier turns any burst of watched AppSettings signals into one call of
 * its callback on a later event-loop turn. The callback reads the settings when it runs, so it
 * sees the final values. Sets that change nothing and signals that are not watched cause no call.
 * Destroying the applier drops a call that is still queued.
 */
#include <memory>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "model/AppSettings.h"
#include "model/SettingsGroupApplier.h"

using namespace viruro;

TEST(SettingsGroupApplier, BurstOfChangesIsAppliedOnceWithTheLastValues)
{
    AppSettings settings(nullptr, nullptr);
    std::vector<std::pair<FrequencyWeighting, TimeWeighting>> applied;
    // The callback reads weighting() and response() when it runs, not when each signal fires, so
    // one entry holds the values left after the whole burst.
    SettingsGroupApplier applier([&] { applied.emplace_back(settings.weighting(), settings.response()); });
    // watch returns the applier, so both signals can be watched in one chained expression.
    applier.watch(&settings, &AppSettings::weightingChanged).watch(&settings, &AppSettings::responseChanged);

    settings.setWeighting(FrequencyWeighting::c);
    settings.setResponse(TimeWeighting::slow);
    settings.setWeighting(FrequencyWeighting::z);
    EXPECT_TRUE(applied.empty()) << "applied on the next main-loop turn, not during the change";
    // Running queued events triggers the one pending application: three changes become one entry
    // holding z and slow.
    QCoreApplication::processEvents();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::pair(FrequencyWeighting::z, TimeWeighting::slow));

    settings.setWeighting(FrequencyWeighting::z); // equal: no change, nothing to apply
    settings.setGraphDuration(120);               // not watched
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.size(), 1u);

    settings.setWeighting(FrequencyWeighting::a);
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.size(), 2u) << "watching goes on after an application";
}

TEST(SettingsGroupApplier, QueuedApplicationDiesWithTheApplier)
{
    AppSettings settings(nullptr, nullptr);
    int applications = 0;
    auto applier = std::make_unique<SettingsGroupApplier>([&] { ++applications; });
    applier->watch(&settings, &AppSettings::weightingChanged);
    settings.setWeighting(FrequencyWeighting::c);
    // The applier is destroyed while its application is still queued, so the processEvents below
    // must find nothing of it to run.
    applier.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(applications, 0);
}
