/*
 * Tests the meter and display settings panes, the display pane's static text and range helpers,
 * and the segmented picker. Each fixture test builds a pane over the fixture's settings and finds
 * controls by object name with child. It then acts on them and checks the values through the
 * object open() returns. It also calls the settings setters to check that the controls follow
 * without the pane being rebuilt. Footer checks walk up to the enclosing SettingsSection, so they
 * see whatever text the section shows for the current choice.
 */
#include <cmath>
#include <limits>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "views/settings/DisplaySettings.h"
#include "views/settings/MeterSettings.h"
#include "views/common/RoleLabel.h"
#include "views/settings/SegmentedPicker.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/ValueStepper.h"

using namespace viruro;
using namespace viruro::test;

namespace {

using Panes = SettingsFixture;

// Returns the footer of the nearest SettingsSection ancestor, searching outward from the control's
// parent. It returns an empty QString when no ancestor is a section, so a control outside every
// section never matches a non-empty footer.
QString paneFooterOf(QWidget& control)
{
    for (QWidget* parent = control.parentWidget(); parent; parent = parent->parentWidget())
        if (auto* section = qobject_cast<SettingsSection*>(parent))
            return section->footer();
    return {};
}

} // namespace

TEST_F(Panes, MeterPaneWritesAndFollowsWeightingResponseAndFeedback)
{
    MeterSettings pane(*settings);
    auto& weighting = child<SegmentedPicker>(pane, "weighting");
    auto& response = child<SegmentedPicker>(pane, "response");
    auto& feedback = child<QCheckBox>(pane, "feedbackWarning");

    // Segments are looked up by the setting's enum value cast to int, so segment(value) is the
    // button that stands for that value.
    EXPECT_EQ(weighting.segment(static_cast<int>(FrequencyWeighting::a))->text(), "A");
    EXPECT_EQ(weighting.segment(static_cast<int>(FrequencyWeighting::z))->text(), "Z");
    EXPECT_EQ(response.segment(static_cast<int>(TimeWeighting::slow))->text(), "Slow");
    // The footer describes the selected weighting. With the default A selected it shows the A
    // text, and it changes after the C click below.
    EXPECT_EQ(paneFooterOf(weighting), "Approximates human hearing at moderate levels. Standard for noise exposure.");
    EXPECT_EQ(paneFooterOf(response), "Fast follows changes within an eighth of a second.");
    EXPECT_EQ(paneFooterOf(feedback), MeterSettings::feedbackFooter);
    EXPECT_TRUE(feedback.isChecked());

    weighting.segment(static_cast<int>(FrequencyWeighting::c))->click();
    response.segment(static_cast<int>(TimeWeighting::slow))->click();
    feedback.click();
    EXPECT_EQ(paneFooterOf(weighting), "Flatter response that includes low frequencies. Useful for loud music and peaks.");
    EXPECT_EQ(paneFooterOf(response), "Slow averages over one second for a steadier reading.");
    // The settings are read back through a separate object, so the clicks must have been written
    // and not only held by the pane's controls.
    const auto reopened = open();
    EXPECT_EQ(reopened->weighting(), FrequencyWeighting::c);
    EXPECT_EQ(reopened->response(), TimeWeighting::slow);
    EXPECT_FALSE(reopened->feedbackWarningEnabled());

    // This is the reverse direction. Changing the settings directly must move the existing pane's
    // picker, footer and checkbox.
    settings->setWeighting(FrequencyWeighting::z);
    settings->setResponse(TimeWeighting::fast);
    settings->setFeedbackWarningEnabled(true);
    EXPECT_EQ(weighting.selectedValue(), static_cast<int>(FrequencyWeighting::z));
    EXPECT_EQ(paneFooterOf(weighting), "No weighting. The unaltered acoustic level.");
    EXPECT_EQ(response.selectedValue(), static_cast<int>(TimeWeighting::fast));
    EXPECT_TRUE(feedback.isChecked());
}

TEST_F(Panes, MeterPaneShowsTheDefaultForAnUnknownStoredWeighting)
{
    // The text "Q" names no weighting, so the pane falls back to A and still builds.
    store(QStringLiteral("weighting"), SettingsValue::text(QStringLiteral("Q")));
    MeterSettings pane(*settings);
    EXPECT_EQ(child<SegmentedPicker>(pane, "weighting").selectedValue(), static_cast<int>(FrequencyWeighting::a));
}

