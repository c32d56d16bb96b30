/*
 * Checks the crew wire format from both ends. CrewMessage::encoded must produce fixed JSON text.
 * CrewMessage::decode must return each kind unchanged, accept the looser forms other stations may
 * write, and throw JsonDecodingError for any fault rather than return part of a message. Encoding
 * throws JsonEncodingError for a non-finite number or for text that is not valid UTF-8. The
 * ChatMessage tests cover the character limit on text and fresh identities; the QuickAlert tests
 * cover alert texts, raw-value round trips and which alerts are urgent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "crew/CrewMessage.h"
#include "crew/QuickAlert.h"
#include "TestDates.h"

using namespace viruro;

namespace {

// Shared identity for urgentChat and the acknowledge cases, so the expected JSON can spell it out;
// decode must also accept its lower-case form.
const Uuid kMessageID = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

ChatMessage urgentChat()
{
    ChatMessage chat;
    chat.id = kMessageID;
    chat.sender = "FOH";
    chat.text = "Cue 12/13 go";
    chat.date = DateText::fromReferenceSeconds(787654321.125);
    chat.isUrgent = true;
    chat.alert = QuickAlert::micDead;
    chat.cue = "12";
    chat.acknowledgedBy = {"Stage Left", "Monitors"};
    return chat;
}

CrewMessage decodeText(const char* text)
{
    return CrewMessage::decode(text);
}

} // namespace

TEST(CrewMessage, WritesTheExactBytesEveryStationWrites)
{
    // Hello writes its fields by name, while Roster, Chat, History and Interval wrap their one
    // value under the key "_0".
    EXPECT_EQ((CrewMessage{CrewMessage::Hello{"FOH", CrewRole::primary}}.encoded()),
        R"({"hello":{"station":"FOH","role":"primary"}})");
    EXPECT_EQ(CrewMessage{CrewMessage::Roster{}}.encoded(), R"({"roster":{"_0":[]}})");
    EXPECT_EQ((CrewMessage{CrewMessage::Acknowledge{kMessageID, "Monitors"}}.encoded()),
        R"({"acknowledge":{"messageID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","station":"Monitors"}})");
    // A slash inside any string is escaped; alert and cue are left out when absent.
    EXPECT_EQ(CrewMessage{CrewMessage::Chat{urgentChat()}}.encoded(),
        R"({"chat":{"_0":{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","sender":"FOH","text":"Cue 12\/13 go",)"
        R"("date":787654321.125,"isUrgent":true,"alert":"micDead","cue":"12","acknowledgedBy":["Stage Left","Monitors"]}}})");
    // With both optionals cleared, the alert and cue keys disappear, but the empty acknowledgedBy
    // is still written as an empty array.
    ChatMessage typed = urgentChat();
    typed.alert.reset();
    typed.cue.reset();
    typed.acknowledgedBy.clear();
    EXPECT_THAT(CrewMessage{CrewMessage::Chat{typed}}.encoded(),
        testing::EndsWith(R"("isUrgent":true,"acknowledgedBy":[]}}})"));
}

TEST(CrewMessage, EveryKindComesBackAsItWasWritten)
{
    // Each message is encoded, decoded and compared with the original, so every field, including
    // this inexact date fraction, must come back exactly.
    ChatMessage chat = urgentChat();
    // A date with a fraction that no binary fraction spells exactly.
    chat.date = test::t0 + Seconds(0.123456789);
    // The text needs escapes for the slash, the quotes and the backslash, and it carries multibyte
    // characters that must pass through unchanged.
    ChatMessage plain = ChatMessage::make("Stage Left", "a/b \"quoted\" \\ é 🎤", test::at(1));
    const CrewMessage messages[] = {
        {CrewMessage::Hello{"Monitors", CrewRole::secondary}},
        {CrewMessage::Interval{{0x00, 0xFB, 0xFF, 0x3E, 0x3F}}},
        {CrewMessage::Chat{chat}},
        {CrewMessage::Acknowledge{Uuid::random(), "FOH"}},
        {CrewMessage::History{{chat, plain}}},
        {CrewMessage::History{}},
        {CrewMessage::Roster{{"FOH", "Monitors / Stage"}}},
    };
    // The encoded text is printed on failure, so a mismatch shows the wire form that lost the
    // value.
    for (const CrewMessage& message : messages)
        EXPECT_EQ(CrewMessage::decode(message.encoded()), message) << message.encoded();
}

TEST(CrewMessage, ReadsWhatOtherStationsMayWrite)
{
    // Either form of the slash, any key order, keys that name no kind, extra payload keys,
    // a lower-case identity and null optionals.
    auto chat = decodeText(R"({"note":1,"chat":{"extra":true,"_0":{"acknowledgedBy":[],"isUrgent":false,)"
                           R"("date":-0.5,"text":"a\/b/c","sender":"S","id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f",)"
                           R"("alert":null,"cue":null}}})");
    // std::get throws if decode produced another kind, so this line also checks which kind was
    // read.
    const auto& message = std::get<CrewMessage::Chat>(chat.payload).message;
    EXPECT_EQ(message.text, "a/b/c");
    EXPECT_EQ(message.id, kMessageID);
    // Negative dates, before the reference moment, are accepted.
    EXPECT_EQ(message.date, DateText::fromReferenceSeconds(-0.5));
    EXPECT_EQ(message.alert, std::nullopt);
    EXPECT_EQ(message.cue, std::nullopt);

    // An empty History and a short base64 Interval, both wrapped under "_0", must read back like
    // the written forms.
    EXPECT_EQ(decodeText(R"({"history":{"_0":[]}})"), CrewMessage{CrewMessage::History{}});
    EXPECT_EQ(decodeText(R"({"interval":{"_0":"AAE="}})"), (CrewMessage{CrewMessage::Interval{{0x00, 0x01}}}));
}

TEST(CrewMessage, RefusesEveryMalformedMessageWhole)
{
    const std::string chatStart = R"({"chat":{"_0":{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","sender":"S",)"
                                  R"("text":"t","date":1,)";
    // Each text must throw: empty or cut-off JSON, a top level that is no object, a payload of the
    // wrong JSON type, an unknown role or alert, a null or missing field, a short identity, base64
    // with a bad length, misplaced padding, a line break or URL-safe letters, an Interval given as
    // an array, and chats missing acknowledgedBy or giving isUrgent, id or date in the wrong form.
    const std::string cases[] = {
        "",
        R"({"roster":)",
        "[]",
        R"({"roster":[]})",
        R"({"hello":null})",
        R"({"hello":{"station":"FOH","role":"observer"}})",
        R"({"hello":{"station":null,"role":"primary"}})",
        R"({"hello":{"role":"primary"}})",
        R"({"acknowledge":{"messageID":"E621E1F8-C36C-495A-93FC","station":"FOH"}})",
        R"({"roster":{"_0":["FOH",2]}})",
        R"({"interval":{"_0":"AAE"}})",
        R"({"interval":{"_0":"AA=E"}})",
        R"({"interval":{"_0":"A==="}})",
        R"({"interval":{"_0":"AA\nE"}})",
        R"({"interval":{"_0":"AA-_"}})",
        R"({"interval":{"_0":[0,1]}})",
        chatStart + R"("isUrgent":false}}})",
        chatStart + R"("isUrgent":false,"acknowledgedBy":[],"alert":"siren"}}})",
        chatStart + R"("isUrgent":0,"acknowledgedBy":[]}}})",
        R"({"chat":{"_0":{"id":"X","sender":"S","text":"t","date":1,"isUrgent":false,"acknowledgedBy":[]}}})",
        R"({"chat":{"_0":{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","sender":"S","text":"t","date":"1",)"
        R"("isUrgent":false,"acknowledgedBy":[]}}})",
    };
    for (const std::string& text : cases)
        EXPECT_THROW(CrewMessage::decode(text), JsonDecodingError) << text;
}

TEST(CrewMessage, NeedsExactlyOneKindKey)
{
    // Unknown keys are ignored, as the "note" key above shows, so each text leaves a count of
    // known kind keys other than one and fails with the same message.
    for (const char* text : {R"({})", R"({"unknown":{}})",
             R"({"hello":{"station":"FOH","role":"primary"},"roster":{"_0":[]}})"}) {
        try {
            CrewMessage::decode(text);
            // Reached only if decode returned, which fails the test.
            ADD_FAILURE() << text;
        } catch (const JsonDecodingError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.") << text;
        }
    }
}

TEST(CrewMessage, CannotWriteANonFiniteNumberOrBrokenText)
{
    ChatMessage chat = urgentChat();
    // NaN seconds have no JSON number form.
    chat.date = Date(Seconds(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_THROW(CrewMessage{CrewMessage::Chat{chat}}.encoded(), JsonEncodingError);
    // The byte 0xFF never occurs in UTF-8, so this station name cannot be written.
    EXPECT_THROW((CrewMessage{CrewMessage::Hello{"F\xFFOH", CrewRole::primary}}.encoded()), JsonEncodingError);
}

TEST(ChatMessage, TextIsCutAtItsLimitOnlyBetweenCharacters)
{
    // "e" and a combining acute accent are one character of three bytes.
    auto accented = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += "e\xCC\x81";
        return text;
    };
    // 2000 characters (6000 bytes) pass unchanged, so the limit counts characters, not bytes.
    EXPECT_EQ(ChatMessage::limitedText(accented(2000)), accented(2000));
    // One character over the limit cuts back to 2000 whole characters and drops the tail with it.
    EXPECT_EQ(ChatMessage::limitedText(accented(2001) + "tail"), accented(2000));
    EXPECT_EQ(ChatMessage::limitedText(std::string(2001, 'x')), std::string(2000, 'x'));

    // make applies the same limit to new messages.
    EXPECT_EQ(ChatMessage::make("FOH", accented(2500), test::t0).text, accented(2000));
    ChatMessage received = urgentChat();
    // 5000 ASCII bytes and an emoji; after a round trip only the first 2000 remain, so the limit
    // also applies to received text.
    received.text = std::string(5000, 'y') + "🎤";
    auto decoded = CrewMessage::decode(CrewMessage{CrewMessage::Chat{received}}.encoded());
    EXPECT_EQ(std::get<CrewMessage::Chat>(decoded.payload).message.text, std::string(2000, 'y'));
}

TEST(ChatMessage, NewMessagesHaveTheirOwnIdentityAndNoAcknowledgements)
{
    auto first = ChatMessage::make("FOH", "Stand by", test::t0, false, QuickAlert::standBy, "5");
    auto second = ChatMessage::make("FOH", "Stand by", test::t0, false, QuickAlert::standBy, "5");
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(first.acknowledgedBy.empty());
    // Once the ids match the two compare equal, so the id is the only field that differs between
    // the two make calls.
    second.id = first.id;
    EXPECT_EQ(first, second);
}

TEST(QuickAlert, TextsNameTheMicrophoneOnlyWhereTheAlertTakesOne)
{
    struct Case {
        QuickAlert alert;
        std::optional<std::string> mic;
        std::string text;
    };
    // micDead and swappingPack add the microphone only when it is non-empty, and keep a blank name
    // as given; feedback and standBy ignore it.
    const Case cases[] = {
        {QuickAlert::micDead, "Lead vocal", "Mic dead: Lead vocal"},
        {QuickAlert::micDead, std::nullopt, "Mic dead"},
        {QuickAlert::micDead, "", "Mic dead"},
        {QuickAlert::swappingPack, "  ", "Swapping pack:   "},
        {QuickAlert::feedback, "Lead vocal", "Feedback"},
        {QuickAlert::standBy, "Lead vocal", "Stand by"},
        {QuickAlert::done, std::nullopt, "Done"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.alert, c.mic), c.text) << rawValue(c.alert);

    // Every alert's raw value maps back to it, and only micDead and feedback count as urgent.
    for (QuickAlert alert : allQuickAlerts) {
        EXPECT_EQ(quickAlertFromRawValue(rawValue(alert)), alert);
        EXPECT_EQ(isUrgent(alert), alert == QuickAlert::micDead || alert == QuickAlert::feedback);
    }
    // Raw values match case-sensitively.
    EXPECT_EQ(quickAlertFromRawValue("MicDead"), std::nullopt);
}
