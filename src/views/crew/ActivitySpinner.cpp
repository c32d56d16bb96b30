/*
 * A timer firing every 83 ms advances step_ around the twelve spokes and repaints; it runs only
 * between the show and hide events. Each paint draws the twelve spokes rotated 30 degrees apart,
 * the brightest at step_ and each older one fainter.
 */
#include "views/crew/ActivitySpinner.h"

#include <algorithm>

#include <QPainter>

namespace viruro {

ActivitySpinner::ActivitySpinner(QColor color, QWidget* parent) : QWidget(parent), color_(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    timer_.setInterval(83);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
}

void ActivitySpinner::setBackground(std::optional<QColor> colour)
{
    if (colour == background_)
        return;
    background_ = colour;
    // An opaque paint event tells Qt the widget covers its whole rectangle, so a turn does not
    // repaint what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground, !background_);
    setAttribute(Qt::WA_OpaquePaintEvent, background_.has_value());
    update();
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (background_)
        painter.fillRect(rect(), *background_);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // The stroke scales with the smaller side but never goes below 1.5 px: an 18 px square gives 2
    // px.
    QPen pen(color_, std::max(1.5, side / 9), Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        QColor shade = color_;
        // Age counts steps since a spoke was bright: at step 3, spoke 5 has age (3 − 5 + 12) % 12
        // = 10 and alpha max(0.25, 1 − 10/12) = 0.25, while spoke 3 has age 0 and full alpha.
        const int age = (step_ - spoke + spokes) % spokes;
        shade.setAlphaF(static_cast<float>(std::max(0.25, 1.0 - age / static_cast<double>(spokes))));
        pen.setColor(shade);
        painter.setPen(pen);
        // Each spoke runs from 26 % to 46 % of the side out from the centre.
        painter.drawLine(QPointF(0, -side * 0.26), QPointF(0, -side * 0.46));
        painter.rotate(360.0 / spokes);
    }
}

} // namespace viruro