TEST(DisplayTexts, ThresholdRangesAreNeverEmpty)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double elevated, high;
        ClosedRange<double> elevatedRange, highRange;
    };
    // Each row gives elevated, high, then both expected ranges. The elevated range stops one below
    // high, and the high range starts one above elevated. Row 1 (85, 95) gives 40..94 and 86..140.
    // When a bound would pass the fixed 40..140 limits, the range collapses to one point: high 30
    // gives 40..40, and elevated 150 gives 140..140. NaN collapses both ranges.
    const Case cases[] = {
        {85, 95, {40, 94}, {86, 140}},
        {94, 95, {40, 94}, {95, 140}},
        {85, 30, {40, 40}, {86, 140}},   // high below 41
        {150, 95, {40, 94}, {140, 140}}, // elevated above 139
        {nan, nan, {40, 40}, {140, 140}},
    };
    for (const Case& c : cases) {
        // The streamed values name the failing case in the message.
        EXPECT_EQ(DisplaySettings::elevatedRange(c.elevated, c.high), c.elevatedRange) << c.elevated << " " << c.high;
        EXPECT_EQ(DisplaySettings::highRange(c.elevated, c.high), c.highRange) << c.elevated << " " << c.high;
    }
}

TEST(DisplayTexts, ThresholdAndBrightnessTexts)
{
    // A fixed English locale makes the number formatting predictable. The C locale is restored at
    // the end so that later tests are not affected.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Thresholds are cut toward zero (85.7 gives 85 and -3.9 gives -3), while brightness is
    // rounded (0.625 gives 63%). A non-finite value shows a dash.
    EXPECT_EQ(DisplaySettings::thresholdText(85.7), "85 dB");
    EXPECT_EQ(DisplaySettings::thresholdText(-3.9), "-3 dB");
    EXPECT_EQ(DisplaySettings::thresholdText(std::numeric_limits<double>::infinity()), "\u2014 dB");
    EXPECT_EQ(DisplaySettings::spokenThreshold(95), "95 decibels");
    EXPECT_EQ(DisplaySettings::brightnessText(0.2), "20%");
    EXPECT_EQ(DisplaySettings::brightnessText(1.0), "100%");
    EXPECT_EQ(DisplaySettings::brightnessText(0.625), "63%");
    EXPECT_EQ(DisplaySettings::brightnessText(std::numeric_limits<double>::quiet_NaN()), "\u2014%");
    QLocale::setDefault(QLocale::c());
}

