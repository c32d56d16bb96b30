/*
 * Shows the current level as a large number whose colour follows its level range, with the unit,
 * the running peak and a description row (meter setting, status, calibration link) under it. The
 * meter's signals, the settings' threshold and mode signals and the owner's setters each call only
 * the refresh methods their change affects. Every path ends in refreshAccessibility, which reads
 * the texts and visibility the other refreshes have just set. A QVariantAnimation fades the number
 * between range colours and then hands it back to its colour role.
 */
#include "views/meter/LevelReadout.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QStringList>
#include <QVariantAnimation>

#include "model/AppSettings.h"
#include "views/meter/CaptionedValue.h"
#include "views/meter/LevelText.h"
#include "views/common/LinkButton.h"
#include "views/meter/ReadoutText.h"
#include "views/common/StatusLabel.h"
#include "views/common/raster/TextLine.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

// Builds the QString from the view's explicit length, so the text needs no terminating null.
QString readoutText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

LevelReadout::LevelReadout(MeterModel& liveMeter, AppSettings& settings, QWidget* parent)
    : QWidget(parent),
      meter_(liveMeter),
      settings_(settings),
      weighting_(readoutText(symbol(settings.weighting()))),
      response_(readoutText(symbol(settings.response()))),
      calibrated_(settings.isCalibrated())
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setAlignment(Qt::AlignCenter);

    number_ = new TextLine(this);
    number_->setObjectName(QStringLiteral("levelNumber"));
    number_->setMinimumScaleFactor(0.5);
    number_->setAccessibleName(QStringLiteral("Sound level"));
    unit_ = new TextLine(this);
    unit_->setObjectName(QStringLiteral("unit"));
    unit_->setText(QStringLiteral("dB SPL"));
    unit_->setColor(ColorRole::secondary);
    peak_ = new CaptionedValue(QString(), 0, this);
    peak_->setObjectName(QStringLiteral("peak"));
    peak_->setAccessibleName(QStringLiteral("Peak level"));

    description_ = new QWidget(this);
    descriptionRow_ = new QHBoxLayout(description_);
    descriptionRow_->setContentsMargins(0, 0, 0, 0);
    setting_ = new TextLine(description_);
    setting_->setObjectName(QStringLiteral("meterSetting"));
    setting_->setColor(ColorRole::secondary);
    status_ = new StatusLabel(description_);
    status_->setObjectName(QStringLiteral("meterStatus"));
    calibrationLink_ = new LinkButton(ColorRole::orange, description_);
    calibrationLink_->setObjectName(QStringLiteral("calibrationLink"));
    calibrationLink_->setAccessibleName(ReadoutText::calibrationLinkSpoken);
    calibrationLink_->setToolTip(ReadoutText::calibrationLinkToolTip);
    descriptionRow_->addWidget(setting_, 0, Qt::AlignVCenter);
    descriptionRow_->addWidget(status_, 0, Qt::AlignVCenter);
    descriptionRow_->addWidget(calibrationLink_, 0, Qt::AlignVCenter);

    column_->addWidget(number_, 0, Qt::AlignHCenter);
    column_->addWidget(unit_, 0, Qt::AlignHCenter);
    column_->addWidget(peak_, 0, Qt::AlignHCenter);
    // A placeholder spacer at index 3, which applySizes finds with itemAt(3): inserting or
    // reordering items above the description moves it, and that extra space is then silently
    // skipped.
    column_->addSpacing(0);
    column_->addWidget(description_, 0, Qt::AlignHCenter);

    // While fading, the number gets explicit colours; when the fade finishes it goes back to the
    // role and opacity last stored by showNumberColor.
    colorAnimation_ = new QVariantAnimation(this);
    colorAnimation_->setDuration(400);
    colorAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(colorAnimation_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { number_->setExplicitColor(value.value<QColor>()); });
    connect(colorAnimation_, &QVariantAnimation::finished, this,
        [this] { number_->setColor(targetRole_, targetOpacity_); });

    connect(calibrationLink_, &LinkButton::clicked, this, &LevelReadout::calibrationLinkActivated);

    // Level and signal changes alter the number, the status and the spoken text; clipping alters
    // only the status; statistics alter only the peak. Accessibility comes last in each because it
    // reads the other parts' texts.
    meter_.watch(&MeterModel::levelChanged, this, [this] {
        refreshLevel();
        refreshDescription();
        refreshAccessibility();
    });
    meter_.watch(&MeterModel::hasSignalChanged, this, [this] {
        refreshLevel();
        refreshDescription();
        refreshAccessibility();
    });
    meter_.watch(&MeterModel::isClippingChanged, this, [this] {
        refreshDescription();
        refreshAccessibility();
    });
    meter_.watch(&MeterModel::statisticsChanged, this, [this] {
        refreshPeak();
        refreshAccessibility();
    });
    // Thresholds move the level ranges, and unhinged mode changes the wording, so every part is
    // rebuilt.
    for (auto signal : {&AppSettings::unhingedModeChanged, &AppSettings::elevatedThresholdChanged,
             &AppSettings::highThresholdChanged})
        connect(&settings_, signal, this, &LevelReadout::refreshAll);

    // Fonts are set before the first texts so the initial layout uses the final sizes.
    applySizes();
    refreshAll();
}

