#pragma once

#include <optional>

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace viruro {

// A small indeterminate activity indicator: twelve spokes, one bright, turning while it is
// on screen.
class ActivitySpinner final : public QWidget {
public:
    explicit ActivitySpinner(QColor color, QWidget* parent = nullptr);

    // Fills its square with `colour` under the spokes, which must be what lies under it, so
    // that a turn repaints the spinner alone rather than every layer beneath it. None: the
    // spokes are drawn over whatever lies under them.
    void setBackground(std::optional<QColor> colour);

    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int spokes = 12;

    QColor color_;
    std::optional<QColor> background_;
    QTimer timer_;
    int step_ = 0;
};

} // namespace viruro
