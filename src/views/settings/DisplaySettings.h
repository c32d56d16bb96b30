#pragma once

#include <array>
#include <utility>

#include <QString>

#include "model/SpectrumStyle.h"
#include "views/common/chart/ClosedRange.h"
#include "views/settings/SettingsForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace viruro {

class AppSettings;
class SettingsSection;
class ValueStepper;

// The Display tab: appearance, graph duration, the two colour thresholds, what the main
// screen shows and how bright it is, unhinged wording, and the spectrum's style and
// resolution.
class DisplaySettings final : public SettingsForm {
    Q_OBJECT

public:
    explicit DisplaySettings(AppSettings& settings, QWidget* parent = nullptr);

    // The graph durations offered, in seconds, with their titles.
    static const std::array<std::pair<double, const char*>, 3> graphDurations;

    // The steppers keep the elevated threshold at least 1 dB under the high one; the bound
    // that follows the other threshold stops at 40 or 140 dB, so a range is never empty.
    static ClosedRange<double> elevatedRange(double elevated, double high);
    static ClosedRange<double> highRange(double elevated, double high);
    // "85 dB" from the whole-number part; a dash for a value that is not a number.
    static QString thresholdText(double threshold);
    static QString spokenThreshold(double threshold);
    // "63%" from the brightness rounded to a whole percentage.
    static QString brightnessText(double brightness);
    static QString spectrumFooter(SpectrumStyle style);

    static constexpr int sliderSteps = 1000;

private:
    void refresh();

    AppSettings& settings_;
    QComboBox* appearance_;
    QComboBox* graphDuration_;
    ValueStepper* elevated_;
    ValueStepper* high_;
    QCheckBox* showsGraph_;
    QSlider* brightness_;
    QLabel* brightnessValue_;
    QCheckBox* unhinged_;
    QComboBox* spectrumStyle_;
    QComboBox* resolution_;
    SettingsSection* spectrumSection_;
};

} // namespace viruro
