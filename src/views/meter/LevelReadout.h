#pragma once

#include <optional>

#include <QColor>
#include <QWidget>

#include "measurement/LevelRange.h"
#include "views/common/DisplayColors.h"
#include "views/meter/DisplayedMeter.h"

class QBoxLayout;
class QVariantAnimation;

namespace viruro {

class AppSettings;
class CaptionedValue;
class LinkButton;
class StatusLabel;
class TextLine;

// The block of large numbers: the current level, its unit, the peak of the running
// statistics, and a line with the meter setting, the meter's state and, while the
// microphone is not calibrated, a link to the settings. Ranges and unhinged wording follow
// the live settings also while a replay is shown.
class LevelReadout final : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultNumberSize = 132;

    // The meter setting and calibration state start from `settings`; the owner keeps them
    // current with setMeterSetting() and setCalibrated() (a crew secondary shows its
    // primary's).
    LevelReadout(MeterModel& liveMeter, AppSettings& settings, QWidget* parent = nullptr);
    ~LevelReadout() override;

    void setReplay(std::optional<ReplayContext> replay);

    double numberSize() const { return numberSize_; }
    // The point size of the big number; the other texts follow it with their minimums.
    void setNumberSize(double size);
    // The width it takes at its widest: a level of three digits.
    int widestWidth() const;

    // The weighting letter and the response word in capitals ("A", "FAST").
    void setMeterSetting(const QString& weighting, const QString& response);
    void setCalibrated(bool calibrated);

signals:
    // The calibration link was clicked: the settings window should open.
    void calibrationLinkActivated();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applySizes();
    void refreshLevel();
    void refreshPeak();
    void refreshDescription();
    void refreshAccessibility();
    void refreshAll();
    void showNumberColor(const QColor& color, ColorRole role, double opacity, bool animated);

    DisplayedMeter meter_;
    AppSettings& settings_;
    double numberSize_ = defaultNumberSize;
    QString weighting_;
    QString response_;
    bool calibrated_ = false;

    QBoxLayout* column_;
    QBoxLayout* descriptionRow_;
    TextLine* number_;
    TextLine* unit_;
    CaptionedValue* peak_;
    QWidget* description_;
    TextLine* setting_;
    StatusLabel* status_;
    LinkButton* calibrationLink_;

    QVariantAnimation* colorAnimation_;
    ColorRole targetRole_ = ColorRole::secondary;
    double targetOpacity_ = 0.5;
    std::optional<LevelRange> colorRange_;
};

} // namespace viruro
