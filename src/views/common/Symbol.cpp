#include "views/common/Symbol.h"

#include <cmath>
#include <numbers>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace viruro {

namespace Symbols {

namespace {

void drawSun(QPainter& painter, const QRectF& rect, double core, double rayStart, double rayEnd)
{
    const QPointF centre = rect.center();
    const double r = std::min(rect.width(), rect.height()) / 2;
    painter.drawEllipse(centre, r * core, r * core);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * r * rayStart, centre + direction * r * rayEnd);
    }
}

} // namespace

void draw(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - unit / 2, rect.center().y() - unit / 2, unit, unit);
    QPen pen(color, std::max(1.0, unit / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::sunMin:
        painter.setBrush(color);
        drawSun(painter, box, 0.28, 0.5, 0.68);
        break;
    case Symbol::sunMax:
        painter.setBrush(color);
        drawSun(painter, box, 0.36, 0.58, 0.95);
        break;
    case Symbol::recordCircle:
        painter.drawEllipse(box.adjusted(unit * 0.08, unit * 0.08, -unit * 0.08, -unit * 0.08));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box.center(), unit * 0.22, unit * 0.22);
        break;
    case Symbol::filledCircle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box);
        break;
    case Symbol::micSlash: {
        const double w = unit * 0.3;
        const QRectF capsule(box.center().x() - w / 2, box.top() + unit * 0.08, w, unit * 0.52);
        painter.drawRoundedRect(capsule, w / 2, w / 2);
        QPainterPath cup;
        cup.moveTo(box.left() + unit * 0.24, box.top() + unit * 0.42);
        cup.quadTo(box.center().x(), box.top() + unit * 0.98, box.right() - unit * 0.24, box.top() + unit * 0.42);
        painter.drawPath(cup);
        painter.drawLine(QPointF(box.center().x(), box.top() + unit * 0.72), QPointF(box.center().x(), box.bottom() - unit * 0.06));
        painter.drawLine(box.topLeft() + QPointF(unit * 0.12, unit * 0.12), box.bottomRight() - QPointF(unit * 0.12, unit * 0.12));
        break;
    }
    case Symbol::warningTriangle: {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top() + unit * 0.06);
        triangle.lineTo(box.right() - unit * 0.02, box.bottom() - unit * 0.08);
        triangle.lineTo(box.left() + unit * 0.02, box.bottom() - unit * 0.08);
        triangle.closeSubpath();
        painter.setBrush(color);
        painter.drawPath(triangle);
        // The mark is cut out of the triangle.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, unit / 10, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.center().x(), box.top() + unit * 0.38), QPointF(box.center().x(), box.top() + unit * 0.62));
        painter.drawPoint(QPointF(box.center().x(), box.top() + unit * 0.76));
        break;
    }
    case Symbol::internalDrive: {
        const QRectF body = box.adjusted(unit * 0.04, unit * 0.26, -unit * 0.04, -unit * 0.26);
        painter.drawRoundedRect(body, unit * 0.1, unit * 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(body.right() - unit * 0.18, body.center().y()), unit * 0.06, unit * 0.06);
        break;
    }
    case Symbol::play: {
        QPainterPath triangle;
        triangle.moveTo(box.left() + unit * 0.2, box.top() + unit * 0.1);
        triangle.lineTo(box.right() - unit * 0.1, box.center().y());
        triangle.lineTo(box.left() + unit * 0.2, box.bottom() - unit * 0.1);
        triangle.closeSubpath();
        painter.setBrush(color);
        painter.drawPath(triangle);
        break;
    }
    case Symbol::listBullet:
        for (int i = 0; i < 3; ++i) {
            const double y = box.top() + unit * (0.22 + 0.28 * i);
            painter.drawPoint(QPointF(box.left() + unit * 0.12, y));
            painter.drawLine(QPointF(box.left() + unit * 0.32, y), QPointF(box.right() - unit * 0.06, y));
        }
        break;
    }
    painter.restore();
}

QIcon icon(Symbol symbol, const QColor& color, int size)
{
    const double ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, symbol, QRectF(0, 0, size, size), color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace Symbols

SymbolView::SymbolView(Symbol symbol, ColorRole role, int size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), role_(role), size_(size)
{
    setFixedSize(size_, size_);
}

void SymbolView::setSymbol(Symbol symbol, ColorRole role)
{
    symbol_ = symbol;
    role_ = role;
    update();
}

void SymbolView::setSymbolSize(int size)
{
    size_ = size;
    setFixedSize(size_, size_);
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbols::draw(painter, symbol_, QRectF(rect()), DisplayColors::color(role_, palette()));
}

} // namespace viruro