LevelReadout::~LevelReadout() = default;

void LevelReadout::setReplay(std::optional<ReplayContext> replay)
{
    meter_.setReplay(std::move(replay));
    // With no remembered range, the first level after switching sources takes its colour at once
    // instead of fading from the other source's range.
    colorRange_.reset();
    refreshAll();
}

void LevelReadout::setNumberSize(double size)
{
    if (size == numberSize_)
        return;
    numberSize_ = size;
    applySizes();
}

int LevelReadout::widestWidth() const
{
    // No digit is wider than an eight.
    const double number = QFontMetricsF(number_->font()).horizontalAdvance(LevelText::oneDecimal(888.8, locale()));
    // "888.8" is formatted in the widget's locale, so a comma decimal separator is measured too.
    // The width is rounded up, plus one pixel, and never smaller than the size hint.
    return std::max(sizeHint().width(), static_cast<int>(std::ceil(number)) + 1);
}

void LevelReadout::setMeterSetting(const QString& weighting, const QString& response)
{
    if (weighting == weighting_ && response == response_)
        return;
    weighting_ = weighting;
    response_ = response;
    refreshDescription();
    refreshAccessibility();
}

void LevelReadout::setCalibrated(bool calibrated)
{
    if (calibrated == calibrated_)
        return;
    calibrated_ = calibrated;
    refreshDescription();
    refreshAccessibility();
}

void LevelReadout::applySizes()
{
    // At the default 132 pt: unit 26.4, peak 22.44, description 18.48, spacing 7. At 50 pt the
    // minimums take over: 13, 12 and 11.
    const double n = numberSize_;
    const double unitSize = std::max(n * 0.2, 13.0);
    const double peakSize = std::max(n * 0.17, 12.0);
    const double descriptionSize = std::max(n * 0.14, 11.0);

    column_->setSpacing(static_cast<int>(n * 0.06));
    // The extra space above the description line.
    if (auto* spacer = column_->itemAt(3)->spacerItem())
        spacer->changeSize(0, static_cast<int>(n * 0.06), QSizePolicy::Minimum, QSizePolicy::Fixed);

    number_->setFont(Typography::font(n, QFont::Light));
    unit_->setFont(Typography::font(unitSize, QFont::Medium));
    peak_->setFont(Typography::font(peakSize, QFont::Medium));
    peak_->setSpacing(peakSize * 0.4);
    peak_->setCaptionTracking(peakSize * 0.08);

    const QFont descriptionFont = Typography::font(descriptionSize, QFont::Medium);
    description_->setFont(descriptionFont);
    QFont settingFont = descriptionFont;
    settingFont.setLetterSpacing(QFont::AbsoluteSpacing, descriptionSize * 0.08);
    setting_->setFont(settingFont);
    descriptionRow_->setSpacing(static_cast<int>(descriptionSize * 0.5));
    // Without invalidating, the layout would keep the sizes it measured with the old fonts.
    column_->invalidate();
}

