/*
 * Tests the calibration assistant sheet, a series of pages moved on by its primary button or
 * Return, with Escape cancelling. ScriptedCalibration stands in for the three actions the
 * assistant gets: it logs each calibrating toggle and each applied offset. It also keeps each
 * measurement's progress and finish callbacks, so a test decides when a measurement reports and
 * ends. The fixture builds the sheet over a mono and a stereo device and shows it, so each test
 * starts after the sheet's first calibrating call. The tests cover the full run, a failed
 * measurement with a retry, cancelling while listening, and the device and channel pickers.
 */
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "../audio/ScriptedAudioBackend.h"
#include "SettingsFixture.h"
#include "audio/AudioInput.h"
#include "measurement/MeasurementPipeline.h"
#include "views/settings/calibration/CalibrationAssistant.h"
#include "views/settings/calibration/StepPage.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// Stands in for the application: records what the assistant asks and lets the test say
// when a measurement reports and ends.
struct ScriptedCalibration {
    // Each bool passed to the toggle action, in order. The tests expect true when the sheet opens
    // and one false once it closes.
    std::vector<bool> calibrating;
    std::vector<double> applied;
    int measurements = 0;
    int cancellations = 0;
    double duration = 0;
    std::function<void(double)> progress;
    std::function<void(const CalibrationResult&)> finished;

    // The lambdas follow the order of Calibration's members: toggle calibrating, start a
    // measurement, apply an offset.
    CalibrationAssistant::Calibration actions()
    {
        return {
            [this](bool on) { calibrating.push_back(on); },
            [this](double seconds, std::function<void(double)> onProgress,
                std::function<void(const CalibrationResult&)> onFinished) {
                // Only the latest measurement's callbacks are kept. A retry replaces them, which
                // is why a test copies finished before cancelling.
                ++measurements;
                duration = seconds;
                progress = std::move(onProgress);
                finished = std::move(onFinished);
                // The returned function is the measurement's cancel hook, and calling it only
                // counts the cancellation.
                return std::function<void()>([this] { ++cancellations; });
            },
            [this](double offset) { applied.push_back(offset); },
        };
    }
};

AudioInputDevice device(std::uint32_t id, const char* uid, int channels)
{
    // The display name is the uid in upper case, e.g. "mono" reads "MONO". Each device offers only
    // 48000.
    return {id, QString::fromLatin1(uid), QString::fromLatin1(uid).toUpper(), channels, 48000, {48000}};
}

struct Assistant : SettingsFixture {
    ScriptedAudioBackend* backend = nullptr;
    std::unique_ptr<AudioInput> audio;
    // calibration is declared before sheet, so it is destroyed after the sheet whose actions
    // capture it.
    ScriptedCalibration calibration;
    std::unique_ptr<CalibrationAssistant> sheet;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto scripted = std::make_unique<ScriptedAudioBackend>();
        backend = scripted.get();
        backend->devices = {device(1, "mono", 1), device(2, "stereo", 2)};
        backend->defaultID = 1;
        audio = std::make_unique<AudioInput>(
            std::move(scripted), std::make_shared<MeasurementPipeline>(AppClock::shared()),
            std::chrono::milliseconds(0));
        audio->refreshDevices();
        sheet = std::make_unique<CalibrationAssistant>(*settings, *audio, calibration.actions());
        // Showing the sheet triggers its first calibrating(true), which every test then sees.
        sheet->show();
    }

    void press(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // The key press goes straight to the sheet, without a window system, so Return and Escape
        // reach its handlers synchronously.
        QCoreApplication::sendEvent(sheet.get(), &press);
    }
    QString title() const { return sheet->page()->title(); }
    void goToCalibrate()
    {
        // Two clicks go from "Connect Your Microphone" through "Insert the Microphone" to the
        // calibrator page.
        sheet->primaryButton()->click();
        sheet->primaryButton()->click();
    }
};

} // namespace

