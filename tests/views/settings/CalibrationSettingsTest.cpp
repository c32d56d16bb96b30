/*
 * Tests the calibration settings pane. The static helpers that format offsets, parse typed
 * decibels and word the last calibration date are checked under several locales, then the pane's
 * labels, reset button, offset field and calibrate button are checked over the fixture's settings.
 * The fixture's pane() passes whether calibrating needs running audio. It also passes an assistant
 * factory that counts each call and returns a plain QDialog, so the tests can follow when an
 * assistant is made and dropped without running a calibration. Labels are read by object name
 * through text().
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "../audio/ScriptedAudioBackend.h"
#include "SettingsFixture.h"
#include "TestAppearances.h"
#include "audio/AudioInput.h"
#include "measurement/MeasurementPipeline.h"
#include "views/common/DisplayColors.h"
#include "views/settings/calibration/CalibrationSettings.h"
#include "views/settings/calibration/MicrophoneCorrectionSection.h"
#include "views/settings/SettingsSection.h"

using namespace viruro;
using namespace viruro::test;

namespace {

struct CalibrationPane : SettingsFixture {
    std::unique_ptr<AudioInput> audio;
    // Counts every call to the assistant factory, to show that one assistant is made per
    // calibration and not per click.
    int assistantsMade = 0;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        audio = std::make_unique<AudioInput>(
            std::make_unique<ScriptedAudioBackend>(), std::make_shared<MeasurementPipeline>(AppClock::shared()),
            std::chrono::milliseconds(0));
    }

    std::unique_ptr<CalibrationSettings> pane(bool needsRunningAudio)
    {
        // needsRunningAudio true is the live mode, where the calibrate button is enabled only
        // while audio runs.
        return std::make_unique<CalibrationSettings>(*settings, *audio, needsRunningAudio, [this](QWidget* parent) {
            ++assistantsMade;
            // The dialog is created under the parent the pane passes in, so Qt deletes it along
            // with that parent.
            return new QDialog(parent);
        });
    }
};

QString text(QWidget& pane, const char* name)
{
    return child<QLabel>(pane, name).text();
}

} // namespace

TEST(CalibrationTexts, OffsetsAreAlwaysSignedWithOneDecimalInTheLocale)
{
    struct Case {
        QLocale locale;
        double offset;
        const char* text;
    };
    // 0 and 120 get a "+" sign, 23.44 rounds to 23.4, and German writes a decimal comma.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 0, "+0.0 dB"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 120, "+120.0 dB"},
        {QLocale(QLocale::English, QLocale::UnitedStates), -6.5, "-6.5 dB"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 23.44, "+23.4 dB"},
        {QLocale(QLocale::German, QLocale::Germany), 120, "+120,0 dB"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(CalibrationSettings::signedOffset(c.offset), QString::fromUtf8(c.text)) << c.offset;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Parsing follows the default locale, so "12,5" is 12.5 under German, and text that is not a
    // number gives nullopt.
    EXPECT_EQ(CalibrationSettings::parseDecibels(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(CalibrationSettings::parseDecibels(QStringLiteral("abc")), std::nullopt);
    QLocale::setDefault(QLocale::c());
}

TEST(CalibrationTexts, TheCalibrationDateHasAnAbbreviatedMonthAndTheTime)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Date noon = DateText::fromReferenceSeconds(819'000'000);
    const QString text = CalibrationSettings::lastCalibratedText(noon);
    // The expected text is built from the same date in local time, so the check holds in any time
    // zone.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(DateText::unixSeconds(noon)), Qt::LocalTime);
    // The date part uses an abbreviated month ("MMM d, yyyy"), and the text ends with the locale's
    // short time.
    EXPECT_TRUE(text.startsWith(QLocale().toString(local.date(), QStringLiteral("MMM d, yyyy")))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLocale().toString(local.time(), QLocale::ShortFormat))) << text.toStdString();
    // No calibration date reads "Never".
    EXPECT_EQ(CalibrationSettings::lastCalibratedText(std::nullopt), "Never");
    QLocale::setDefault(QLocale::c());
}

TEST_F(CalibrationPane, DefaultsShowAnUncalibratedMicrophone)
{
    auto shown = pane(false);
    // Uncalibrated settings hold a 120 dB offset, shown signed with one decimal.
    EXPECT_EQ(text(*shown, "calibrationOffset"), "+120.0 dB");
    EXPECT_EQ(text(*shown, "lastCalibrated"), "Never");
    EXPECT_EQ(text(*shown, "referenceLevel"), "94.0 dB SPL");
    EXPECT_FALSE(child<QPushButton>(*shown, "resetCalibration").isEnabled());
    // The offset field exists but is not shown by default.
    EXPECT_FALSE(child<QLineEdit>(*shown, "offsetField").isVisibleTo(shown.get()));
    EXPECT_NE(shown->correctionSection(), nullptr);
}

TEST_F(CalibrationPane, CalibratingNeedsRunningAudioOnlyInLiveMode)
{
    // The audio input is never started here, so only the live-mode pane disables calibrating.
    ASSERT_NE(audio->status(), AudioInput::Status::running);
    EXPECT_FALSE(child<QPushButton>(*pane(true), "calibrate").isEnabled());
    EXPECT_TRUE(child<QPushButton>(*pane(false), "calibrate").isEnabled());
}

TEST_F(CalibrationPane, ResetForgetsTheCalibrationButKeepsTheReferenceLevel)
{
    auto shown = pane(false);
    auto& reset = child<QPushButton>(*shown, "resetCalibration");
    // These settings are changed after the pane was built, and the labels follow them.
    settings->setCalibratorReferenceLevel(114);
    settings->setCalibrationOffset(0);
    settings->setCalibrationDate(DateText::fromReferenceSeconds(819'000'000));
    EXPECT_EQ(text(*shown, "calibrationOffset"), "+0.0 dB");
    EXPECT_EQ(text(*shown, "referenceLevel"), "114.0 dB SPL");
    EXPECT_NE(text(*shown, "lastCalibrated"), "Never");
    ASSERT_TRUE(reset.isEnabled());
    const QColor red = reset.palette().color(QPalette::Active, QPalette::ButtonText);
    // The reset button's text is within 2 hue degrees of the palette's red role.
    EXPECT_NEAR(red.hsvHue(), DisplayColors::color(ColorRole::red, shown->palette()).hsvHue(), 2);
    {
        // The red follows a change of appearance: lighter, to read on a dark button.
        const AppearanceScope dark(darkPalette());
        const QColor darkRed = reset.palette().color(QPalette::Active, QPalette::ButtonText);
        EXPECT_NEAR(darkRed.hsvHue(), DisplayColors::color(ColorRole::red, darkPalette()).hsvHue(), 2);
        EXPECT_GT(darkRed.lightness(), red.lightness());
    }
    // When the dark scope ends, the button goes back to the light red exactly.
    EXPECT_EQ(reset.palette().color(QPalette::Active, QPalette::ButtonText), red);

    // Reset puts the offset back to 120 and clears the date, but keeps the 114 dB reference level.
    reset.click();
    EXPECT_EQ(text(*shown, "calibrationOffset"), "+120.0 dB");
    EXPECT_EQ(text(*shown, "lastCalibrated"), "Never");
    EXPECT_FALSE(reset.isEnabled());
    // Once disabled, the button drops its red and takes the pane's disabled text colour.
    EXPECT_EQ(reset.palette().color(QPalette::Disabled, QPalette::ButtonText),
        shown->palette().color(QPalette::Disabled, QPalette::ButtonText))
        << "disabled, it looks like every other disabled button";
    const auto reopened = open();
    EXPECT_EQ(reopened->calibrationOffset(), 120.0);
    EXPECT_FALSE(reopened->isCalibrated());
    EXPECT_EQ(reopened->calibratorReferenceLevel(), 114.0);
}

TEST_F(CalibrationPane, TypingAnOffsetChangesOnlyTheOffsetAndIgnoresText)
{
    auto shown = pane(false);
    const Date date = DateText::fromReferenceSeconds(819'000'000);
    settings->setCalibrationDate(date);
    auto& field = child<QLineEdit>(*shown, "offsetField");
    EXPECT_EQ(field.text(), "120.0");

    // The value 101.25 is stored exactly, but the label and the field show it rounded to one
    // decimal, 101.3. The date is left as it was.
    field.setText(QStringLiteral("101.25"));
    emit field.editingFinished();
    EXPECT_EQ(settings->calibrationOffset(), 101.25);
    EXPECT_EQ(settings->calibrationDate(), date);
    EXPECT_EQ(text(*shown, "calibrationOffset"), "+101.3 dB");
    EXPECT_EQ(field.text(), "101.3");

    // Text that is not a number changes nothing, and the field goes back to the stored value's
    // 101.3.
    field.setText(QStringLiteral("loud"));
    emit field.editingFinished();
    EXPECT_EQ(settings->calibrationOffset(), 101.25);
    EXPECT_EQ(field.text(), "101.3");
    EXPECT_EQ(open()->calibrationOffset(), 101.25);
}

TEST_F(CalibrationPane, EachCalibrationOpensAFreshAssistantAsASheet)
{
    auto shown = pane(false);
    auto& calibrate = child<QPushButton>(*shown, "calibrate");
    // The first click makes an assistant and marks the pane as calibrating.
    calibrate.click();
    ASSERT_TRUE(shown->isCalibrating());
    QPointer<QDialog> first = shown->assistant();
    // Window modality makes the dialog a sheet on the settings window.
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    // A click while an assistant is open makes no second one.
    calibrate.click();
    EXPECT_EQ(assistantsMade, 1);

    first->reject();
    // The pane releases the rejected assistant with a deferred delete, so flushing those events
    // ends it and nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown->isCalibrating());
    EXPECT_TRUE(first.isNull());

    // After the first assistant is gone, the next click makes a new one rather than reusing it.
    calibrate.click();
    EXPECT_EQ(assistantsMade, 2);
    EXPECT_NE(shown->assistant(), nullptr);
}
