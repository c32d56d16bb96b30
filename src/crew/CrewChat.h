#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "common/Uuid.h"
#include "crew/ChatMessage.h"

namespace viruro {

using ChatMessages = std::vector<ChatMessage>;

// This station's copy of the crew chat: the messages in date order, the unread and
// urgent-flash counters and the urgent messages still waiting for this station's
// acknowledgement. It lives in memory for the run and survives role changes. The crew link
// feeds it and sends what it must; views read it. Main thread only.
class CrewChat final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::ChatMessages messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(int urgentFlashCount READ urgentFlashCount NOTIFY urgentFlashCountChanged)
    Q_PROPERTY(bool isChatVisible READ isChatVisible WRITE setChatVisible NOTIFY isChatVisibleChanged)

public:
    static constexpr std::size_t capacity = 500;

    explicit CrewChat(QObject* parent = nullptr);

    // Oldest first; at most `capacity`, no two with one identity.
    const ChatMessages& messages() const { return messages_; }
    // Messages from other stations that arrived while the chat was hidden.
    int unreadCount() const { return unreadCount_; }
    // Urgent messages from other stations since launch; it only rises.
    int urgentFlashCount() const { return urgentFlashCount_; }
    bool isChatVisible() const { return isChatVisible_; }
    // The chat panel says whether it is on screen; showing it clears the unread count.
    void setChatVisible(bool visible);
    // Urgent messages this station did not send and has not acknowledged, in chat order.
    ChatMessages pendingUrgent() const;

    // The name this station acknowledges in.
    const std::string& stationName() const { return stationName_; }
    void setStationName(std::string name) { stationName_ = std::move(name); }

    // Stores a message this station sends. Only such messages are its own, and those of the
    // history that carry its name: one that arrives live with this station's name on it came
    // from another station of that name, and counts.
    void post(const ChatMessage& message);
    // Whether this station sent it.
    bool isOwn(const ChatMessage& message) const;

    // Stores a message after the last one dated no later, unless its identity is known.
    // When `counting` and this station did not send it, it counts as unread while the chat
    // is hidden, and as a flash when urgent. True when it was stored.
    bool receive(const ChatMessage& message, bool counting);
    // Stores a message of the history a primary gives a station that joins its crew; it never
    // counts. One that carries this station's name and is new here was sent by this station
    // before it started again (or by an earlier station of its name): two stations of one name
    // are never both in a crew, so it is this station's own.
    bool receiveHistory(const ChatMessage& message);
    // Adds `station` to the message's acknowledgements, once; nothing for an unknown identity.
    void applyAcknowledgement(const Uuid& messageID, const std::string& station);
    // Empties this station's copy and the unread count; the flash count stays.
    void clear();

    // The newest messages, at most `count`, oldest first, whose JSON together stays within
    // `byteBudget`: what a new station receives as history.
    ChatMessages newest(std::size_t count, std::size_t byteBudget) const;

signals:
    void messagesChanged();
    void unreadCountChanged();
    void urgentFlashCountChanged();
    void isChatVisibleChanged();

private:
    bool holds(const Uuid& id) const;
    void setUnreadCount(int count);

    ChatMessages messages_;
    int unreadCount_ = 0;
    int urgentFlashCount_ = 0;
    bool isChatVisible_ = false;
    std::string stationName_;
    // The identities of the messages this station sent, and those of the history it takes
    // for its own.
    std::set<Uuid> sent_;
};

} // namespace viruro
