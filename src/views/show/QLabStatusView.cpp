/*
 * Paints a compact QLab status indicator: a coloured dot followed by the state's title, with the
 * workspace name as the tooltip and "QLab" plus the title as the spoken name. refresh runs on
 * stateChanged and workspaceNameChanged and caches the text and dot colour. sizeHint and
 * paintEvent use only those cached values and the current font.
 */
#include "views/show/QLabStatusView.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

constexpr double dotSize = 7;
constexpr double spacing = 6;

} // namespace

QLabStatusView::QLabStatusView(QLabClient& qlab, QWidget* parent) : QWidget(parent), qlab_(qlab)
{
    setFont(Typography::font(TextStyle::subheadline));
    connect(&qlab_, &QLabClient::stateChanged, this, &QLabStatusView::refresh);
    connect(&qlab_, &QLabClient::workspaceNameChanged, this, &QLabStatusView::refresh);
    refresh();
}

// off gives a half-opaque secondary dot, connecting a yellow one and connected a green one; each
// remaining problem state gives orange.
QLabStatusView::DotColor QLabStatusView::dotColor(QLabClient::State state)
{
    switch (state) {
    case QLabClient::State::off:
        return {ColorRole::secondary, 0.5};
    case QLabClient::State::connecting:
        return {ColorRole::yellow};
    case QLabClient::State::connected:
        return {ColorRole::green};
    case QLabClient::State::noWorkspace:
    case QLabClient::State::passcodeRequired:
    case QLabClient::State::disconnected:
        return {ColorRole::orange};
    }
    return {ColorRole::orange};
}

QString QLabStatusView::toolTipText(const OptionalString& workspace)
{
    return workspace ? QStringLiteral("Workspace: ") + OutsideText::isolated(*workspace) : QString();
}

QString QLabStatusView::spokenText(QLabClient::State state)
{
    return QStringLiteral("QLab ") + QLabClient::title(state);
}

void QLabStatusView::refresh()
{
    const QString text = QLabClient::title(qlab_.state());
    const DotColor dot = dotColor(qlab_.state());
    setToolTip(toolTipText(qlab_.workspaceName()));
    setAccessibleName(spokenText(qlab_.state()));
    // The tooltip and accessible name are reset every time, because the workspace name can change
    // while the state stays the same. A repaint follows only when the text or dot differs, and a
    // relayout only when the text does, since the dot's size is fixed.
    if (text == text_ && dot == dot_)
        return;
    const bool resized = text != text_;
    text_ = text;
    dot_ = dot;
    if (resized)
        updateGeometry();
    update();
}

QSize QLabStatusView::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The width is dot plus gap plus the text's advance, rounded up; the height is one line of the
    // current font.
    const double width = dotSize + spacing + metrics.horizontalAdvance(text_);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height())));
}

void QLabStatusView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const double centre = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(DisplayColors::color(dot_.role, palette(), dot_.opacity));
    painter.drawEllipse(QRectF(0, centre - dotSize / 2, dotSize, dotSize));
    painter.setPen(DisplayColors::color(ColorRole::secondary, palette()));
    // Centres the text's ascent and descent box on the middle line; with a height of 20, ascent 12
    // and descent 4, the baseline is 10 + (12 − 4) / 2 = 14.
    const double baseline = centre + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(dotSize + spacing, baseline), text_);
}

void QLabStatusView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A font change alters the size hint and needs a relayout as well as a repaint; a palette
    // change only repaints.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
}

} // namespace viruro
