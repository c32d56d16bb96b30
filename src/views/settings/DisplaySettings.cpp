/*
 * Builds the Display settings pane and keeps it in step with AppSettings. User actions (a combo
 * choice, a click, a stepper step, a slider move) write straight to AppSettings. Each of the
 * pane's change signals runs refresh, which re-reads every value, re-selects the combo items and
 * resets the footers. refresh also re-bounds each threshold stepper against the other threshold.
 * The static helpers turn thresholds and brightness into shown and spoken text, and compute the
 * stepper ranges that keep the elevated threshold at least 1 dB under the high one.
 */
#include "views/settings/DisplaySettings.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include "common/NumberText.h"
#include "model/AppSettings.h"
#include "views/meter/LevelText.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/ValueStepper.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

// These are the fixed ends of the threshold steppers in dB, and of the brightness slider as a
// fraction of full brightness.
constexpr double lowestThreshold = 40;
constexpr double highestThreshold = 140;
constexpr double lowestBrightness = 0.2;
constexpr double highestBrightness = 1.0;

QComboBox* picker(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The option whose data equals `value`, or none.
void select(QComboBox* box, const QVariant& value)
{
    // findData returns -1 when no item matches, and setCurrentIndex(-1) clears the selection, so
    // an unknown value leaves the box blank.
    box->setCurrentIndex(box->findData(value));
}

} // namespace

// The seconds become item data that refresh compares with findData, so a stored duration must
// equal one of these exactly to be selected.
const std::array<std::pair<double, const char*>, 3> DisplaySettings::graphDurations{
    {{30.0, "30 seconds"}, {60.0, "1 minute"}, {120.0, "2 minutes"}}};