TEST_F(Panes, ThresholdSteppersKeepTheirOrder)
{
    DisplaySettings pane(*settings);
    auto& elevated = child<ValueStepper>(pane, "elevatedThreshold");
    auto& high = child<ValueStepper>(pane, "highThreshold");
    EXPECT_EQ(elevated.text(), "85 dB");
    EXPECT_EQ(high.text(), "95 dB");
    EXPECT_EQ(elevated.accessibleDescription(), "85 decibels");

    // Twenty steps up from 85 stop at 94, one below high's 95, because the elevated stepper's
    // range ends there. This is why high's range now starts at 95 and a step down leaves it at 95.
    for (int i = 0; i < 20; ++i)
        elevated.stepBy(1);
    EXPECT_EQ(settings->elevatedThreshold(), 94);
    EXPECT_EQ(high.range(), (ClosedRange<double>{95, 140}));
    high.stepBy(-1);
    EXPECT_EQ(settings->highThreshold(), 95);
    EXPECT_EQ(open()->elevatedThreshold(), 94);

    // A fraction is shown cut off and steps from where it is.
    settings->setElevatedThreshold(85.7);
    EXPECT_EQ(elevated.text(), "85 dB");
    elevated.stepBy(1);
    // Stepping keeps the fraction: 85.7 plus one is 86.7, even though the text shows 85.
    EXPECT_DOUBLE_EQ(settings->elevatedThreshold(), 86.7);

    // A value that is not a number does not stop the pane and steps into the range.
    settings->setHighThreshold(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(high.text(), "\u2014 dB");
    high.stepBy(1);
    // From NaN a step lands on the range's lower bound, which is elevated 86.7 plus one.
    EXPECT_DOUBLE_EQ(settings->highThreshold(), 87.7); // the lower bound, one above 86.7
}

TEST_F(Panes, DisplayPaneBindsPickersToggleAndBrightness)
{
    // The stored 45 seconds matches none of the three choices (30, 60 or 120), so the combo box
    // shows no selection. The setting stays 45 until a choice is made.
    store(QStringLiteral("graphDuration"), SettingsValue::real(45));
    DisplaySettings pane(*settings);
    auto& appearance = child<QComboBox>(pane, "appearance");
    auto& duration = child<QComboBox>(pane, "graphDuration");
    EXPECT_EQ(items(appearance), (QStringList{"Automatic", "Light", "Dark"}));
    EXPECT_EQ(items(duration), (QStringList{"30 seconds", "1 minute", "2 minutes"}));
    EXPECT_EQ(duration.currentIndex(), -1);
    EXPECT_EQ(settings->graphDuration(), 45);
    // Index 2 is "2 minutes", stored as 120 seconds, and appearance index 2 is Dark.
    choose(duration, 2);
    choose(appearance, 2);
    child<QCheckBox>(pane, "unhinged").click();
    child<QCheckBox>(pane, "showsGraph").click();

    auto& brightness = child<QSlider>(pane, "brightness");
    // The slider works in thousandths: 625 is brightness 0.625, shown as 63%. Setting 0.2 moves
    // the slider to 200.
    brightness.setValue(625);
    EXPECT_EQ(child<QLabel>(pane, "brightnessValue").text(), "63%");
    EXPECT_EQ(brightness.accessibleName(), "Screen brightness");

    const auto reopened = open();
    EXPECT_EQ(reopened->graphDuration(), 120);
    EXPECT_EQ(reopened->appearance(), AppearanceMode::dark);
    EXPECT_TRUE(reopened->unhingedMode());
    EXPECT_FALSE(reopened->showModeShowsGraph());
    EXPECT_EQ(reopened->screenBrightness(), 0.625);

    settings->setScreenBrightness(0.2);
    EXPECT_EQ(brightness.value(), 200);
    EXPECT_EQ(child<QLabel>(pane, "brightnessValue").text(), "20%");
    settings->setAppearance(AppearanceMode::light);
    EXPECT_EQ(appearance.currentText(), "Light");
}

TEST_F(Panes, SpectrogramStyleDisablesTheResolutionAndKeepsIt)
{
    // The resolution is set before the pane exists, so the combo box must pick it up when it is
    // built.
    settings->setSpectrumResolution(SpectrumResolution::twelfth);
    DisplaySettings pane(*settings);
    auto& style = child<QComboBox>(pane, "spectrumStyle");
    auto& resolution = child<QComboBox>(pane, "resolution");
    EXPECT_EQ(items(resolution), (QStringList{"1/3 Octave", "1/6 Octave", "1/12 Octave", "1/24 Octave"}));
    EXPECT_EQ(resolution.currentText(), "1/12 Octave");
    EXPECT_TRUE(resolution.isEnabled());

    // Index 2 is the spectrogram style. It disables the resolution box without changing its
    // choice, so switching back restores the same resolution.
    choose(style, 2);
    EXPECT_EQ(settings->spectrumStyle(), SpectrumStyle::spectrogram);
    EXPECT_FALSE(resolution.isEnabled());
    EXPECT_EQ(resolution.currentText(), "1/12 Octave");
    EXPECT_EQ(paneFooterOf(resolution), DisplaySettings::spectrumFooter(SpectrumStyle::spectrogram));
    EXPECT_TRUE(paneFooterOf(resolution).startsWith("The spectrogram always uses"));

    // Index 1 is a style that uses the resolution again, so the box is re-enabled and the footer
    // changes back.
    choose(style, 1);
    EXPECT_TRUE(resolution.isEnabled());
    EXPECT_TRUE(paneFooterOf(resolution).startsWith("Finer bands help"));
    choose(resolution, 3);
    EXPECT_EQ(open()->spectrumResolution(), SpectrumResolution::twentyFourth);
}

// The chosen segment stands out in the accent colour in either appearance.
TEST(SegmentedPickerTest, TheChosenSegmentTakesTheAccentColourAndFollowsThePalette)
{
    SegmentedPicker picker;
    picker.addSegment("A", 0);
    picker.addSegment("C", 1);
    picker.setSelectedValue(0);
    // Reads the colour that a segment's own palette gives for a role, which is what the segment is
    // drawn with.
    auto shows = [&picker](int value, QPalette::ColorRole role) { return picker.segment(value)->palette().color(role); };
    EXPECT_EQ(shows(0, QPalette::Button), picker.palette().color(QPalette::Highlight));
    EXPECT_EQ(shows(0, QPalette::ButtonText), picker.palette().color(QPalette::HighlightedText));
    EXPECT_EQ(shows(1, QPalette::Button), picker.palette().color(QPalette::Button));

    // After the selection moves to segment 1, a new palette on the picker must reach every
    // segment. The selected segment takes the new Highlight colour and the others take the new
    // Button colour.
    picker.segment(1)->click();
    QPalette dark = picker.palette();
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    picker.setPalette(dark);
    EXPECT_EQ(shows(1, QPalette::Button), QColor(0x0a, 0x84, 0xff));
    EXPECT_EQ(shows(0, QPalette::Button), QColor(0x3a, 0x3a, 0x3c));

    // Clearing the selection returns every segment, including the previously selected one, to the
    // Button colour.
    picker.setSelectedValue(std::nullopt);
    EXPECT_EQ(shows(1, QPalette::Button), QColor(0x3a, 0x3a, 0x3c));
}
