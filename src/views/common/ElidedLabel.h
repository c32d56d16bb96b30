#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"

namespace viruro {

// One line of plain text that is shortened where it does not fit, in the middle by
// default, so both the start and the end of a file name stay readable; the whole text is
// its tooltip, and the screen reader hears it whole.
class ElidedLabel final : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    void setElideMode(Qt::TextElideMode mode);
    // Drawn in the colour of `role`, which follows the appearance, in place of the
    // surroundings' text colour.
    void setRole(ColorRole role);
    // On a selected row the text takes the selection's text colour, whatever its role.
    void setSelected(bool selected);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    QString text_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
    Qt::Alignment alignment_ = Qt::AlignRight | Qt::AlignVCenter;
    std::optional<ColorRole> role_;
    bool selected_ = false;
    bool applying_ = false;
};

} // namespace viruro