DisplaySettings::DisplaySettings(AppSettings& settings, QWidget* parent) : SettingsForm(parent), settings_(settings)
{
    SettingsSection* general = addSection();
    appearance_ = picker("appearance", this);
    // Each item stores the enum's int value, cast back in the activated handler and matched in
    // refresh.
    for (AppearanceMode mode : allAppearanceModes)
        appearance_->addItem(fromView(title(mode)), static_cast<int>(mode));
    general->addRow(QStringLiteral("Appearance"), appearance_);
    // activated fires only on a user's choice, not on setCurrentIndex, so refresh re-selecting an
    // item does not write it back.
    connect(appearance_, &QComboBox::activated, this, [this](int index) {
        settings_.setAppearance(static_cast<AppearanceMode>(appearance_->itemData(index).toInt()));
    });
    graphDuration_ = picker("graphDuration", this);
    for (const auto& [seconds, name] : graphDurations)
        graphDuration_->addItem(QString::fromLatin1(name), seconds);
    general->addRow(QStringLiteral("Graph Duration"), graphDuration_);
    connect(graphDuration_, &QComboBox::activated, this,
        [this](int index) { settings_.setGraphDuration(graphDuration_->itemData(index).toDouble()); });

    SettingsSection* thresholds = addSection(QStringLiteral("Colour Thresholds"));
    thresholds->setFooter(QStringLiteral("The level turns orange when elevated and red when high."));
    elevated_ = new ValueStepper(this);
    elevated_->setObjectName(QStringLiteral("elevatedThreshold"));
    elevated_->setAccessibleName(QStringLiteral("Elevated from"));
    thresholds->addRow(QStringLiteral("Elevated from"), elevated_);
    // Each stepper writes only its own threshold. The resulting change signal reruns refresh,
    // which recomputes both ranges, because each bound depends on the other threshold.
    connect(elevated_, &ValueStepper::stepped, &settings_, &AppSettings::setElevatedThreshold);
    high_ = new ValueStepper(this);
    high_->setObjectName(QStringLiteral("highThreshold"));
    high_->setAccessibleName(QStringLiteral("High from"));
    thresholds->addRow(QStringLiteral("High from"), high_);
    connect(high_, &ValueStepper::stepped, &settings_, &AppSettings::setHighThreshold);

    SettingsSection* mainScreen = addSection(QStringLiteral("Main Screen"));
    showsGraph_ = new QCheckBox(QStringLiteral("Show level graph and spectrum"), this);
    showsGraph_->setObjectName(QStringLiteral("showsGraph"));
    mainScreen->addRow(showsGraph_);
    connect(showsGraph_, &QCheckBox::clicked, &settings_, &AppSettings::setShowModeShowsGraph);
    auto* brightnessRow = new QWidget(this);
    auto* brightnessLayout = new QHBoxLayout(brightnessRow);
    brightnessLayout->setContentsMargins(0, 0, 0, 0);
    brightness_ = new QSlider(Qt::Horizontal, brightnessRow);
    brightness_->setObjectName(QStringLiteral("brightness"));
    brightness_->setAccessibleName(QStringLiteral("Screen brightness"));
    // Slider positions are thousandths of full brightness: the range 200..1000 stands for
    // 0.2..1.0, and a position of 634 writes 0.634.
    brightness_->setRange(static_cast<int>(lowestBrightness * sliderSteps), sliderSteps);
    brightnessValue_ = new QLabel(brightnessRow);
    brightnessValue_->setObjectName(QStringLiteral("brightnessValue"));
    brightnessValue_->setFixedWidth(40);
    brightnessValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    brightnessLayout->addWidget(brightness_, 1, Qt::AlignVCenter);
    brightnessLayout->addWidget(brightnessValue_, 0, Qt::AlignVCenter);
    mainScreen->addRow(QStringLiteral("Brightness"), brightnessRow);
    // Written continuously while dragged; the pane's own updates are silent.
    connect(brightness_, &QSlider::valueChanged, this,
        [this](int position) { settings_.setScreenBrightness(static_cast<double>(position) / sliderSteps); });

    SettingsSection* unhinged = addSection();
    unhinged->setFooter(QStringLiteral(
        "Swaps the status text for swearing. Contains strong language. The screen reader keeps the normal wording."));
    unhinged_ = new QCheckBox(QStringLiteral("Unhinged Mode"), this);
    unhinged_->setObjectName(QStringLiteral("unhinged"));
    unhinged->addRow(unhinged_);
    connect(unhinged_, &QCheckBox::clicked, &settings_, &AppSettings::setUnhingedMode);

    spectrumSection_ = addSection();
    spectrumStyle_ = picker("spectrumStyle", this);
    for (SpectrumStyle style : allSpectrumStyles)
        spectrumStyle_->addItem(fromView(title(style)), static_cast<int>(style));
    spectrumSection_->addRow(QStringLiteral("Spectrum Style"), spectrumStyle_);
    connect(spectrumStyle_, &QComboBox::activated, this, [this](int index) {
        settings_.setSpectrumStyle(static_cast<SpectrumStyle>(spectrumStyle_->itemData(index).toInt()));
    });
    resolution_ = picker("resolution", this);
    for (SpectrumResolution resolution : allSpectrumResolutions)
        resolution_->addItem(QString::fromStdString(title(resolution)), rawValue(resolution));
    spectrumSection_->addRow(QStringLiteral("Resolution"), resolution_);
    connect(resolution_, &QComboBox::activated, this, [this](int index) {
        if (auto resolution = spectrumResolutionFromRawValue(resolution_->itemData(index).toInt()))
            settings_.setSpectrumResolution(*resolution);
    });

    // Each of the nine change signals runs the full refresh, which re-reads every value shown in
    // the pane.
    for (auto changed : {&AppSettings::appearanceChanged, &AppSettings::graphDurationChanged,
             &AppSettings::elevatedThresholdChanged, &AppSettings::highThresholdChanged,
             &AppSettings::showModeShowsGraphChanged, &AppSettings::screenBrightnessChanged,
             &AppSettings::unhingedModeChanged, &AppSettings::spectrumStyleChanged,
             &AppSettings::spectrumResolutionChanged})
        connect(&settings_, changed, this, &DisplaySettings::refresh);
    // The first refresh fills every control before the pane is shown.
    refresh();
}

// With high 85 the range is 40..84; with high 40 it is 40..40 rather than an empty 40..39.
ClosedRange<double> DisplaySettings::elevatedRange(double, double high)
{
    // Written so that a high threshold that is not a number leaves the bound at 40.
    return {lowestThreshold, std::max(lowestThreshold, high - 1)};
}