TEST_F(Assistant, LeadsThroughThePagesAndStoresTheOffsetOnDone)
{
    EXPECT_EQ(calibration.calibrating, std::vector<bool>{true});
    EXPECT_EQ(title(), "Connect Your Microphone");
    EXPECT_EQ(sheet->primaryButton()->text(), "Continue");
    sheet->primaryButton()->click();
    EXPECT_EQ(title(), "Insert the Microphone");
    // Return moves the page on just like a click on the primary button.
    press(Qt::Key_Return);
    EXPECT_EQ(title(), "Turn On the Calibrator");
    EXPECT_EQ(sheet->primaryButton()->text(), "Calibrate");

    auto& level = child<QLineEdit>(*sheet, "referenceLevel");
    EXPECT_EQ(level.text(), "94.0");
    level.setText(QStringLiteral("114"));
    // The level is stored when editing finishes, not on each keystroke, and typed "114" is stored
    // as 114.0.
    emit level.editingFinished();
    EXPECT_EQ(settings->calibratorReferenceLevel(), 114.0);

    sheet->primaryButton()->click();
    EXPECT_EQ(title(), "Listening\u2026");
    // The first measurement asks for 4 seconds of listening.
    EXPECT_EQ(calibration.duration, 4.0);
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_EQ(sheet->primaryButton()->text(), "Calibrate");
    // While listening the primary button is disabled, so Return starts no second measurement: the
    // count stays at 1.
    press(Qt::Key_Return);
    EXPECT_EQ(calibration.measurements, 1);
    calibration.progress(0.5);
    // A progress of 0.5 fills the bar to half its maximum.
    EXPECT_EQ(sheet->progressBar()->value(), sheet->progressBar()->maximum() / 2);

    // success takes the offset first, shown as "+0.0 dB", then the measured level, shown as -114.0
    // dBFS next to the stored 114 dB reference.
    calibration.finished(CalibrationResult::success(0, -114));
    EXPECT_EQ(title(), "Calibration Complete");
    EXPECT_EQ(child<QLabel>(*sheet, "resultOffset").text(), "+0.0 dB");
    EXPECT_EQ(child<QLabel>(*sheet, "measured").text(), "Measured -114.0 dBFS at 114.0 dB SPL");
    EXPECT_TRUE(sheet->cancelButton()->isHidden());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());

    // On the result page Cancel is hidden and disabled, so Escape neither closes the sheet nor
    // applies anything.
    press(Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(calibration.applied.empty());
    // Done applies the offset once, closes the sheet, keeps the result and turns calibrating off.
    press(Qt::Key_Return);
    EXPECT_EQ(calibration.applied, std::vector<double>{0.0});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), CalibrationResult::success(0, -114));
    EXPECT_EQ(calibration.calibrating, (std::vector<bool>{true, false}));
}

TEST_F(Assistant, AFailureExplainsItselfAndTryAgainMeasuresFromTheStart)
{
    goToCalibrate();
    sheet->primaryButton()->click();
    calibration.progress(0.8);
    // The failure arrives after 80 % progress, so the retry below shows that the bar goes back to
    // zero.
    calibration.finished(CalibrationResult::overload());
    EXPECT_EQ(title(), "Calibration Didn't Finish");
    EXPECT_EQ(sheet->page()->message(),
        "The input is clipping. Turn down the gain on your audio interface and try again.");
    EXPECT_EQ(sheet->primaryButton()->text(), "Try Again");
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());

    // Try Again starts a new measurement (count 2) on the measuring step, with an empty bar.
    sheet->primaryButton()->click();
    EXPECT_EQ(calibration.measurements, 2);
    EXPECT_EQ(sheet->step(), CalibrationAssistant::Step::measuring);
    EXPECT_EQ(sheet->progressBar()->value(), 0);
    calibration.finished(CalibrationResult::success(-12.5, -81.5));
    // A negative offset keeps its sign: -12.5 reads "-12.5 dB".
    EXPECT_EQ(child<QLabel>(*sheet, "resultOffset").text(), "-12.5 dB");
}

TEST_F(Assistant, CancellingWhileListeningStoresNothingAndResumesFeedbackDetection)
{
    goToCalibrate();
    sheet->primaryButton()->click();
    // The finish callback is copied before cancelling, so the test can still answer after the
    // sheet has let go.
    auto late = calibration.finished;
    // Escape while listening calls the cancel hook once, closes the sheet and turns calibrating
    // off.
    press(Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(calibration.cancellations, 1);
    EXPECT_EQ(calibration.calibrating, (std::vector<bool>{true, false}));

    // The measurement still answers after its cancellation; nobody listens.
    late(CalibrationResult::success(3, -91));
    // The late answer is ignored: the step stays on measuring and no offset is applied.
    EXPECT_EQ(sheet->step(), CalibrationAssistant::Step::measuring);
    EXPECT_TRUE(calibration.applied.empty());
    // Destroying the sheet after a cancel does not turn calibrating off a second time.
    sheet.reset();
    EXPECT_EQ(calibration.calibrating, (std::vector<bool>{true, false}));
}

TEST_F(Assistant, TheChannelPickerAppearsOnlyForADeviceWithSeveralChannels)
{
    auto& input = child<QComboBox>(*sheet, "calibrationInput");
    auto& channel = child<QComboBox>(*sheet, "calibrationChannel");
    // Unlike the audio pane, this list has no separator after System Default.
    EXPECT_EQ(items(input), (QStringList{"System Default", "MONO", "STEREO"}));
    // The mono default has a single channel, so the channel picker is hidden.
    EXPECT_FALSE(channel.isVisibleTo(sheet.get()));

    // Index 2 is STEREO, and choosing it stores its uid at once.
    choose(input, 2);
    EXPECT_EQ(settings->inputDeviceUID(), "stereo");
    ASSERT_TRUE(channel.isVisibleTo(sheet.get()));
    EXPECT_EQ(items(channel), (QStringList{"Channel 1", "Channel 2"}));
    choose(channel, 1);
    EXPECT_EQ(settings->inputChannel(), 1);

    // Unplugged: no longer offered, no channel picker, its uid kept.
    backend->devices.pop_back();
    audio->refreshDevices();
    EXPECT_EQ(items(input), (QStringList{"System Default", "MONO"}));
    // The stored stereo uid matches no listed item, so nothing is selected (index -1), and no
    // placeholder entry is added.
    EXPECT_EQ(input.currentIndex(), -1);
    EXPECT_FALSE(channel.isVisibleTo(sheet.get()));
    EXPECT_EQ(open()->inputDeviceUID(), "stereo");
}
