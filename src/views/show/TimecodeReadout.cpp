/*
 * Shows the timecode of the QLab client's timecode cue. refresh runs at construction, on every
 * timecodeCueChanged and on a new fallback rate. It copies the cue, shows or hides the column,
 * sets the details line and the value's colour, and restarts the ticker at tickInterval. Each time
 * the timer fires, tick recomputes the value from the held cue and the clock. The static details,
 * value and tickInterval hold the logic and take the fallback rate as an argument. applySizes
 * rescales the fonts and gaps from scale_, and both size hints fall to zero without a cue.
 */
#include "views/show/TimecodeReadout.h"

#include <cmath>

#include <QBoxLayout>
#include <QSpacerItem>

#include "views/common/raster/TextLine.h"
#include "views/common/Typography.h"
#include "views/common/WindowScale.h"

namespace viruro {

TimecodeReadout::TimecodeReadout(QLabClient& qlab, const Clock& clock, QWidget* parent)
    : QWidget(parent), qlab_(qlab), clock_(clock)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(this);
    column_->setAccessibleName(QStringLiteral("Timecode"));
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    caption_ = new TextLine(column_);
    caption_->setText(QStringLiteral("TIMECODE"));
    caption_->setColor(ColorRole::tertiary);
    value_ = new TextLine(column_);
    value_->setMinimumScaleFactor(0.5);
    value_->setAccessibleName(QStringLiteral("Timecode"));
    details_ = new TextLine(column_);
    details_->setColor(ColorRole::secondary);
    layout->addWidget(caption_);
    // The caption gap is its own spacer so applySizes can size it apart from the layout's common
    // spacing.
    captionGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(captionGap_);
    layout->addWidget(value_);
    layout->addWidget(details_);
    outer->addWidget(column_);
    outer->addStretch(1);

    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &TimecodeReadout::tick);
    connect(&qlab_, &QLabClient::timecodeCueChanged, this, &TimecodeReadout::refresh);
    applySizes();
    refresh();
}

void TimecodeReadout::setScale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    applySizes();
}

void TimecodeReadout::setFallbackRate(TimecodeRate rate)
{
    if (rate == fallbackRate_)
        return;
    fallbackRate_ = rate;
    refresh();
}

QString TimecodeReadout::details(const QLabCue& cue, TimecodeRate fallbackRate)
{
    QStringList parts;
    // A rate reported by the cue wins; otherwise the fallback rate is named and marked
    // "(assumed)".
    if (const auto reported = cue.reportedTimecodeRate())
        parts << QString::fromUtf8(title(*reported));
    else
        parts << QString::fromUtf8(title(fallbackRate)) + QStringLiteral(" (assumed)");
    if (const auto settings = cue.timecodeSettings(fallbackRate)) {
        // An output type is added only when the cue has timecode settings and those settings name
        // an output.
        if (const auto output = settings->outputTitle())
            parts << QString::fromUtf8(*output);
    }
    if (cue.isPaused)
        parts << QStringLiteral("Paused");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString TimecodeReadout::value(const QLabCue& cue, TimecodeRate fallbackRate, Date at)
{
    const auto timecode = cue.currentTimecode(at, fallbackRate);
    // When the cue gives no timecode at `at`, the placeholder is shown instead.
    return timecode ? QString::fromStdString(timecode->formatted()) : noValue;
}

std::optional<std::chrono::milliseconds> TimecodeReadout::tickInterval(const QLabCue& cue, TimecodeRate fallbackRate)
{
    const auto settings = cue.timecodeSettings(fallbackRate);
    if (!settings)
        return std::nullopt;
    // While the cue is paused, the timer fires once an hour instead of once a frame.
    if (cue.isPaused)
        return std::chrono::hours(1);
    // One frame in milliseconds, rounded: a rate of 25 gives 40 ms, and 29.97 gives about 33.37,
    // which rounds to 33 ms.
    const double frame = 1000.0 / actualFPS(settings->start.rate());
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(frame)));
}

const QString& TimecodeReadout::valueText() const
{
    return value_->text();
}

const QString& TimecodeReadout::detailsText() const
{
    return details_->text();
}

void TimecodeReadout::refresh()
{
    cue_ = qlab_.timecodeCue();
    column_->setVisible(cue_.has_value());
    // The timer is stopped first, so a cue without timecode settings does not keep the previous
    // cue's timer running.
    ticker_.stop();
    if (cue_) {
        const auto interval = tickInterval(*cue_, fallbackRate_);
        // A value that will not count is drawn in the tertiary colour.
        value_->setColor(interval ? ColorRole::primary : ColorRole::tertiary);
        details_->setText(details(*cue_, fallbackRate_));
        if (interval)
            ticker_.start(*interval);
        // One tick right away puts a value up now, rather than after the first interval.
        tick();
    }
    // The size hints depend on cue_, so the layout must be asked to read them again.
    updateGeometry();
}

void TimecodeReadout::tick()
{
    if (!cue_)
        return;
    value_->setText(value(*cue_, fallbackRate_, clock_.now()));
    // The accessible description is rebuilt on each tick, so the screen reader hears the current
    // value followed by the details.
    column_->setAccessibleDescription(value_->text() + QStringLiteral(", ") + details_->text());
}

void TimecodeReadout::applySizes()
{
    // Every size is a base value passed through WindowScale::scaled with scale_; letter spacing is
    // multiplied directly, so it is 1.6 at scale 1 and 3.2 at scale 2.
    const double s = scale_;
    QFont caption = Typography::font(WindowScale::scaled(12, s), QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.6 * s);
    caption_->setFont(caption);
    captionGap_->changeSize(0, WindowScale::scaled(4, s), QSizePolicy::Minimum, QSizePolicy::Fixed);
    value_->setFont(Typography::font(WindowScale::scaled(56, s), QFont::DemiBold));
    details_->setFont(Typography::font(WindowScale::scaled(17, s)));
    column_->layout()->setSpacing(WindowScale::scaled(6, s));
    // A spacer's new size takes effect only after the layout is invalidated.
    column_->layout()->invalidate();
    updateGeometry();
}

QSize TimecodeReadout::sizeHint() const
{
    // Without a cue the readout asks for no room, even though the outer widget itself stays
    // visible.
    return cue_ ? QWidget::sizeHint() : QSize(0, 0);
}

QSize TimecodeReadout::minimumSizeHint() const
{
    return cue_ ? QWidget::minimumSizeHint() : QSize(0, 0);
}

} // namespace viruro
