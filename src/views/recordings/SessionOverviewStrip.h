#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include "sessions/SessionOverview.h"

class QProgressBar;

namespace viruro {

// The level of each overview column as a line across a rectangle: the quietest audible
// column on a line 2 points above the bottom, at least 20 dB over 90 % of the height.
namespace LevelTrace {

// Empty with fewer than two levels or none above 0 dB.
QPainterPath path(const std::vector<double>& levels, const QRectF& rect);

} // namespace LevelTrace

// The whole recorded show in one strip: the overview's spectrogram with its level trace,
// a mark at every cue start, the playhead, and under the pointer the show time there.
// Pressing or dragging asks for a seek; the screen reader sees one adjustable element
// stepping 30 s. It draws the values it is given and holds no replay of its own.
class SessionOverviewStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double accessibilityStep = 30;

    explicit SessionOverviewStrip(QWidget* parent = nullptr);

    // The overview once it is built; until then a progress indicator shows.
    void setOverview(std::optional<SessionOverview> overview);
    const std::optional<SessionOverview>& overview() const { return overview_; }
    void setPlayhead(double position, double duration);
    // The playhead position of every cue start that has one.
    void setCueMarks(std::vector<double> positions);

    double position() const { return position_; }
    // The duration that positions on the strip are measured against: never below 1 ms.
    double shownDuration() const;
    // The hover label's text, while the pointer is over the strip.
    std::optional<QString> hoverText() const;
    // The show time under a horizontal position, for a strip `width` wide; positions
    // outside the strip are taken at its edges.
    static double time(double x, double width, double duration);

    // The spectrogram, made once per overview and appearance; null without one.
    const QImage& image() const { return image_; }
    // The image of `overview`: a pixel per column and fine band, the highest band at the
    // top, through the spectrogram palette over a 60 dB scale fitted to its loudest cell.
    // Nothing for an overview without columns or whose cells do not fill every column.
    static std::optional<QImage> makeImage(const SessionOverview& overview, bool dark);

    // "12:04 of 1:47:30".
    QString accessibleValue() const;
    // What the screen reader's increment and decrement do.
    void increment();
    void decrement();

    QSize sizeHint() const override;

signals:
    void seekRequested(double seconds);
    void skipRequested(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildImage();
    void seekTo(double x);
    void setHoverX(std::optional<double> x);
    void announceValue();

    std::optional<SessionOverview> overview_;
    double position_ = 0;
    double duration_ = 0;
    std::vector<double> cueMarks_;
    std::optional<double> hoverX_;
    QImage image_;
    bool imageIsDark_ = false;
    QProgressBar* progress_;
};

} // namespace viruro
