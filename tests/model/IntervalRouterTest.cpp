/*
 * Checks that each interval handed to the interval router reaches the meter, the running session's
 * statistics and a pending calibration, each carrying the date passed with it. It also checks that
 * a router told it is secondary passes nothing to those measuring parts. The first test goes
 * through the full app model fixture. The second builds the meter, session store, calibration
 * controller and router by hand and switches `isSecondary` for each case.
 */
#include <QTemporaryDir>

#include "model/CalibrationController.h"
#include "model/IntervalRouter.h"
#include "support/EventLoopWait.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;
using AppModelTest = AppModelFixture;

TEST_F(AppModelTest, IntervalsReachMeterSessionAndCalibrationWithTheirDate)
{
    make(Mode::inert);
    model->sources().start();
    model->sessionController().startSession("Levels");
    std::optional<CalibrationResult> result;
    model->calibrationController().measure(0.3, {}, [&](const CalibrationResult& r) { result = r; });
    // Ten steps of 0.1 s cover one second; the expected 48000 samples after them means each
    // synthetic interval counts 4800 samples.
    for (int i = 1; i <= 10; ++i) {
        clock.advance(Seconds(0.1));
        model->intervalRouter().ingest(interval(80, -30), clock.now());
    }
    EXPECT_EQ(model->meter().level(), 80);
    // The newest graph point must carry the date given to `ingest`, which equals the manual
    // clock's current time.
    EXPECT_EQ(model->meter().graphPoints().back().date, clock.now());
    ASSERT_TRUE(model->sessions().sessionForExport());
    EXPECT_EQ(model->sessions().sessionForExport()->statistics.sampleCount, 48000);
    // One more clock step, then the calibration callback is awaited through the event loop rather
    // than expected during `ingest`.
    clock.advance(Seconds(0.1));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, test::patience));
    EXPECT_EQ(result->kind, CalibrationResult::Kind::success);
}

TEST(IntervalRouterAlone, ASecondaryMeasuresNothingOfItsOwn)
{
    QTemporaryDir folder;
    ManualClock clock{t0};
    AppSettings settings(nullptr, nullptr);
    MeterModel meter(clock);
    SessionStore sessions(clock, folder.path());
    CalibrationController calibration(settings, meter, clock, std::chrono::hours(1));
    IntervalRouter router(meter, sessions, calibration);
    sessions.startSession(QStringLiteral("Routed"), clock.now(), std::nullopt);

    struct Case {
        bool secondary;
        bool measured;
    };
    // Each case says whether the router is secondary and whether measuring should then happen; a
    // secondary expects no level, no logged samples and no successful calibration.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        // The lambda captures this iteration's `c` by reference and is replaced on every
        // iteration, so it never outlives the case it reads.
        router.isSecondary = [&] { return c.secondary; };
        std::optional<CalibrationResult> result;
        calibration.measure(0.5, {}, [&](const CalibrationResult& r) { result = r; });
        // Clears the level left by the previous case, so `level().has_value()` reflects only this
        // case.
        meter.resetAll();
        // Baseline count, so only samples logged during this case are compared.
        const std::int64_t logged = sessions.sessionForExport()->statistics.sampleCount;
        for (int i = 0; i < 10; ++i) {
            clock.advance(Seconds(0.1));
            router.ingest(interval(80, -30), clock.now());
        }
        // Ends any calibration still running before the next `measure`; the secondary case gets no
        // success, yet a result is still required, so cancelling must deliver a non-success
        // result.
        calibration.cancel();
        EXPECT_EQ(meter.level().has_value(), c.measured) << c.secondary;
        EXPECT_EQ(sessions.sessionForExport()->statistics.sampleCount - logged, c.measured ? 48000 : 0);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind == CalibrationResult::Kind::success, c.measured);
    }
}

} // namespace
} // namespace viruro::test
