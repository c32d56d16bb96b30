/*
 * Draws a whole recorded show as one strip. It builds a spectrogram image once per overview and
 * per light or dark appearance, then paints over it the level trace, the cue marks, the playhead
 * and a hover time label. The strip only reports seeks and skips as signals; setPlayhead,
 * setCueMarks and setOverview feed it back what to draw. A factory, installed once, gives screen
 * readers one slider element whose value is the playhead.
 */
#include "views/recordings/SessionOverviewStrip.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

#include "measurement/RecordingFormat.h"
#include "views/common/DisplayColors.h"
#include "views/recordings/ReplayTime.h"
#include "views/meter/spectrum/SpectrogramImage.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

constexpr double cornerRadius = 4;
constexpr double markWidth = 1;
// Cue marks are short ticks hanging from the top edge, 10 px tall.
constexpr double markHeight = 10;
constexpr double playheadWidth = 2;
const QString accessibleLabel = QStringLiteral("Show overview");

// One adjustable element: its value is the playhead of the duration, increment and
// decrement step it by 30 s, and nothing else moves it.
class StripAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StripAccessible(SessionOverviewStrip* strip)
        : QAccessibleWidget(strip, QAccessible::Slider, accessibleLabel)
    {
    }

    // Exposing the value interface lets the screen reader read the position as a value with a
    // range.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return accessibleLabel;
        case QAccessible::Value:
            return strip()->accessibleValue();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // No children: the whole strip reads as a single element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // The actions do not move the value themselves. They emit skipRequested, and the value changes
    // only when the player's position comes back through setPlayhead.
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            strip()->increment();
        else if (name == decreaseAction())
            strip()->decrement();
    }

    QVariant currentValue() const override { return strip()->position(); }
    // Values that are set are ignored, so only the player moves the playhead.
    void setCurrentValue(const QVariant&) override {}
    // The maximum is the 1 ms floored duration, so the range is never empty.
    QVariant maximumValue() const override { return strip()->shownDuration(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return SessionOverviewStrip::accessibilityStep; }

private:
    SessionOverviewStrip* strip() const { return static_cast<SessionOverviewStrip*>(widget()); }
};

QAccessibleInterface* accessibleStrip(const QString&, QObject* object)
{
    // Returning null for any other object lets Qt try its other factories or the default
    // interface.
    if (auto* strip = qobject_cast<SessionOverviewStrip*>(object))
        return new StripAccessible(strip);
    return nullptr;
}

QPainterPath roundedRect(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

} // namespace

// A first pass finds the quietest and loudest levels that are positive and finite; a second pass
// places one point per level. For example, levels {0, 60, 70} give lo 60, hi 70 and a span of 20.
// The first point lies at height − 2 and the last at height × 0.55 − 2, with x spread from 0 to
// the full width.
QPainterPath LevelTrace::path(const std::vector<double>& levels, const QRectF& rect)
{
    QPainterPath result;
    const std::size_t n = levels.size();
    if (n < 2)
        return result;
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (const double level : levels) {
        // The negated comparison also rejects NaN.
        if (!(level > 0) || !std::isfinite(level))
            continue;
        lo = any ? std::min(lo, level) : level;
        hi = any ? std::max(hi, level) : level;
        any = true;
    }
    if (!any)
        return result;
    // The 20 dB floor keeps a quiet, even show low: with lo 60 and hi 65, the loudest point rises
    // only 0.9 × 5/20 of the height.
    const double span = std::max(hi - lo, 20.0);
    const double width = rect.width();
    const double height = rect.height();
    for (std::size_t i = 0; i < n; ++i) {
        // Levels below the quietest audible column, and unreadable ones, lie on the bottom line.
        const double level = levels[i] > lo ? levels[i] : lo;
        const double norm = std::min((level - lo) / span, 1.0);
        const QPointF point(width * static_cast<double>(i) / static_cast<double>(n - 1), height * (1 - 0.9 * norm) - 2);
        if (i == 0)
            result.moveTo(point);
        else
            result.lineTo(point);
    }
    return result;
}

