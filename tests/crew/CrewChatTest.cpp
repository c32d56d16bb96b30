/*
 * Tests CrewChat's message store: storing each message once, ordering by date with arrival order
 * for ties, a cap of five hundred, unread and urgent counts that skip this station's own posts,
 * acknowledgements, and picking the newest messages within a count and byte limit. The fixture
 * names the station FOH.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crew/CrewChat.h"
#include "crew/CrewJson.h"
#include "crew/CrewMessage.h"
#include "TestDates.h"

using namespace viruro;

namespace {

ChatMessage message(const std::string& sender, const std::string& text, double at, bool urgent = false)
{
    return ChatMessage::make(sender, text, test::at(at), urgent);
}

std::vector<std::string> texts(const ChatMessages& messages)
{
    std::vector<std::string> result;
    for (const ChatMessage& m : messages)
        result.push_back(m.text);
    return result;
}

class CrewChatTest : public ::testing::Test {
protected:
    void SetUp() override { chat.setStationName("FOH"); }
    CrewChat chat;
};

} // namespace

TEST_F(CrewChatTest, AMessageThatArrivesTwiceIsStoredAndCountedOnce)
{
    ChatMessage urgent = message("Monitors", "Mic dead: VARNOCK", 1, true);
    // The flag marks a direct arrival, false being one from a history; receive returns true only
    // for a message not yet stored.
    EXPECT_TRUE(chat.receive(urgent, true));
    // Again in a history, and once more directly.
    EXPECT_FALSE(chat.receive(urgent, false));
    EXPECT_FALSE(chat.receive(urgent, true));
    EXPECT_EQ(chat.messages().size(), 1u);
    EXPECT_EQ(chat.unreadCount(), 1);
    EXPECT_EQ(chat.urgentFlashCount(), 1);
}

TEST_F(CrewChatTest, MessagesAreOrderedByDateAndEqualDatesKeepArrivalOrder)
{
    chat.receive(message("A", "second", 2), false);
    chat.receive(message("A", "third", 3), false);
    chat.receive(message("A", "first", 1), false);
    chat.receive(message("B", "also third", 3), false);
    chat.receive(message("B", "between", 2.5), false);
    // Equal dates keep arrival order, so third precedes also third, and between, at 2.5, falls
    // between dates 2 and 3.
    EXPECT_EQ(texts(chat.messages()),
        (std::vector<std::string>{"first", "second", "between", "third", "also third"}));
}

TEST_F(CrewChatTest, TheOldestMessageGivesWayBeyondFiveHundred)
{
    for (int i = 0; i < 500; ++i)
        chat.receive(message("A", std::to_string(i), i), false);
    chat.receive(message("A", "newest", 1000), false);
    ASSERT_EQ(chat.messages().size(), 500u);
    // Message 0 was the oldest, so the five hundred and first receive drops it and text 1 comes
    // first.
    EXPECT_EQ(chat.messages().front().text, "1");
    EXPECT_EQ(chat.messages().back().text, "newest");
}

TEST_F(CrewChatTest, CountsUnreadAndUrgentMessagesThatThisStationDidNotSend)
{
    chat.post(message("FOH", "sent here", 0.5, true));
    chat.receive(message("Monitors", "hello", 1), true);
    chat.receive(message("Monitors", "history", 2, true), false);
    // Only what this station sent is its own, whatever the name on it.
    chat.receive(message("FOH", "another station named like this one", 3, true), true);
    // Unread counts direct arrivals from others, hello and the last message, giving 2; the flash
    // count takes only direct urgent ones, giving 1, while pendingUrgent also holds the urgent
    // message from the history.
    EXPECT_EQ(chat.unreadCount(), 2);
    EXPECT_EQ(chat.urgentFlashCount(), 1);
    EXPECT_EQ(texts(chat.pendingUrgent()),
        (std::vector<std::string>{"history", "another station named like this one"}));
    EXPECT_TRUE(chat.isOwn(chat.messages().front()));
    EXPECT_FALSE(chat.isOwn(chat.messages().back()));

    chat.setChatVisible(true);
    // A visible chat clears the unread count and keeps new arrivals from counting, but urgent
    // messages still add to the flash count.
    EXPECT_EQ(chat.unreadCount(), 0);
    chat.receive(message("Monitors", "Feedback", 4, true), true);
    EXPECT_EQ(chat.unreadCount(), 0);
    EXPECT_EQ(chat.urgentFlashCount(), 2);

    chat.setChatVisible(false);
    for (int i = 0; i < 3; ++i)
        chat.receive(message("Monitors", "unread", 5 + i), true);
    EXPECT_EQ(chat.unreadCount(), 3);
    chat.setChatVisible(true);
    EXPECT_EQ(chat.unreadCount(), 0);
    chat.setChatVisible(false);
    EXPECT_EQ(chat.unreadCount(), 0);

    chat.clear();
    EXPECT_TRUE(chat.messages().empty());
    // clear() empties the messages but leaves the flash count as it was.
    EXPECT_EQ(chat.urgentFlashCount(), 2);
}

TEST_F(CrewChatTest, OnlyThisStationsAcknowledgementEndsAPendingMessageAndEachStationIsListedOnce)
{
    ChatMessage urgent = message("Monitors", "Mic dead", 1, true);
    chat.receive(urgent, true);
    // Another station's acknowledgement is recorded but leaves the message pending here.
    chat.applyAcknowledgement(urgent.id, "Stage Left");
    EXPECT_EQ(chat.pendingUrgent().size(), 1u);
    chat.applyAcknowledgement(urgent.id, "FOH");
    chat.applyAcknowledgement(urgent.id, "FOH");
    chat.applyAcknowledgement(Uuid::random(), "FOH");
    // The repeated FOH acknowledgement is listed once, and the unknown id changes nothing.
    EXPECT_EQ(chat.messages().front().acknowledgedBy, (std::vector<std::string>{"Stage Left", "FOH"}));
    EXPECT_TRUE(chat.pendingUrgent().empty());
}

TEST_F(CrewChatTest, TheHistoryKeepsTheNewestMessagesWithinItsCountAndBytes)
{
    for (int i = 0; i < 120; ++i)
        chat.receive(message("A", std::string(1000, 'x') + std::to_string(i), i), false);
    // 120 messages of about 1000 bytes each: with a loose byte limit the count of 100 decides, so
    // messages 20 to 119 are kept.
    ChatMessages hundred = chat.newest(100, 1024 * 1024);
    ASSERT_EQ(hundred.size(), 100u);
    EXPECT_EQ(hundred.front().text.substr(1000), "20");
    EXPECT_EQ(hundred.back().text.substr(1000), "119");

    ChatMessages fitting = chat.newest(100, 20'000);
    std::string json = CrewMessage{CrewMessage::History{fitting}}.encoded();
    // With 20 000 bytes the size limit decides: the encoded history stays within it plus 32 bytes
    // and still ends on the newest message, and a 10-byte limit fits none.
    EXPECT_LE(json.size(), 20'000u + 32);
    EXPECT_GE(fitting.size(), 15u);
    EXPECT_EQ(fitting.back().text.substr(1000), "119");
    EXPECT_TRUE(chat.newest(100, 10).empty());
}
