/*
 * Draws text that wraps over at most a set number of lines, shrinking the font in steps down to a
 * least scale until the text fits its width, and eliding the last shown line when even the least
 * size does not fit. fittedFont finds that size by laying the text out through layOut at each
 * step. heightForWidth, minimumSizeHint and paintEvent repeat the same search for the width they
 * are given, so the layout and the painting agree. Setters that change the text, the line count or
 * the scale ask for new geometry; colour and alignment only repaint.
 */
#include "views/common/FittedText.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace viruro {

namespace {

constexpr double shrinkStep = 0.05;

} // namespace

FittedText::FittedText(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FittedText::setText(const QString& text)
{
    // The same text keeps the geometry and the accessible name as they are, and costs no repaint.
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
    // Fewer than one line counts as one, so the widget always has room for a line.
    maximumLines_ = std::max(lines, 1);
    updateGeometry();
    update();
}

void FittedText::setMinimumScaleFactor(double factor)
{
    // The text is never drawn larger than its font, nor smaller than a tenth of it.
    minimumScaleFactor_ = std::clamp(factor, 0.1, 1.0);
    updateGeometry();
    update();
}

// Breaks the text into lines of `width`, at word boundaries or, for a word longer than the line,
// anywhere, stacking them down from y 0; returns how many lines it took.
int FittedText::layOut(QTextLayout& layout, double width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QFont FittedText::fittedFont(double width) const
{
    const QFont base = font();
    const double size = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF();
    QFont candidate = base;
    // Returns the first, and so the largest, size at which the text takes no more than
    // maximumLines_ lines; the small allowance lets the last step reach the least factor although
    // repeated subtraction of 0.05 drifts just below it.
    for (double scale = 1; scale >= minimumScaleFactor_ - 1e-9; scale -= shrinkStep) {
        // Rounded and never below one pixel, since a pixel size of zero is not a valid font.
        candidate.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale))));
        QTextLayout layout(text_, candidate);
        if (layOut(layout, width) <= maximumLines_)
            return candidate;
    }
    // Where no size fits, the least size is used and paintEvent elides what overflows.
    candidate.setPixelSize(std::max(1, static_cast<int>(std::lround(size * minimumScaleFactor_))));
    return candidate;
}

int FittedText::heightForWidth(int width) const
{
    const QFont fitted = fittedFont(width);
    QTextLayout layout(text_, fitted);
    // Even at the least size the text may need more lines than allowed, so the height covers only
    // the lines shown, and at least one; 3 lines at a spacing of 18.4 give 56.
    const int lines = std::clamp(layOut(layout, width), 1, maximumLines_);
    return static_cast<int>(std::ceil(QFontMetricsF(fitted).lineSpacing() * lines));
}

QSize FittedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The whole text on one line in the unshrunk font, plus a pixel against rounding.
    const double width = std::ceil(metrics.horizontalAdvance(text_)) + 1;
    return QSize(static_cast<int>(width), static_cast<int>(std::ceil(metrics.lineSpacing())));
}

QSize FittedText::minimumSizeHint() const
{
    // Before the widget has a width, the height is that of the text at its one-line width; the
    // zero width lets a layout narrow it freely.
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
    const int lines = layOut(layout, width());
    const int shown = std::min(lines, maximumLines_);
    double y = 0;
    if (alignment_ & Qt::AlignVCenter)
        y = (height() - metrics.lineSpacing() * shown) / 2;
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        QString lineText = text_.mid(line.textStart(), line.textLength());
        // When lines are cut off, the last shown line is rebuilt from all the text that remains
        // and elided at the right, so the reader sees that it goes on.
        if (i == shown - 1 && lines > shown)
            lineText = metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width());
        // Trimmed so the space a wrap leaves at a line's end does not shift a centred or
        // right-aligned line.
        lineText = lineText.trimmed();
        const double lineWidth = metrics.horizontalAdvance(lineText);
        double x = 0;
        if (alignment_ & Qt::AlignHCenter)
            x = (width() - lineWidth) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = width() - lineWidth;
        // Each line is drawn on its baseline, one line spacing of the fitted font below the last,
        // rather than at the layout's own positions.
        painter.drawText(QPointF(x, y + metrics.ascent()), lineText);
        y += metrics.lineSpacing();
    }
}

void FittedText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font changes the fitted size and so the height for a width; a new palette only the
    // colour.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

} // namespace viruro
