/*
 * Drives AppModel's user actions through AppModelFixture: starting and ending sessions, exporting
 * CSV files, measuring a calibrator and applying a calibration. Each test calls make() with a mode
 * and an optional settings or environment hook. It then moves the fixture's clock by hand and
 * feeds intervals to the model directly. Inert mode runs sessions without recording or archiving.
 * Demo mode tries to make a recording folder unless the settings turn recording off.
 */
#include <cmath>
#include <functional>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "measurement/SPLMath.h"
#include "measurement/SPLProcessor.h"
#include "measurement/SignalGenerator.h"
#include "model/SessionArchive.h"
#include "support/EventLoopWait.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;
using AppModelActions = AppModelFixture;

// Returns an empty string when the file cannot be opened, so a missing export shows up as failed
// content checks.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(AppModelActions, OneSessionAtATimeWithTheDefaultNameForABlankOne)
{
    make(Mode::inert);
    model->start();
    EXPECT_FALSE(model->finishSession()) << "nothing to end";
    EXPECT_FALSE(model->canExport());

    model->requestNewSession();
    EXPECT_TRUE(model->isPresentingNewSession());
    model->setIsPresentingNewSession(false);

    // A name made only of whitespace counts as blank and gets the default name built from the
    // current clock time.
    model->startSession(" \t\n");
    ASSERT_TRUE(model->sessions().activeSession());
    const ShowSession first = *model->sessions().activeSession();
    EXPECT_EQ(QString::fromStdString(first.name), AppModel::defaultSessionName(clock.now()));
    EXPECT_TRUE(QString::fromStdString(first.name).startsWith(QStringLiteral("Show \u2013 ")));
    EXPECT_FALSE(first.recordingFolderName) << "an inert model records nothing";
    EXPECT_TRUE(model->isSessionActive());
    EXPECT_TRUE(model->canExport());

    model->requestNewSession();
    EXPECT_FALSE(model->isPresentingNewSession()) << "no new-session sheet while one runs";
    clock.advance(Seconds(5));
    // Five seconds later, a second start with a real name is ignored because one session is
    // already running.
    model->startSession("Second");
    EXPECT_EQ(model->sessions().activeSession()->id, first.id) << "a running session is never replaced";

    model->endSession();
    ASSERT_TRUE(model->presentedSummary());
    EXPECT_EQ(model->presentedSummary()->id, first.id);
    EXPECT_FALSE(model->isSessionActive());
    EXPECT_TRUE(model->canExport()) << "the last session stays exportable";
    EXPECT_FALSE(model->recordingWarning());
    EXPECT_TRUE(QDir(library.path()).isEmpty()) << "an inert model archives nothing";

    // The summary has no recording folder, so selecting it names no recording.
    model->selectRecording(*model->presentedSummary());
    EXPECT_EQ(model->selectedRecordingName(), std::nullopt);
}

TEST_F(AppModelActions, RecordingOffStartsASessionWithoutAFolder)
{
    make(Mode::demo, [](AppSettings& s) { s.setRecordsSessions(false); });
    model->startSession("Unrecorded");
    EXPECT_FALSE(model->recordsSessions());
    EXPECT_FALSE(model->sessions().activeSession()->recordingFolderName);
    EXPECT_TRUE(QDir(library.path()).isEmpty());
    model->endSession();
    EXPECT_FALSE(model->recordingWarning());
}

