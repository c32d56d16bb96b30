#pragma once

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QStaticText>
#include <QString>

class QPainter;

namespace viruro {

// The short texts of a chart's axes, each laid out once in its font and drawn from that
// layout on every paint (as QPainter::drawText draws it in a box its own size), instead of
// being laid out again each time.
class LabelTexts {
public:
    double width(const QString& text, const QFont& font);
    // Draws `text` with the top left of its box at `topLeft`.
    void draw(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font);

private:
    struct Laid {
        QStaticText text;
        double width = 0;
    };
    const Laid& laid(const QString& text, const QFont& font);

    QFont font_;
    QHash<QString, Laid> texts_;
};

} // namespace viruro