ClosedRange<double> DisplaySettings::highRange(double elevated, double)
{
    // With elevated 85 the range is 86..140; with elevated 140 it is 140..140. std::min returns
    // 140 for a NaN elevated threshold, so the range becomes 140..140.
    return {std::min(highestThreshold, elevated + 1), highestThreshold};
}

QString DisplaySettings::thresholdText(double threshold)
{
    // When truncatedInteger gives no value, LevelText::missing is shown instead; 85.9 gives "85
    // dB".
    const auto whole = NumberText::truncatedInteger(threshold);
    return (whole ? QLocale().toString(static_cast<qlonglong>(*whole)) : LevelText::missing) + QStringLiteral(" dB");
}

QString DisplaySettings::spokenThreshold(double threshold)
{
    const auto whole = NumberText::truncatedInteger(threshold);
    // This is the spoken form of the same truncation, used as the stepper's accessible
    // description, and a missing value reads "None".
    return whole ? QLocale().toString(static_cast<qlonglong>(*whole)) + QStringLiteral(" decibels")
                 : QStringLiteral("None");
}

QString DisplaySettings::brightnessText(double brightness)
{
    // A brightness of 0.634 becomes 63.4, which rounds to "63%"; a value that cannot be rounded
    // shows LevelText::missing.
    const auto percent = NumberText::roundedInteger(brightness * 100);
    return (percent ? QLocale().toString(static_cast<qlonglong>(*percent)) : LevelText::missing) + QStringLiteral("%");
}

QString DisplaySettings::spectrumFooter(SpectrumStyle style)
{
    // The spectrogram gets its own footer, and refresh also disables the resolution picker for it.
    if (style == SpectrumStyle::spectrogram)
        return QStringLiteral("The spectrogram always uses 1/24-octave bands and spans the graph duration.");
    return QStringLiteral("Finer bands help pin down a frequency for EQ. Below about 400 Hz they're measured over "
                          "1.4 seconds, so bass detail responds more slowly.");
}

void DisplaySettings::refresh()
{
    select(appearance_, static_cast<int>(settings_.appearance()));
    select(graphDuration_, settings_.graphDuration());

    // Both thresholds are read before either range is set, because each stepper's range comes from
    // the other's value.
    const double elevated = settings_.elevatedThreshold();
    const double high = settings_.highThreshold();
    elevated_->setRange(elevatedRange(elevated, high));
    elevated_->setValue(elevated, thresholdText(elevated));
    elevated_->setAccessibleDescription(spokenThreshold(elevated));
    high_->setRange(highRange(elevated, high));
    high_->setValue(high, thresholdText(high));
    high_->setAccessibleDescription(spokenThreshold(high));

    showsGraph_->setChecked(settings_.showModeShowsGraph());
    const double brightness = settings_.screenBrightness();
    // While the user drags, refresh, which is run by the slider's own writes, leaves the handle
    // alone so it does not jump under the pointer.
    if (!brightness_->isSliderDown()) {
        // The blocker stops valueChanged for this setValue, so showing the stored value does not
        // write it back.
        const QSignalBlocker quiet(brightness_);
        // The value is clamped to 0.2..1.0 before scaling; a value that roundedInteger cannot
        // convert falls back to position 1000, full brightness.
        brightness_->setValue(
            NumberText::roundedInteger(std::clamp(brightness, lowestBrightness, highestBrightness) * sliderSteps)
                .value_or(sliderSteps));
    }
    // The label and the description use the unclamped setting, so they can show a percentage
    // outside the slider's 20..100.
    brightnessValue_->setText(brightnessText(brightness));
    brightness_->setAccessibleDescription(brightnessText(brightness));

    unhinged_->setChecked(settings_.unhingedMode());
    const SpectrumStyle style = settings_.spectrumStyle();
    select(spectrumStyle_, static_cast<int>(style));
    select(resolution_, rawValue(settings_.spectrumResolution()));
    // For the spectrogram the resolution picker is disabled rather than hidden, and the stored
    // resolution stays selected.
    resolution_->setEnabled(style != SpectrumStyle::spectrogram);
    spectrumSection_->setFooter(spectrumFooter(style));
}

} // namespace viruro
