#include "views/crew/CrewChatToolbarButton.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "crew/CrewChat.h"
#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

QFont badgeFont()
{
    return Typography::font(TextStyle::caption2, QFont::Bold);
}

} // namespace

CrewChatToolbarButton::CrewChatToolbarButton(const CrewChat& chat, QWidget* parent)
    : QToolButton(parent), chat_(chat)
{
    action_ = new QAction(Symbols::icon(Symbol::bubbles, ColorRole::secondary), QStringLiteral("Crew Chat"), this);
    action_->setCheckable(true);
    action_->setShortcut(QKeySequence(shortcut));
    // Only while the button is in the window: a station outside a crew has no chat.
    action_->setShortcutContext(Qt::WindowShortcut);
    action_->setToolTip(QStringLiteral("Crew chat (%1)").arg(QKeySequence(shortcut).toString(QKeySequence::NativeText)));
    setDefaultAction(action_);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAccessibleName(QStringLiteral("Crew Chat"));
    // Room for the badge beyond the top trailing corner of the symbol.
    setMinimumSize(44, 32);
    connect(action_, &QAction::toggled, this, &CrewChatToolbarButton::presentedChanged);
    connect(&chat, &CrewChat::unreadCountChanged, this, &CrewChatToolbarButton::refreshBadge);
    refreshBadge();
}

QString CrewChatToolbarButton::badgeText(int unread)
{
    if (unread <= 0)
        return {};
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString CrewChatToolbarButton::spokenValue(int unread)
{
    return unread > 0 ? QStringLiteral("%1 unread").arg(unread) : QString();
}

bool CrewChatToolbarButton::isPresented() const
{
    return action_->isChecked();
}

void CrewChatToolbarButton::setPresented(bool presented)
{
    action_->setChecked(presented);
}

void CrewChatToolbarButton::refreshBadge()
{
    badge_ = badgeText(chat_.unreadCount());
    setAccessibleDescription(spokenValue(chat_.unreadCount()));
    update();
}

QRectF CrewChatToolbarButton::badgeRect() const
{
    const QFontMetricsF metrics(badgeFont());
    const double height = std::max(16.0, std::ceil(metrics.height()));
    const double width = std::max(16.0, std::ceil(metrics.horizontalAdvance(badge_)) + 8);
    // Over the symbol's top trailing corner, moved 8 right and 6 up, inside the button.
    const QSize icon = iconSize();
    const double right = std::min((this->width() + icon.width()) / 2.0 + 8, static_cast<double>(this->width()));
    const double top = std::max((this->height() - icon.height()) / 2.0 - 6, 0.0);
    const QPointF centre(right - width / 2, top + height / 2);
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

void CrewChatToolbarButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (badge_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = badgeRect();
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, DisplayColors::color(ColorRole::red, palette()));
    painter.setPen(Qt::white);
    painter.setFont(badgeFont());
    painter.drawText(area, Qt::AlignCenter, badge_);
}

} // namespace viruro
