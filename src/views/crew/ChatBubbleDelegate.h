#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>

#include "common/Uuid.h"
#include "views/crew/ChatBubble.h"

class QTextLayout;

namespace viruro {

class ChatListModel;

// Paints each row of the chat list as a chat bubble, and presses its "Got It". Every
// message is laid out once per width and acknowledgement state and kept, so a long chat
// lays out and scrolls at the cost of the rows on screen.
class ChatBubbleDelegate final : public QStyledItemDelegate {
public:
    // Space around the rows: 12 on every side of the list, 10 between rows.
    static constexpr int inset = 12;
    static constexpr int rowSpacing = 10;

    // The parts of one bubble, in the coordinates of its row's content (the row without its
    // space around).
    struct Geometry {
        int width = 0;
        bool isMine = false;
        std::size_t acknowledgements = 0;
        ChatBubble::Footer footer = ChatBubble::Footer::none;
        QSizeF size;
        QRectF header;
        QRectF bubble;
        QRectF icon;
        QPointF textOrigin;
        std::shared_ptr<QTextLayout> text;
        QRectF footerArea;
        QString footerText;
    };

    explicit ChatBubbleDelegate(const ChatListModel& model, QObject* parent = nullptr);
    ~ChatBubbleDelegate() override;

    // Called with the message whose "Got It" is pressed.
    std::function<void(const Uuid&)> onAcknowledge;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // The laid-out bubble of `row` in a list `listWidth` wide.
    const Geometry& geometry(int row, int listWidth) const;
    // The "Got It" button of `row` in the list's coordinates, when it has one.
    std::optional<QRectF> gotItArea(const QRect& rowRect, int row) const;
    // Forgets every layout: the fonts changed.
    void clearLayouts();

private:
    Geometry layOut(int row, int listWidth) const;
    // The space above and below a row's content: the list's inset at its ends, half the
    // row spacing between rows.
    QMarginsF padding(int row) const;

    struct UuidHash {
        std::size_t operator()(const Uuid& id) const;
    };

    const ChatListModel& model_;
    QFont headerFont_;
    QFont senderFont_;
    QFont textFont_;
    QFont footerFont_;
    QFont buttonFont_;
    mutable std::unordered_map<Uuid, Geometry, UuidHash> layouts_;
};

} // namespace viruro
