#include "views/common/raster/TextLine.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include "views/common/raster/GlyphImageCache.h"

namespace viruro {

TextLine::TextLine(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text)
{
    if (text == text_)
        return;
    const QSize before = sizeHint();
    std::optional<Shaped> shown;
    if (!text_.isEmpty() && isVisible())
        shown = fitted();
    text_ = text;
    whole_.reset();
    shrunk_.reset();
    if (sizeHint() != before)
        updateGeometry();
    // A timecode or a level changes a digit or two at a time: only those are drawn again.
    if (shown && !text_.isEmpty()) {
        if (const auto area = changedArea(*shown, fitted())) {
            update(*area);
            return;
        }
    }
    update();
}

void TextLine::setColor(ColorRole role, double opacity)
{
    if (role == role_ && opacity == opacity_ && !explicitColor_)
        return;
    role_ = role;
    opacity_ = opacity;
    explicitColor_.reset();
    update();
}

void TextLine::setExplicitColor(std::optional<QColor> color)
{
    if (color == explicitColor_)
        return;
    explicitColor_ = color;
    update();
}

QColor TextLine::color() const
{
    return explicitColor_ ? *explicitColor_ : DisplayColors::color(role_, palette(), opacity_);
}

void TextLine::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TextLine::setMinimumScaleFactor(double factor)
{
    minimumScaleFactor_ = std::clamp(factor, 0.1, 1.0);
    shrunk_.reset();
    updateGeometry();
}

namespace {

// Digits and the marks of numbers and timecodes: their glyphs stand side by side at their
// own advances, with no kerning or ligature between them.
bool isNumberText(const QString& text, const QFont& font)
{
    static const QString plain = QStringLiteral("0123456789:.,+-\u2013\u2212");
    if (text.isEmpty() || font.letterSpacing() != 0 || font.wordSpacing() != 0
        || font.capitalization() != QFont::MixedCase)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return plain.contains(c); });
}

// Where the glyphs' outlines lie, from the top left of the line.
QRectF inkOf(const QList<QGlyphRun>& runs)
{
    QRectF ink;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
    }
    return ink;
}

} // namespace

TextLine::Shaped TextLine::shape(const QString& text, const QFont& font)
{
    Shaped shaped;
    shaped.font = font;
    // A number changes ten or twenty-five times a second: its glyphs are looked up and set
    // at their advances, as shaping the line would place them, without laying out a line.
    if (isNumberText(text, font)) {
        const QRawFont raw = QRawFont::fromFont(font);
        const QList<quint32> glyphs = raw.glyphIndexesForString(text);
        if (raw.isValid() && glyphs.size() == text.size()
            && std::none_of(glyphs.begin(), glyphs.end(), [](quint32 glyph) { return glyph == 0; })) {
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            double x = 0;
            for (const QPointF& advance : advances) {
                positions.append(QPointF(x, raw.ascent()));
                x += advance.x();
            }
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            shaped.runs = {run};
            shaped.advance = x;
            shaped.naturalWidth = x;
            shaped.height = raw.ascent() + raw.descent();
            shaped.ink = inkOf(shaped.runs);
            return shaped;
        }
    }

    // One line, laid out as QPainter::drawText lays out a single line.
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (line.isValid()) {
        shaped.runs = line.glyphRuns();
        shaped.advance = line.horizontalAdvance();
        shaped.naturalWidth = line.naturalTextWidth();
        // Unrounded, as QPainter::drawText centres it (QTextLine::height() rounds up).
        shaped.height = line.ascent() + line.descent();
        shaped.ink = inkOf(shaped.runs);
    }
    return shaped;
}

double TextLine::inkFits(const Shaped& shaped, double height) const
{
    const QRectF& ink = shaped.ink;
    const double line = shaped.height;
    if (ink.isEmpty() || !(height >= 0))
        return 1;
    // The line box scales with the font about where it is placed; the largest scale at
    // which the glyphs themselves stay inside the widget, a pixel clear of its edges for
    // their anti-aliased rims.
    const double room = std::max(0.0, height - 2);
    double factor = 1;
    auto atMost = [&factor, room](double extent) {
        if (extent > 0)
            factor = std::min(factor, room / extent);
    };
    if (alignment_ & Qt::AlignTop) {
        atMost(ink.bottom());
    } else if (alignment_ & Qt::AlignBottom) {
        atMost(line - ink.top());
    } else {
        atMost(line - 2 * ink.top());
        atMost(2 * ink.bottom() - line);
    }
    return factor;
}

const TextLine::Shaped& TextLine::whole() const
{
    if (!whole_)
        whole_ = shape(text_, font());
    return *whole_;
}