void LevelReadout::refreshLevel()
{
    const MeterModel& meter = *meter_;
    const bool shows = ReadoutText::showsLevel(meter.hasSignal(), meter.level());
    // Without a level, the range is taken for 0 dB. It only matters for the spoken text and for
    // when a later range change will fade.
    const LevelRange range = settings_.levelRange(meter.level().value_or(0));
    number_->setText(ReadoutText::levelNumber(meter.hasSignal(), meter.level(), locale()));
    number_->setAccessibleDescription(ReadoutText::spokenLevel(meter.hasSignal(), meter.level(), range, locale()));

    const ColorRole role = shows ? numberColor(range) : ColorRole::secondary;
    const double opacity = shows ? 1.0 : 0.5;
    // A fade runs only when a previous range is known, the range really changed and the widget is
    // on screen. The first call, and the first after setReplay, set the colour directly.
    const bool animated = colorRange_ && *colorRange_ != range && isVisible();
    colorRange_ = range;
    showNumberColor(DisplayColors::color(role, palette(), opacity), role, opacity, animated);
}

void LevelReadout::showNumberColor(const QColor& color, ColorRole role, double opacity, bool animated)
{
    // Stored before any branch, so the finished handler always lands on the newest target, even
    // when a fade is redirected.
    targetRole_ = role;
    targetOpacity_ = opacity;
    if (animated) {
        colorAnimation_->stop();
        // Starting from the number's current colour lets an interrupted fade continue from where
        // it stood rather than jumping.
        colorAnimation_->setStartValue(number_->color());
        colorAnimation_->setEndValue(color);
        colorAnimation_->start();
    } else if (colorAnimation_->state() == QAbstractAnimation::Running) {
        // A new level within the same range moves the running fade's destination.
        colorAnimation_->setEndValue(color);
    } else {
        number_->setColor(role, opacity);
    }
}

void LevelReadout::refreshPeak()
{
    const std::optional<double> peak = meter_->statistics().peak();
    peak_->setCaption(ReadoutText::peakCaption(settings_.unhingedMode()));
    // The peak is coloured by its own range. Without a peak it shows the em dash in the secondary
    // colour.
    peak_->setValue(LevelText::decibels(peak, locale()),
        peak ? numberColor(settings_.levelRange(*peak)) : ColorRole::secondary);
    peak_->setAccessibleDescription(LevelText::spokenDecibels(peak, locale()));
}

void LevelReadout::refreshDescription()
{
    const MeterModel& meter = *meter_;
    const auto& replay = meter_.replay();
    // During a replay the row shows the setting stored with the recording, not the one set on the
    // owner.
    setting_->setText(replay ? ReadoutText::recordedMeterSetting(replay->meterSetting)
                             : ReadoutText::meterSetting(weighting_, response_));

    const auto status = ReadoutText::meterStatus(meter.hasSignal(), meter.isClipping(), meter.level(),
        settings_.levelRange(meter.level().value_or(0)), settings_.unhingedMode());
    // Without a status, the label keeps its old text but is hidden, and refreshAccessibility then
    // leaves it out.
    if (status)
        status_->set(status->text, status->dot, status->spokenText);
    status_->setVisible(status.has_value());

    calibrationLink_->setText(ReadoutText::calibrationLink(settings_.unhingedMode()));
    // The link only appears for a live, uncalibrated meter.
    calibrationLink_->setVisible(!calibrated_ && !replay);
}

void LevelReadout::refreshAccessibility()
{
    // The readout is read as one element: each part's label and value in order.
    QStringList parts{number_->accessibleName(), number_->accessibleDescription(), unit_->text(),
        peak_->accessibleName(), peak_->accessibleDescription(), setting_->text()};
    // isHidden reflects the setVisible calls in refreshDescription even while the readout itself
    // is off screen, where isVisible would be false for every part.
    if (!status_->isHidden())
        parts << status_->accessibleName();
    if (!calibrationLink_->isHidden())
        parts << calibrationLink_->accessibleName();
    setAccessibleName(QStringLiteral("Sound level"));
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

void LevelReadout::refreshAll()
{
    // The description must come before accessibility, which reads the status and link visibility
    // it sets.
    refreshLevel();
    refreshPeak();
    refreshDescription();
    refreshAccessibility();
}

void LevelReadout::changeEvent(QEvent* event)
{
    // A locale change alters the number formatting, and a palette change the resolved colours, so
    // all texts and colours are rebuilt before the base handler runs.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange)
        refreshAll();
    QWidget::changeEvent(event);
}

} // namespace viruro
