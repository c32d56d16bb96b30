#include "views/crew/ChatListView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include "crew/CrewLink.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/crew/ChatBubble.h"
#include "views/crew/ChatBubbleDelegate.h"
#include "views/crew/ChatListModel.h"

namespace viruro {

ChatListView::ChatListView(CrewLink& crew, QWidget* parent) : QListView(parent), crew_(crew)
{
    model_ = new ChatListModel(crew, this);
    delegate_ = new ChatBubbleDelegate(*model_, this);
    delegate_->onAcknowledge = [this](const Uuid& id) { crew_.acknowledge(id); };
    setModel(model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Crew chat"));

    placeholder_ = new RoleLabel(QStringLiteral("Messages to the whole crew appear here."),
        Typography::font(TextStyle::callout), ColorRole::secondary, viewport());
    placeholder_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placeholder_->setWordWrap(true);

    glide_.setDuration(scrollDuration);
    glide_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&glide_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });

    connect(model_, &ChatListModel::lastMessageChanged, this, &ChatListView::followNewest);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ChatListView::refreshPlaceholder);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ChatListView::refreshPlaceholder);
    connect(model_, &QAbstractItemModel::modelReset, this, &ChatListView::refreshPlaceholder);
    refreshPlaceholder();
}

void ChatListView::copyCurrent() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        QApplication::clipboard()->setText(current.data(Qt::DisplayRole).toString());
}

void ChatListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // Coming on screen, the newest message sits at the bottom at once.
    glide_.stop();
    doItemsLayout();
    scrollToBottom();
}

void ChatListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    refreshPlaceholder();
}

void ChatListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyCurrent();
        return;
    }
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && current.isValid()
        && ChatBubble::footer(model_->message(current.row()), model_->isMine(current.row()), crew_.stationName())
            == ChatBubble::Footer::gotIt) {
        crew_.acknowledge(model_->message(current.row()).id);
        return;
    }
    QListView::keyPressEvent(event);
}

void ChatListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        delegate_->clearLayouts();
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}

void ChatListView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex under = indexAt(event->pos());
    if (!under.isValid())
        return;
    setCurrentIndex(under);
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, &ChatListView::copyCurrent);
    menu.exec(event->globalPos());
}

void ChatListView::followNewest()
{
    if (!isVisible())
        return;
    // Laid out now, so the bottom is where the newest message ends.
    doItemsLayout();
    QScrollBar* bar = verticalScrollBar();
    glide_.stop();
    if (bar->value() == bar->maximum())
        return;
    glide_.setStartValue(bar->value());
    glide_.setEndValue(bar->maximum());
    glide_.start();
}

void ChatListView::refreshPlaceholder()
{
    placeholder_->setVisible(model_->rowCount() == 0);
    const int margin = ChatBubbleDelegate::inset;
    placeholder_->setGeometry(margin, 40, std::max(0, viewport()->width() - 2 * margin),
        placeholder_->heightForWidth(std::max(1, viewport()->width() - 2 * margin)));
}

} // namespace viruro
