/*
 * Tests calibration against a reference tone. Synthetic 1 kHz sine intervals are fed through the
 * model's interval router while the manual clock advances. The controller judges them over its
 * measuring time as success, unstable, overload or noSignal. A second fixture runs the controller
 * on its own with a 1 ms step, to show that a progress callback may cancel or replace its own
 * measurement. Applying a result must store the offset and date and restart the statistics.
 */
#include <cmath>
#include <functional>
#include <string>

#include "measurement/SPLMath.h"
#include "measurement/SPLProcessor.h"
#include "measurement/SignalGenerator.h"
#include "model/CalibrationController.h"
#include "support/EventLoopWait.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;
using AppModelActions = AppModelFixture;

// Intervals of a 1 kHz sine at the given amplitudes, measured as the live input would.
std::vector<MeasurementInterval> toneIntervals(const std::vector<double>& amplitudes)
{
    // One processor is kept across all blocks, so its time weighting carries over from interval to
    // interval as with live input. Each amplitude becomes one 0.1 s block at 48 kHz.
    SignalGenerator generator(48000, 1);
    SPLProcessor processor(48000, FrequencyWeighting::a, TimeWeighting::fast, 120);
    std::vector<MeasurementInterval> intervals;
    for (double amplitude : amplitudes) {
        processor.process(generator.sine(1000, amplitude, 0.1));
        intervals.push_back(processor.takeInterval());
    }
    return intervals;
}

TEST_F(AppModelActions, CalibrationJudgesTheCalibratorOverTheMeasuringTime)
{
    make(Mode::inert);
    model->sources().start();
    // Starts a 4 s measurement, then steps the clock 0.1 s at a time, up to 45 times (4.5 s). Each
    // step feeds one interval while any remain and spins the event loop for 3 ms so the
    // controller's timer can run. The loop stops early once the result arrives, and value_or keeps
    // a missing result from throwing.
    const auto measure = [&](const std::vector<MeasurementInterval>& intervals, std::vector<double>* progress) {
        std::optional<CalibrationResult> result;
        model->calibrationController().measure(
            4, [&](double fraction) { if (progress) progress->push_back(fraction); },
            [&](const CalibrationResult& r) { result = r; });
        for (std::size_t i = 0; i < 45 && !result; ++i) {
            clock.advance(Seconds(0.1));
            if (i < intervals.size())
                model->intervalRouter().ingest(intervals[i], clock.now());
            runEventLoop(std::chrono::milliseconds(3));
        }
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, test::patience));
        return result.value_or(CalibrationResult::noSignal());
    };

    std::vector<double> progress;
    const CalibrationResult steady = measure(toneIntervals(std::vector<double>(45, 0.1)), &progress);
    ASSERT_EQ(steady.kind, CalibrationResult::Kind::success);
    // A sine of amplitude 0.1 has mean square 0.1²/2 = 0.005, about -23.0 dBFS. A 94 dB calibrator
    // therefore gives an offset of 94 + 23.0 ≈ 117.0.
    EXPECT_NEAR(steady.offset, 94 - 10 * std::log10(0.005), 0.05);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_FALSE(model->calibrationController().isMeasuring());

    std::vector<double> wavering;
    wavering.reserve(45);
    for (int i = 0; i < 45; ++i)
        wavering.push_back(i % 2 ? 0.1 : 0.2);
    EXPECT_EQ(measure(toneIntervals(wavering), nullptr).kind, CalibrationResult::Kind::unstable);
    EXPECT_EQ(measure(toneIntervals(std::vector<double>(45, 1.5)), nullptr).kind, CalibrationResult::Kind::overload);
    EXPECT_EQ(measure({}, nullptr).kind, CalibrationResult::Kind::noSignal);

    std::optional<CalibrationResult> cancelled;
    // Cancelling must call the completion callback at once with noSignal, without waiting for a
    // timer step.
    model->calibrationController().measure(4, {}, [&](const CalibrationResult& r) { cancelled = r; });
    model->calibrationController().cancel();
    EXPECT_EQ(cancelled, CalibrationResult::noSignal()) << "a cancelled measurement ends at once";
}

TEST_F(AppModelActions, ApplyingACalibrationStoresItAndRestartsTheStatistics)
{
    make(Mode::inert);
    model->sources().start();
    // Two intervals 1 s apart make sure the statistics hold samples before the calibration is
    // applied.
    model->intervalRouter().ingest(interval(80), clock.now());
    clock.advance(Seconds(1));
    model->intervalRouter().ingest(interval(80), clock.now());
    ASSERT_GT(model->meter().statistics().sampleCount, 0);

    model->calibrationController().setCalibrating(true);
    EXPECT_TRUE(model->meter().suspendsFeedbackDetection());
    // Applying stores the offset and the clock's current time, and it resets the sample count to
    // zero.
    model->calibrationController().apply(117.25);
    EXPECT_EQ(settings->calibrationOffset(), 117.25);
    EXPECT_EQ(settings->calibrationDate(), clock.now());
    EXPECT_TRUE(model->display().isCalibrated());
    EXPECT_EQ(model->meter().statistics().sampleCount, 0);
    model->calibrationController().setCalibrating(false);
    EXPECT_FALSE(model->meter().suspendsFeedbackDetection());
}

// A calibration controller on its own, stepping every millisecond.
struct CalibrationControllerAlone : ::testing::Test {
    ManualClock clock{t0};
    AppSettings settings{nullptr, nullptr};
    MeterModel meter{clock};
    // The controller is declared last because it is built from references to the members above it,
    // which are initialised in declaration order.
    CalibrationController controller{settings, meter, clock, std::chrono::milliseconds(1)};
};

TEST_F(CalibrationControllerAlone, AProgressCallbackMayEndOrReplaceItsOwnMeasurement)
{
    std::vector<std::string> seen;
    std::optional<CalibrationResult> ended;
    // The callback holds its own copy of the tag. Pushing it after cancel() shows that the
    // callback object is still alive while its own call runs.
    const std::string tag(64, 'p');
    controller.measure(
        4,
        [&, tag](double) {
            controller.cancel();
            seen.push_back(tag); // the callback's own state outlives the cancellation
        },
        [&](const CalibrationResult& r) { ended = r; });
    ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }, test::patience));
    EXPECT_EQ(seen, std::vector<std::string>{tag});
    EXPECT_FALSE(controller.isMeasuring());

    std::optional<CalibrationResult> replaced;
    std::optional<CalibrationResult> replacement;
    // The progress callback of this 0.1 s measurement starts a 4 s replacement. The guard on
    // replaced limits this to calls made before the first measurement has ended.
    controller.measure(
        0.1,
        [&](double) {
            if (!replaced)
                controller.measure(4, {}, [&](const CalibrationResult& r) { replacement = r; });
        },
        [&](const CalibrationResult& r) { replaced = r; });
    clock.advance(Seconds(0.2)); // the first step finds the short measurement's time run out
    ASSERT_TRUE(waitUntil([&] { return replaced.has_value(); }, test::patience));
    runEventLoop(std::chrono::milliseconds(5));
    // The first measurement has ended, but 5 ms later the replacement is still running on its own
    // 4 s clock.
    EXPECT_TRUE(controller.isMeasuring()) << "the replacement runs its own measuring time";
    EXPECT_FALSE(replacement);

    controller.add(interval(94, -20));
    controller.cancel();
    EXPECT_EQ(replacement, CalibrationResult::noSignal()) << "one interval is not enough to judge";
}

} // namespace
} // namespace viruro::test
