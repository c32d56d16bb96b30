#pragma once

#include <QAbstractButton>

#include "views/common/DisplayColors.h"

namespace viruro {

// A borderless button that looks like a link: its text in a colour role, a pointing hand.
class LinkButton final : public QAbstractButton {
public:
    explicit LinkButton(ColorRole color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ColorRole color_;
};

} // namespace viruro
