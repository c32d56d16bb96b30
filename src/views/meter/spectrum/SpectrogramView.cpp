/*
 * Shows the shown meter's spectrogram history as an upright image with frequency grid lines and a
 * hover readout. A change of the history, or of the palette, tells the raster and marks the image
 * stale; the next paint brings the raster up to date once through image(), then draws its upright
 * copy sized in device pixels. The grid lines and the label backgrounds go through a cached layer
 * keyed by what they depend on, while the label texts are drawn over them on every paint. Pointer
 * moves set `hover_`, and the cursor maps that point back to a frequency and to a cell of the
 * history.
 */
#include "views/meter/spectrum/SpectrogramView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>

#include "common/NumberText.h"
#include "measurement/spectrum/Spectrum.h"
#include "views/common/DisplayColors.h"
#include "views/meter/LevelText.h"
#include "views/meter/spectrum/SpectrogramImage.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

constexpr std::array<double, 5> gridFrequencies{63, 250, 1000, 4000, 16000};

// Built once and kept at one address, so the raster's palette-by-address check forces a full
// redraw only when switching between the light and the dark palette.
const SpectrogramImage::Palette& lightPalette()
{
    static const auto palette = SpectrogramImage::palette(false);
    return palette;
}

QString shortLabel(double frequency)
{
    return QString::fromStdString(Spectrum::shortLabel(frequency));
}

const SpectrogramImage::Palette& darkPalette()
{
    static const auto palette = SpectrogramImage::palette(true);
    return palette;
}

} // namespace

SpectrogramView::SpectrogramView(MeterModel& liveMeter, QWidget* parent) : QWidget(parent), meter_(liveMeter)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    // Spectrogram changes go through historyChanged so that the raster hears of every change,
    // including those that empty or resize the history.
    meter_.watch(&MeterModel::spectrogramChanged, this, [this] { historyChanged(); });
    meter_.watch(&MeterModel::graphDurationChanged, this, [this] { durationChanged(); });
    // Sets the accessible name for the starting duration.
    durationChanged();
}

void SpectrogramView::setReplay(std::optional<ReplayContext> replay)
{
    // Nothing to do when the meter reports no change; otherwise both the history and the duration
    // may differ.
    if (!meter_.setReplay(std::move(replay)))
        return;
    historyChanged();
    durationChanged();
}

std::optional<double> SpectrogramView::levelAt(const SpectrogramHistory& history, QPointF point, QSizeF size)
{
    if (!(size.width() > 0 && size.height() > 0))
        return std::nullopt;
    // Columns left of the oldest are empty while the history is not yet full. With capacity 100,
    // count 40 and a width of 200, x = 130 gives column 65 and logical 5, while x = 50 gives
    // column 25 and logical −35, so nothing.
    const int offset = history.capacity() - history.count();
    const auto column = NumberText::truncatedInteger(point.x() / size.width() * history.capacity());
    // Rows count up from the bottom: with a height of 100 and 240 rows, y = 25 gives (1 − 0.25) ×
    // 240 = 180.
    const auto row = NumberText::truncatedInteger((1 - point.y() / size.height()) * history.rows());
    if (!column || !row)
        return std::nullopt;
    const auto logical = *column - offset;
    if (logical < 0 || logical >= history.count() || *row < 0 || *row >= history.rows())
        return std::nullopt;
    return history.level(static_cast<int>(logical), static_cast<int>(*row));
}

QString SpectrogramView::cursorText(double frequency, std::optional<double> level, const QLocale& locale)
{
    QString text = QString::fromStdString(Spectrum::format(frequency));
    if (level)
        text += QStringLiteral(" \u00B7 ") + LevelText::oneDecimal(*level, locale) + QStringLiteral(" dB");
    return text;
}

const QImage& SpectrogramView::image()
{
    // Brought up to date at most once per change; historyChanged clears the flag.
    if (!imageIsCurrent_) {
        raster_.update(meter_->spectrogram(), DisplayColors::isDark(palette()) ? darkPalette() : lightPalette());
        imageIsCurrent_ = true;
    }
    return raster_.image();
}

void SpectrogramView::setHover(std::optional<QPointF> point)
{
    // Repaints only when the hovered point moved or appeared or vanished.
    if (point == hover_)
        return;
    hover_ = point;
    update();
}

QSize SpectrogramView::sizeHint() const
{
    return QSize(200, 120);
}

void SpectrogramView::historyChanged()
{
    raster_.historyChanged(meter_->spectrogram());
    imageIsCurrent_ = false;
    update();
}

void SpectrogramView::durationChanged()
{
    // Truncated to whole seconds, or 0 if the duration can't be taken as an integer.
    const auto seconds = NumberText::truncatedInteger(meter_->graphDuration()).value_or(0);
    setAccessibleName(QStringLiteral("Spectrogram of the last %1 seconds").arg(seconds));
}

void SpectrogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    // Called for its side effect of bringing the raster up to date before the upright copy is
    // made.
    image();
    const double ratio = devicePixelRatioF();
    // The request is in device pixels, with a corner radius of 3 points: a 200 × 120 view at ratio
    // 2 asks for 400 × 240 pixels and a radius of 6.
    const QImage& shown = raster_.upright((area.size() * ratio).toSize(), ratio, 3 * ratio);
    if (!shown.isNull())
        painter.drawImage(area.topLeft(), shown);
    paintGrid(painter);
    if (hover_)
        paintCursor(painter);
    // The waiting text is drawn over the grid while the history holds no spectrum.
    if (meter_->spectrogram().count() == 0) {
        painter.setFont(Typography::font(TextStyle::callout));
        painter.setPen(DisplayColors::color(ColorRole::tertiary, palette()));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Waiting for audio\u2026"));
    }
}

void SpectrogramView::paintGrid(QPainter& painter)
{
    const QPalette& colors = palette();
    const QFont labelFont = Typography::font(TextStyle::caption2);
    const QFontMetricsF metrics(labelFont);
    const QColor line = DisplayColors::color(ColorRole::primary, colors, 0.12);
    QColor labelBackground = colors.color(QPalette::Window);
    labelBackground.setAlphaF(0.6f);
    // Seven points above its line, but whole inside the view: the top label's line lies
    // close to the top edge.
    auto labelBox = [&](double y, const QString& label) {
        // A line at y = 5 would put its label at −2, so the label is held at 0; the outer max
        // keeps the upper bound from falling below the lower bound when the view is shorter than a
        // label, which `std::clamp` requires.
        const double top = std::clamp(y - 7, 0.0, std::max(0.0, height() - metrics.height()));
        return QRectF(3, top, labels_.width(label, labelFont) + 6, metrics.height());
    };
    // Flipped so that low frequencies lie at the bottom, as in the upright image.
    auto lineAt = [&](double frequency) { return height() * (1 - SpectrogramImage::fraction(frequency)); };

    // The lines and the labels' backgrounds change only with the size and the appearance;
    // each label's text is drawn over its background.
    grid_.paint(painter, GridKey{size(), line, labelBackground, labelFont}, size(), painter.device()->devicePixelRatioF(),
        [&](QPainter& layer) {
            layer.setRenderHint(QPainter::Antialiasing);
            for (double frequency : gridFrequencies) {
                const double y = lineAt(frequency);
                layer.fillRect(QRectF(0, y, width(), 0.5), line);
                layer.setPen(Qt::NoPen);
                layer.setBrush(labelBackground);
                layer.drawRoundedRect(labelBox(y, shortLabel(frequency)), 2, 2);
            }
        });
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(DisplayColors::color(ColorRole::secondary, colors));
    for (double frequency : gridFrequencies) {
        // Centred in its box: three points in from each side.
        const QString label = shortLabel(frequency);
        // The box is six points wider than its text, so the text starts three points in.
        labels_.draw(painter, labelBox(lineAt(frequency), label).topLeft() + QPointF(3, 0), label, labelFont);
    }
}

void SpectrogramView::paintCursor(QPainter& painter) const
{
    const QPalette& colors = palette();
    const QPointF point = *hover_;
    const QColor line = DisplayColors::color(ColorRole::primary, colors, 0.4);
    painter.fillRect(QRectF(0, point.y(), width(), 0.5), line);
    painter.fillRect(QRectF(point.x(), 0, 0.5, height()), line);

    // Holding the height at 1 or more avoids a division by zero in a view without height.
    const double frequency = SpectrogramImage::frequency(1 - point.y() / std::max(height(), 1));
    const auto level = levelAt(meter_->spectrogram(), point, size());
    const QString text = cursorText(frequency, level, locale());
    const QFont font = Typography::font(TextStyle::caption, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF box(metrics.horizontalAdvance(text) + 14, metrics.height() + 8);
    // Eight points right of the pointer but no further than 150 points from the right edge, never
    // left of 0, and 28 points above the pointer, held at the top edge.
    const QRectF frame(QPointF(std::min(std::max(width() - 150.0, 0.0), point.x() + 8), std::max(point.y() - 28, 0.0)),
        box);
    QColor material = colors.color(QPalette::Window);
    material.setAlphaF(0.92f);
    painter.setPen(QPen(DisplayColors::color(ColorRole::quaternary, colors), 0.5));
    painter.setBrush(material);
    painter.drawRoundedRect(frame, 6, 6);
    painter.setFont(font);
    painter.setPen(DisplayColors::color(ColorRole::primary, colors));
    painter.drawText(frame, Qt::AlignCenter, text);
}

void SpectrogramView::mouseMoveEvent(QMouseEvent* event)
{
    setHover(event->position());
    QWidget::mouseMoveEvent(event);
}

void SpectrogramView::leaveEvent(QEvent* event)
{
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void SpectrogramView::changeEvent(QEvent* event)
{
    // The raster must be drawn again in the new palette, so this is handled as a history change; a
    // locale change only alters the readout's number format.
    if (event->type() == QEvent::PaletteChange)
        historyChanged();
    else if (event->type() == QEvent::LocaleChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace viruro
