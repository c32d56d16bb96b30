#pragma once

#include <QPushButton>

namespace viruro {

// A push button whose symbol and title stand at its leading edge (the left in a left-to-right
// layout, the right in a right-to-left one) instead of in its middle, so a row of them reads
// down one edge. The style paints it as any push button: its face, focus frame and disabled
// look are the style's.
class LeadingButton final : public QPushButton {
public:
    explicit LeadingButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace viruro
