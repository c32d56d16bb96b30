/*
 * Keeps each label string laid out once as a QStaticText in one font, with its width measured once
 * too; width and draw both go through laid, which empties the cache whenever the font changes or
 * it has grown past 128 entries.
 */
#include "views/common/text/LabelTexts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace viruro {

namespace {

// Axis texts are few; a chart whose labels keep changing starts afresh now and then.
constexpr qsizetype kept = 128;

} // namespace

const LabelTexts::Laid& LabelTexts::laid(const QString& text, const QFont& font)
{
    if (font != font_ || texts_.size() > kept) {
        texts_.clear();
        font_ = font;
    }
    auto found = texts_.find(text);
    if (found == texts_.end()) {
        Laid made;
        made.text = QStaticText(text);
        made.text.setTextFormat(Qt::PlainText);
        // Preparing with the font ahead of time spares the first paint a layout pass.
        made.text.prepare(QTransform(), font);
        made.width = QFontMetricsF(font).horizontalAdvance(text);
        found = texts_.insert(text, made);
    }
    return *found;
}

double LabelTexts::width(const QString& text, const QFont& font)
{
    return laid(text, font).width;
}

void LabelTexts::draw(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font)
{
    const Laid& label = laid(text, font);
    painter.setFont(font);
    painter.drawStaticText(topLeft, label.text);
}

} // namespace viruro
