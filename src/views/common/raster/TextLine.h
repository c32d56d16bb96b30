#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"

namespace viruro {

// One line of text drawn in the widget's font and a colour role, that may shrink down to
// a minimum scale factor to fit its width and height. Repaints only when what it shows
// changes. Text too large for the paint engine's glyph cache is drawn from images of its
// glyphs.
class TextLine final : public QWidget {
public:
    explicit TextLine(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    // The colour follows the palette; an explicit colour (an animation's) overrides it.
    void setColor(ColorRole role, double opacity = 1);
    void setExplicitColor(std::optional<QColor> color);
    QColor color() const;

    void setAlignment(Qt::Alignment alignment);
    // How far the font may shrink to fit (0.5: half size); 1 keeps it whole.
    void setMinimumScaleFactor(double factor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text shaped in one font: its glyphs and the metrics of its line.
    struct Shaped {
        QFont font;
        QList<QGlyphRun> runs;
        double advance = 0;
        double naturalWidth = 0;
        double height = 0;
        QRectF ink; // the glyphs' outlines, from the top left of the line
    };
    static Shaped shape(const QString& text, const QFont& font);
    // The largest scale (at most 1) at which the glyphs, not the whole line, fit `height`.
    double inkFits(const Shaped& shaped, double height) const;
    // In the widget's font; shaped once per text and font.
    const Shaped& whole() const;
    // In the font that fits the size: the widget's, or one shrunk as far as allowed.
    const Shaped& fitted();
    // Where the line starts (as QPainter::drawText places it in the widget) and whether it
    // runs past the widget.
    struct Placement {
        QPointF origin;
        bool clips = false;
    };
    Placement place(const Shaped& shaped) const;
    // Whether the text is drawn from glyph images: too large for the engine's glyph cache.
    bool drawsGlyphImages(const Shaped& shaped, double scale) const;
    // The part of the widget where `before` and `after` differ, when only some glyphs changed.
    std::optional<QRect> changedArea(const Shaped& before, const Shaped& after) const;

    QString text_;
    ColorRole role_ = ColorRole::primary;
    double opacity_ = 1;
    std::optional<QColor> explicitColor_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    double minimumScaleFactor_ = 1;
    mutable std::optional<Shaped> whole_;
    std::optional<Shaped> shrunk_;
};

} // namespace viruro