SessionOverviewStrip::SessionOverviewStrip(QWidget* parent) : QWidget(parent)
{
    // The static initialiser installs the accessibility factory once per process, when the first
    // strip is made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleStrip);
        return true;
    }();
    (void)factoryInstalled;

    // Tracking lets plain pointer moves, without a pressed button, update the hover label.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 6);
    progress_->setAccessibleName(QStringLiteral("Building the show overview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progress_, 0, Qt::AlignCenter);
}

void SessionOverviewStrip::setOverview(std::optional<SessionOverview> overview)
{
    overview_ = std::move(overview);
    // Passing nullopt again brings back the progress indicator and clears the image.
    progress_->setVisible(!overview_);
    rebuildImage();
    update();
}

void SessionOverviewStrip::setPlayhead(double position, double duration)
{
    // Exact equality is tested, so an unchanged playhead causes neither a repaint nor a screen
    // reader announcement.
    if (position == position_ && duration == duration_)
        return;
    position_ = position;
    duration_ = duration;
    update();
    announceValue();
}

void SessionOverviewStrip::setCueMarks(std::vector<double> positions)
{
    if (positions == cueMarks_)
        return;
    cueMarks_ = std::move(positions);
    update();
}

double SessionOverviewStrip::shownDuration() const
{
    // The 1 ms floor keeps paintEvent from dividing by zero before the duration is known.
    return std::max(duration_, 0.001);
}

double SessionOverviewStrip::time(double x, double width, double duration)
{
    const double span = std::max(duration, 0.001);
    // For example, with width 480 and duration 3600, x = 120 gives 900 s, x = −5 gives 0, and x =
    // 600 gives 3600.
    return span * std::clamp(x, 0.0, std::max(width, 0.0)) / std::max(width, 1.0);
}

std::optional<QString> SessionOverviewStrip::hoverText() const
{
    if (!hoverX_)
        return std::nullopt;
    // hoverX_ is set only for points inside the strip, so the value lies between 0 and the
    // duration.
    return ReplayTime::format(shownDuration() * *hoverX_ / std::max<double>(width(), 1));
}

QString SessionOverviewStrip::accessibleValue() const
{
    return ReplayTime::format(position_) + QStringLiteral(" of ") + ReplayTime::format(duration_);
}

void SessionOverviewStrip::increment()
{
    emit skipRequested(accessibilityStep);
}

void SessionOverviewStrip::decrement()
{
    emit skipRequested(-accessibilityStep);
}

std::optional<QImage> SessionOverviewStrip::makeImage(const SessionOverview& overview, bool dark)
{
    const std::size_t rows = RecordingFormat::fineCount;
    const std::size_t columns = overview.columns;
    // Accepted only with 1 to maximumColumns columns and exactly columns × fineCount cells.
    if (columns < 1 || columns > SessionOverview::maximumColumns || overview.spectrogram.size() != columns * rows)
        return std::nullopt;
    // The loudest finite cell sets the top of the scale. With no finite cell, nullopt reaches
    // SpectrogramImage::range.
    std::optional<float> maximum;
    for (const float cell : overview.spectrogram) {
        if (std::isfinite(cell) && (!maximum || cell > *maximum))
            maximum = cell;
    }
    return SpectrogramImage::make(static_cast<int>(columns), static_cast<int>(rows), SpectrogramImage::palette(dark),
        SpectrogramImage::range(maximum), [&](int column, int row) -> std::optional<float> {
            return overview.spectrogramLevel(static_cast<std::size_t>(column), static_cast<std::size_t>(row));
        });
}

void SessionOverviewStrip::rebuildImage()
{
    // The appearance used is remembered, so changeEvent rebuilds only when dark or light actually
    // flips.
    imageIsDark_ = DisplayColors::isDark(palette());
    // An overview that fails makeImage leaves a null image, and paintEvent then draws the
    // background alone.
    image_ = overview_ ? makeImage(*overview_, imageIsDark_).value_or(QImage()) : QImage();
}

QSize SessionOverviewStrip::sizeHint() const
{
    return {480, 96};
}

void SessionOverviewStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const double duration = shownDuration();
    const QRectF whole(0, 0, w, h);
    const QPainterPath background = roundedRect(whole);

    painter.fillPath(background, DisplayColors::color(ColorRole::quaternary, palette(), 0.4));
    if (!image_.isNull()) {
        painter.save();
        painter.setClipPath(background);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image has one pixel per column and band and is stretched over the whole strip,
        // clipped to its rounded corners.
        painter.drawImage(whole, image_);
        painter.restore();
    }
    if (overview_) {
        painter.strokePath(LevelTrace::path(overview_->levels, whole),
            QPen(DisplayColors::color(ColorRole::primary, palette(), 0.7), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    const QColor markColor = DisplayColors::color(ColorRole::primary, palette(), 0.35);
    for (const double mark : cueMarks_)
        painter.fillRect(QRectF(w * mark / duration, 0, markWidth, markHeight), markColor);
    // The playhead is centred on its position, so at 0 half of it lies outside the left edge.
    painter.fillRect(QRectF(w * position_ / duration - playheadWidth / 2, 0, playheadWidth, h),
        DisplayColors::color(ColorRole::red, palette()));

    if (const auto text = hoverText()) {
        const QFont font = Typography::font(TextStyle::caption2, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(*text) + 10, metrics.height() + 4);
        // The label starts 24 px left of the pointer, held between 0 and w − 60. On a 480 px
        // strip, a pointer at 10 gives 0 and one at 470 gives 420.
        const QRectF label(QPointF(std::min(std::max(*hoverX_ - 24, 0.0), w - 60), h - 20), size);
        QColor material = palette().color(QPalette::Window);
        material.setAlphaF(0.85f);
        painter.fillPath(roundedRect(label), material);
        painter.setFont(font);
        painter.setPen(DisplayColors::color(ColorRole::primary, palette()));
        painter.drawText(label, Qt::AlignCenter, *text);
    }
}

void SessionOverviewStrip::mousePressEvent(QMouseEvent* event)
{
    // Only the left button seeks; other buttons are ignored.
    if (event->button() == Qt::LeftButton)
        seekTo(event->position().x());
}

void SessionOverviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    // While a drag holds the pointer outside the strip, the hover label goes away but seeks
    // continue, with x clamped by time.
    setHoverX(rect().contains(point.toPoint()) ? std::optional<double>(point.x()) : std::nullopt);
    if (event->buttons() & Qt::LeftButton)
        seekTo(point.x());
}

void SessionOverviewStrip::leaveEvent(QEvent* event)
{
    setHoverX(std::nullopt);
    QWidget::leaveEvent(event);
}

void SessionOverviewStrip::changeEvent(QEvent* event)
{
    // The image depends on the palette only through dark or light, so other palette changes keep
    // it.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        && DisplayColors::isDark(palette()) != imageIsDark_) {
        rebuildImage();
        update();
    }
    QWidget::changeEvent(event);
}

void SessionOverviewStrip::seekTo(double x)
{
    // The duration floor is applied inside time, so duration_ can be passed as it is.
    emit seekRequested(time(x, width(), duration_));
}

void SessionOverviewStrip::setHoverX(std::optional<double> x)
{
    if (x == hoverX_)
        return;
    hoverX_ = x;
    update();
}

void SessionOverviewStrip::announceValue()
{
    // No event is built while no assistive technology is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, position_);
    QAccessible::updateAccessibility(&event);
}

} // namespace viruro
