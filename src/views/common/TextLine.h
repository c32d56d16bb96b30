#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"

namespace viruro {

// One line of text drawn in the widget's font and a colour role, that may shrink down to
// a minimum scale factor to fit its width. Repaints only when what it shows changes.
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
    QString text_;
    ColorRole role_ = ColorRole::primary;
    double opacity_ = 1;
    std::optional<QColor> explicitColor_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    double minimumScaleFactor_ = 1;
};

} // namespace viruro
