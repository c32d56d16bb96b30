/*
 * Draws a text wrapped between words over up to the maximum number of lines, trying smaller fonts
 * until it fits or the minimum scale is reached. fittedFont tries each scale through layOut;
 * heightForWidth and paintEvent then lay the text out again in the chosen font, so both count the
 * same lines. shownLines caps the lines drawn at the maximum and at the first line a word runs
 * past. Setters that change the text, line count or scale call updateGeometry so the parent layout
 * asks heightForWidth again, while colour and alignment only repaint.
 */
#include "views/common/text/FittedText.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace viruro {

namespace {

// Each attempt lowers the scale by this fraction of the base size; with a minimum of 0.8 the
// scales tried are 1, 0.95, 0.9, 0.85 and 0.8.
constexpr double shrinkStep = 0.05;

} // namespace

FittedText::FittedText(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FittedText::setText(const QString& text)
{
    // Equal text returns early, sparing a geometry pass and an accessible-name change.
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FittedText::setColor(ColorRole role, double opacity)
{
    role_ = role;
    opacity_ = opacity;
    update();
}

void FittedText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void FittedText::setMaximumLines(int lines)
{
    // A count below one is kept as one line.
    maximumLines_ = std::max(lines, 1);
    updateGeometry();
    update();
}

void FittedText::setMinimumScaleFactor(double factor)
{
    // Kept between 0.1 and 1, so the font can only shrink, never grow.
    minimumScaleFactor_ = std::clamp(factor, 0.1, 1.0);
    updateGeometry();
    update();
}

FittedText::Lines FittedText::layOut(QTextLayout& layout, double width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    Lines lines;
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // A line wider than its width by more than half a pixel holds a word that could not be
        // broken; only the first such line is kept, since the optional stays set once set.
        if (!lines.overflowing && line.naturalTextWidth() > width + 0.5)
            lines.overflowing = lines.count;
        ++lines.count;
    }
    layout.endLayout();
    return lines;
}

int FittedText::shownLines(const Lines& lines) const
{
    return std::min({lines.count, maximumLines_, lines.overflowing ? *lines.overflowing + 1 : lines.count});
}

QFont FittedText::fittedFont(double width) const
{
    const QFont base = font();
    // The base size comes from the pixel size when the font has one, else from its point size;
    // every candidate is then set as a pixel size.
    const double size = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF();
    QFont candidate = base;
    // The 1e-9 slack lets repeated subtraction of 0.05 still reach the minimum scale despite
    // rounding.
    for (double scale = 1; scale >= minimumScaleFactor_ - 1e-9; scale -= shrinkStep) {
        // Rounded and held at one pixel or more, so a tiny scale never yields a zero size.
        candidate.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale))));
        QTextLayout layout(text_, candidate);
        const Lines lines = layOut(layout, width);
        if (lines.count <= maximumLines_ && !lines.overflowing)
            return candidate;
    }
    // When no scale fits, the minimum-scale font is used and paintEvent elides what is left.
    candidate.setPixelSize(std::max(1, static_cast<int>(std::lround(size * minimumScaleFactor_))));
    return candidate;
}

int FittedText::heightForWidth(int width) const
{
    const QFont fitted = fittedFont(width);
    QTextLayout layout(text_, fitted);
    // At least one line, so empty text still takes one line's height.
    const int lines = std::max(shownLines(layOut(layout, width)), 1);
    // Height is line spacing times lines, rounded up: 17.5 × 2 gives 35.
    return static_cast<int>(std::ceil(QFontMetricsF(fitted).lineSpacing() * lines));
}

QSize FittedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // One unwrapped line in the base font; the ceiling and the extra pixel keep a fractional
    // advance from clipping the last glyph.
    const double width = std::ceil(metrics.horizontalAdvance(text_)) + 1;
    return QSize(static_cast<int>(width), static_cast<int>(std::ceil(metrics.lineSpacing())));
}

QSize FittedText::minimumSizeHint() const
{
    // Width zero lets the widget shrink freely; before it has a width, the height is taken for the
    // width of its size hint.
    return QSize(0, heightForWidth(width() > 0 ? width() : sizeHint().width()));
}

void FittedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(DisplayColors::color(role_, palette(), opacity_));
    const QFont fitted = fittedFont(width());
    painter.setFont(fitted);
    const QFontMetricsF metrics(fitted);

    QTextLayout layout(text_, fitted);
    const Lines laidOut = layOut(layout, width());
    const int shown = shownLines(laidOut);
    double y = 0;
    // Without vertical centring the lines start at the top.
    if (alignment_ & Qt::AlignVCenter)
        y = (height() - metrics.lineSpacing() * shown) / 2;
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        // The last line shown takes the rest of the text, ending in an ellipsis where it
        // runs past.
        QString lineText = i == shown - 1 && laidOut.count > shown ? text_.mid(line.textStart())
                                                                   : text_.mid(line.textStart(), line.textLength());
        // Trimming drops the spaces left at a break, and the elision cuts both a word too long for
        // the line and the rest of the text on the last line shown.
        lineText = metrics.elidedText(lineText.trimmed(), Qt::ElideRight, width());
        const double lineWidth = metrics.horizontalAdvance(lineText);
        double x = 0;
        if (alignment_ & Qt::AlignHCenter)
            x = (width() - lineWidth) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = width() - lineWidth;
        // drawText takes a baseline point, hence the ascent added to the line's top.
        painter.drawText(QPointF(x, y + metrics.ascent()), lineText);
        y += metrics.lineSpacing();
    }
}

void FittedText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A font change alters every measurement and so the geometry; a palette change alters only the
    // colour.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

} // namespace viruro
