/*
 * Binds a horizontal slider, set between two sun symbols, to the app's screen-brightness setting
 * in both directions. Slider positions are brightness × steps. Moving the slider stores position /
 * steps in the settings. Every change to the setting calls refresh, which moves the slider without
 * echoing the change back and updates the spoken description.
 */
#include "views/meter/BrightnessSlider.h"

#include <cmath>

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include "common/NumberText.h"
#include "model/AppSettings.h"
#include "views/common/SymbolView.h"

namespace viruro {

namespace {

// Range bounds in brightness units; times steps (1000) they give slider positions 200 to 1000.
constexpr double lowest = 0.2;
constexpr double highest = 1.0;
constexpr int sunSize = 16;

} // namespace

BrightnessSlider::BrightnessSlider(AppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    // As wide as its parts: a toolbar must not spread them apart.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);
    setToolTip(QStringLiteral("Screen brightness (Ctrl+Shift+\u2191 / Ctrl+Shift+\u2193)"));

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setFixedWidth(110);
    // Fine enough to pass for continuous; the setting keeps the exact value.
    slider_->setRange(static_cast<int>(lowest * steps), static_cast<int>(highest * steps));
    slider_->setAccessibleName(QStringLiteral("Screen brightness"));
    row->addWidget(new SymbolView(Symbol::sunMin, ColorRole::secondary, sunSize, this));
    row->addWidget(slider_);
    row->addWidget(new SymbolView(Symbol::sunMax, ColorRole::secondary, sunSize, this));

    // For example, position 600 stores 0.6.
    connect(slider_, &QSlider::valueChanged, this,
        [this](int value) { settings_.setScreenBrightness(static_cast<double>(value) / steps); });
    connect(&settings_, &AppSettings::screenBrightnessChanged, this, &BrightnessSlider::refresh);
    // Brings the slider and description in line with the stored value before the first change
    // arrives.
    refresh();
}

QString BrightnessSlider::spokenValue(double brightness)
{
    // For example, 0.604 gives 60.4, which reads "60 percent". When no integer comes back, the
    // text reads "0 percent".
    const auto percent = NumberText::roundedInteger(brightness * 100);
    return QStringLiteral("%1 percent").arg(percent.value_or(0));
}

void BrightnessSlider::refresh()
{
    const double brightness = settings_.screenBrightness();
    // For example, 0.6 gives position 600. Without a rounded value the slider stays where it is,
    // but the description is still updated.
    const auto position = NumberText::roundedInteger(brightness * steps);
    if (position) {
        // Without the blocker, setValue would emit valueChanged and write the rounded position
        // back over the exact stored brightness.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(static_cast<int>(*position));
    }
    slider_->setAccessibleDescription(spokenValue(brightness));
}

} // namespace viruro
