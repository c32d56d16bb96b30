#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace viruro {

// A small indeterminate activity indicator: twelve spokes, one bright, turning while it is
// on screen.
class ActivitySpinner final : public QWidget {
public:
    explicit ActivitySpinner(QColor color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int spokes = 12;

    QColor color_;
    QTimer timer_;
    int step_ = 0;
};

} // namespace viruro
