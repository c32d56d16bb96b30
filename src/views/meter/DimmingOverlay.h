#pragma once

#include <QWidget>

namespace viruro {

// A black layer of opacity 1 − brightness over the whole of the widget it is given,
// toolbar and side panels included. Every click and pointer movement goes through to the
// widgets below, and the screen reader never meets it. At full brightness it is hidden.
class DimmingOverlay final : public QWidget {
    Q_OBJECT

public:
    // Covers `target` and stays on top of its other children.
    explicit DimmingOverlay(QWidget& target);

    // 0.2 (darkest) … 1.0 (no dimming); anything outside is clamped.
    void setBrightness(double brightness);
    double brightness() const { return brightness_; }
    // The opacity of the black layer.
    static double opacity(double brightness);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cover();

    QWidget& target_;
    double brightness_ = 1;
};

} // namespace viruro
