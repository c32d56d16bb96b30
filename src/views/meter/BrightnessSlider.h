#pragma once

#include <QString>
#include <QWidget>

class QSlider;

namespace viruro {

class AppSettings;

// The toolbar's screen-brightness control: a slider from 20 to 100 % between a small and
// a large sun, bound to the brightness setting both ways.
class BrightnessSlider final : public QWidget {
    Q_OBJECT

public:
    static constexpr int steps = 1000;

    explicit BrightnessSlider(AppSettings& settings, QWidget* parent = nullptr);

    // "60 percent": the brightness × 100, rounded half away from zero.
    static QString spokenValue(double brightness);

    QSlider& slider() const { return *slider_; }

private:
    void refresh();

    AppSettings& settings_;
    QSlider* slider_;
};

} // namespace viruro
