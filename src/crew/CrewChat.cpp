/*
 * Keeps one station's chat in date order with at most capacity messages, each identity once, and
 * drives the unread and urgent-flash counters. Live traffic enters through receive with counting
 * on, this station's own messages through post and a joining station's history through
 * receiveHistory; neither of the latter two counts. sent_ marks which messages are this station's,
 * and isOwn decides both which messages count and which are pending acknowledgement. Every change
 * to messages_ emits messagesChanged, and the unread count signals only when its value changes.
 */
#include "crew/CrewChat.h"

#include <algorithm>

#include "crew/CrewJson.h"

namespace viruro {

CrewChat::CrewChat(QObject* parent)
    : QObject(parent)
{
}

void CrewChat::setChatVisible(bool visible)
{
    // Showing the chat clears the unread count even when the panel was already marked visible.
    if (visible)
        setUnreadCount(0);
    if (isChatVisible_ == visible)
        return;
    isChatVisible_ = visible;
    emit isChatVisibleChanged();
}

ChatMessages CrewChat::pendingUrgent() const
{
    ChatMessages pending;
    for (const ChatMessage& message : messages_) {
        const auto& seen = message.acknowledgedBy;
        if (message.isUrgent && !isOwn(message)
            && std::find(seen.begin(), seen.end(), stationName_) == seen.end())
            pending.push_back(message);
    }
    return pending;
}

void CrewChat::post(const ChatMessage& message)
{
    // Recorded before receive so isOwn is already true when views react to messagesChanged.
    sent_.insert(message.id);
    receive(message, false);
}

bool CrewChat::isOwn(const ChatMessage& message) const
{
    return sent_.contains(message.id);
}

bool CrewChat::receive(const ChatMessage& message, bool counting)
{
    if (holds(message.id))
        return false;
    // After the last message dated no later, so equal dates keep their arrival order.
    auto after = std::find_if(
        messages_.rbegin(), messages_.rend(), [&](const ChatMessage& m) { return m.date <= message.date; });
    // Example: dates [1, 3, 3, 5] and a new message dated 3: the reverse search stops at the
    // second 3, and base() places the new one at index 3, before the 5.
    messages_.insert(after.base(), message);
    if (messages_.size() > capacity)
        messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(messages_.size() - capacity));
    emit messagesChanged();

    if (counting && !isOwn(message)) {
        if (!isChatVisible_)
            setUnreadCount(unreadCount_ + 1);
        if (message.isUrgent) {
            // The flash count rises even while the chat is visible, and clear() leaves it
            // untouched.
            ++urgentFlashCount_;
            emit urgentFlashCountChanged();
        }
    }
    return true;
}

bool CrewChat::receiveHistory(const ChatMessage& message)
{
    // Own before the views hear of it; one already here stays as it came.
    if (message.sender == stationName_ && !holds(message.id))
        sent_.insert(message.id);
    return receive(message, false);
}

void CrewChat::applyAcknowledgement(const Uuid& messageID, const std::string& station)
{
    auto message
        = std::find_if(messages_.begin(), messages_.end(), [&](const ChatMessage& m) { return m.id == messageID; });
    if (message == messages_.end())
        return;
    auto& seen = message->acknowledgedBy;
    // A repeated acknowledgement from the same station changes nothing and emits no signal.
    if (std::find(seen.begin(), seen.end(), station) != seen.end())
        return;
    seen.push_back(station);
    emit messagesChanged();
}

void CrewChat::clear()
{
    // sent_ is kept, so a message this station posted stays its own should it come back in a later
    // history.
    messages_.clear();
    emit messagesChanged();
    setUnreadCount(0);
}

ChatMessages CrewChat::newest(std::size_t count, std::size_t byteBudget) const
{
    const std::size_t available = std::min(count, messages_.size());
    std::size_t used = 0;
    std::size_t taken = 0;
    // Walks from the newest message backward and stops at the first one that breaks the budget.
    // Example: budget 100 and three messages of 40 bytes each take 41 + 41 = 82, then the third
    // would reach 123, so two are returned.
    for (auto message = messages_.rbegin(); taken < available; ++message, ++taken) {
        // One separating comma per message is counted too. A message that cannot be written
        // would sink the whole history, so the history ends before it.
        std::size_t size = 0;
        try {
            size = CrewJson::text(message->toJson()).size() + 1;
        } catch (const JsonEncodingError&) {
            break;
        }
        if (used + size > byteBudget)
            break;
        used += size;
    }
    // The taken messages are the last `taken` of messages_, so the copy comes out oldest first.
    return ChatMessages(messages_.end() - static_cast<std::ptrdiff_t>(taken), messages_.end());
}

bool CrewChat::holds(const Uuid& id) const
{
    // A linear scan; with capacity at 500 it stays short.
    return std::any_of(messages_.begin(), messages_.end(), [&](const ChatMessage& m) { return m.id == id; });
}

void CrewChat::setUnreadCount(int count)
{
    if (unreadCount_ == count)
        return;
    unreadCount_ = count;
    emit unreadCountChanged();
}

} // namespace viruro
