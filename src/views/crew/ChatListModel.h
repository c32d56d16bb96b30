#pragma once

#include <optional>
#include <string>

#include <QAbstractListModel>

#include "common/Uuid.h"
#include "crew/CrewChat.h"

namespace viruro {

class CrewLink;

// The crew chat as rows for the chat list, oldest first. It follows the chat by telling
// the list exactly which rows came, went or changed, so the list keeps its scroll position
// and lays out only what it must. Main thread only.
class ChatListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ChatListModel(const CrewLink& crew, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The text (display, copy) and the spoken form of a row.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const ChatMessage& message(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // Whether this station wrote the row's message.
    bool isMine(int row) const;
    const std::string& stationName() const;

signals:
    // The newest message is another one than before (not emitted when the chat empties).
    void lastMessageChanged();

private:
    void sync();

    const CrewLink& crew_;
    ChatMessages rows_;
    std::optional<Uuid> lastID_;
};

} // namespace viruro