TEST_F(AppModelActions, AFolderThatCannotBeMadeStillLogsTheSession)
{
    // A plain file sits where the library folder should be, so the folder cannot be made; the
    // session must still start, with an error and no folder name.
    QFile blocker(library.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppModelEnvironment environment;
    environment.libraryFolder = blocker.fileName();
    make(Mode::demo, [](AppSettings&) {}, std::move(environment));
    model->startSession("Show");
    EXPECT_EQ(model->errorMessage(), AppModel::folderFailureMessage);
    ASSERT_TRUE(model->isSessionActive());
    EXPECT_FALSE(model->sessions().activeSession()->recordingFolderName);
}

TEST_F(AppModelActions, ExportWritesTheChosenFileOrSaysWhyItCouldNot)
{
    make(Mode::inert);
    model->start();
    model->startSession("Gala");
    model->qlab().simulate(QLabClient::State::connected, QStringLiteral("W"), {cue("x", "7", "Storm")});
    clock.advance(Seconds(2));

    std::vector<QString> proposed;
    std::optional<QString> answer;
    model->chooseSavePath = [&](const QString& name) {
        proposed.push_back(name);
        return answer;
    };
    // The hook returns an empty answer here, which counts as cancelling, but it is still asked
    // once with the proposed file name.
    model->exportSession(); // cancelled
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_EQ(proposed[0], QStringLiteral("Gala \u2013 Cues.csv"));

    answer = library.filePath("cues.csv");
    model->exportSession();
    const QString cues = readAll(*answer);
    EXPECT_TRUE(cues.startsWith(QStringLiteral("Cue Number,"))) << cues.toStdString();
    EXPECT_TRUE(cues.contains(QStringLiteral("7,Storm,Audio"))) << "the running cue is exported";
    EXPECT_FALSE(model->errorMessage());

    answer = library.filePath("missing/levels.csv");
    // The second argument asks for the levels file. A path inside a folder that does not exist
    // makes the write fail with the export message.
    model->exportCSV(*model->sessions().sessionForExport(), true);
    EXPECT_EQ(proposed.back(), QStringLiteral("Gala \u2013 Levels.csv"));
    EXPECT_EQ(model->errorMessage(), AppModel::exportFailureMessage);
}

// Intervals of a 1 kHz sine at the given amplitudes, measured as the live input would.
std::vector<MeasurementInterval> toneIntervals(const std::vector<double>& amplitudes)
{
    // Each amplitude gives 0.1 s of a 1 kHz sine, which is processed and taken out as one
    // interval.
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
    model->start();
    const auto measure = [&](const std::vector<MeasurementInterval>& intervals, std::vector<double>* progress) {
        std::optional<CalibrationResult> result;
        model->measureCalibration(
            4, [&](double fraction) { if (progress) progress->push_back(fraction); },
            [&](const CalibrationResult& r) { result = r; });
        // Runs up to 45 steps of 0.1 s of clock, feeding interval i when there is one and pumping
        // the event loop. It stops as soon as a result arrives, and the real-time wait then allows
        // 2 s for a late one.
        for (std::size_t i = 0; i < 45 && !result; ++i) {
            clock.advance(Seconds(0.1));
            if (i < intervals.size())
                model->ingest(intervals[i], clock.now());
            runEventLoop(std::chrono::milliseconds(3));
        }
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, std::chrono::seconds(2)));
        return result.value_or(CalibrationResult::noSignal());
    };

    std::vector<double> progress;
    const CalibrationResult steady = measure(toneIntervals(std::vector<double>(45, 0.1)), &progress);
    ASSERT_EQ(steady.kind, CalibrationResult::Kind::success);
    // A sine of amplitude 0.1 has mean square 0.01 / 2 = 0.005, so the offset that reads it as 94
    // dB is 94 − 10·log10(0.005), about 117.01.
    EXPECT_NEAR(steady.offset, 94 - 10 * std::log10(0.005), 0.05);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_FALSE(model->isMeasuringCalibration());

    std::vector<double> wavering;
    for (int i = 0; i < 45; ++i)
        wavering.push_back(i % 2 ? 0.1 : 0.2);
    EXPECT_EQ(measure(toneIntervals(wavering), nullptr).kind, CalibrationResult::Kind::unstable);
    EXPECT_EQ(measure(toneIntervals(std::vector<double>(45, 1.5)), nullptr).kind, CalibrationResult::Kind::overload);
    // With no intervals fed at all, the result is no signal.
    EXPECT_EQ(measure({}, nullptr).kind, CalibrationResult::Kind::noSignal);

    std::optional<CalibrationResult> cancelled;
    model->measureCalibration(4, {}, [&](const CalibrationResult& r) { cancelled = r; });
    // Cancelling calls the completion at once with the no-signal result, with no clock advance.
    model->cancelCalibration();
    EXPECT_EQ(cancelled, CalibrationResult::noSignal()) << "a cancelled measurement ends at once";
}

TEST_F(AppModelActions, ApplyingACalibrationStoresItAndRestartsTheStatistics)
{
    make(Mode::inert);
    model->start();
    model->ingest(interval(80), clock.now());
    clock.advance(Seconds(1));
    model->ingest(interval(80), clock.now());
    ASSERT_GT(model->meter().statistics().sampleCount, 0);

    // Feedback detection is suspended while calibrating and resumes once calibrating is switched
    // off.
    model->setCalibrating(true);
    EXPECT_TRUE(model->meter().suspendsFeedbackDetection());
    // Applying stores the offset and the clock's time in the settings and clears the statistics
    // built from the two earlier intervals.
    model->applyCalibration(117.25);
    EXPECT_EQ(settings->calibrationOffset(), 117.25);
    EXPECT_EQ(settings->calibrationDate(), clock.now());
    EXPECT_TRUE(model->displayIsCalibrated());
    EXPECT_EQ(model->meter().statistics().sampleCount, 0);
    model->setCalibrating(false);
    EXPECT_FALSE(model->meter().suspendsFeedbackDetection());
}

} // namespace
} // namespace viruro::test