const TextLine::Shaped& TextLine::fitted()
{
    const Shaped& full = whole();
    // Shrunk to fit the width, and the height when the layout gives less than the line
    // needs, but never below the minimum scale: a squeezed window shows a smaller line,
    // not a cut one.
    const double byWidth = full.advance > width() && full.advance > 0 ? width() / full.advance : 1;
    const double byHeight = inkFits(full, height());
    if (!(std::min(byWidth, byHeight) < 1))
        return full;
    const double factor = std::max(std::min(byWidth, byHeight), minimumScaleFactor_);
    QFont smaller = font();
    smaller.setPixelSize(std::max(1, static_cast<int>(QFontInfo(font()).pixelSize() * factor)));
    if (!shrunk_ || shrunk_->font != smaller)
        shrunk_ = shape(text_, smaller);
    return *shrunk_;
}

QSize TextLine::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(whole().advance)) + 1, static_cast<int>(std::ceil(metrics.height())));
}

QSize TextLine::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return QSize(static_cast<int>(std::ceil(hint.width() * minimumScaleFactor_)),
        static_cast<int>(std::ceil(hint.height() * minimumScaleFactor_)));
}

TextLine::Placement TextLine::place(const Shaped& shaped) const
{
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), alignment_);
    double x = 0;
    double boundsX = 0;
    if (alignment & Qt::AlignRight) {
        x = width() - shaped.advance;
        boundsX = width() - shaped.naturalWidth;
    } else if (alignment & Qt::AlignHCenter) {
        x = (width() - shaped.advance) / 2;
        boundsX = (width() - shaped.naturalWidth) / 2;
    }
    double y = 0;
    if (alignment & Qt::AlignBottom)
        y = height() - shaped.height;
    else if (alignment & Qt::AlignVCenter)
        y = (height() - shaped.height) / 2;
    // The line starts at a position in 1/64 of a pixel, cut towards zero as drawText cuts it.
    return {QPointF(static_cast<int>(x * 64) / 64.0, static_cast<int>(y * 64) / 64.0),
        !QRectF(rect()).contains(QRectF(boundsX, y, shaped.naturalWidth, shaped.height))};
}

bool TextLine::drawsGlyphImages(const Shaped& shaped, double scale) const
{
    return layoutDirection() == Qt::LeftToRight
        && GlyphImageCache::fillsOutlines(QFontInfo(shaped.font).pixelSize(), scale);
}

std::optional<QRect> TextLine::changedArea(const Shaped& before, const Shaped& after) const
{
    if (before.font != after.font || !drawsGlyphImages(after, devicePixelRatioF()) || before.runs.size() != 1
        || after.runs.size() != 1)
        return std::nullopt;
    struct Placed {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QRawFont font;
    };
    auto placed = [this](const Shaped& shaped) {
        const QPointF origin = place(shaped).origin;
        const QGlyphRun& run = shaped.runs.front();
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position += origin;
        return Placed{run.glyphIndexes(), positions, run.rawFont()};
    };
    const Placed old = placed(before);
    const Placed now = placed(after);
    QRectF area;
    auto add = [&area](const Placed& text, qsizetype i) {
        if (i < text.glyphs.size() && i < text.positions.size())
            area |= text.font.boundingRect(text.glyphs[i]).translated(text.positions[i]);
    };
    const qsizetype count = std::max(old.glyphs.size(), now.glyphs.size());
    for (qsizetype i = 0; i < count; ++i) {
        const bool same = i < old.glyphs.size() && i < now.glyphs.size() && old.glyphs[i] == now.glyphs[i]
            && old.positions.value(i) == now.positions.value(i);
        if (!same) {
            add(old, i);
            add(now, i);
        }
    }
    if (area.isNull())
        return QRect();
    // Room for the edges of the outlines.
    return area.toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
}

void TextLine::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Shaped& shown = fitted();
    const QColor pen = color();
    if (!drawsGlyphImages(shown, std::sqrt(std::abs(painter.deviceTransform().determinant())))) {
        painter.setFont(shown.font);
        painter.setPen(pen);
        painter.drawText(rect(), static_cast<int>(alignment_) | Qt::TextSingleLine, text_);
        return;
    }
    const Placement placement = place(shown);
    if (placement.clips)
        painter.setClipRect(rect(), Qt::IntersectClip);
    for (const QGlyphRun& run : shown.runs)
        GlyphImageCache::shared().draw(painter, placement.origin, run, pen);
}

void TextLine::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        whole_.reset();
        shrunk_.reset();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace viruro
