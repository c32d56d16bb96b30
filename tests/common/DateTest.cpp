/*
 * Tests DateText conversions between seconds, a date value and ISO 8601 text, and the text form
 * and parsing of Uuid.
 */
#include <gtest/gtest.h>

#include "common/Date.h"
#include "common/Uuid.h"

using namespace viruro;

TEST(DateText, WritesUtcWithMilliseconds)
{
    EXPECT_EQ(DateText::iso8601(DateText::fromUnixSeconds(0)), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(DateText::iso8601(DateText::fromUnixSeconds(1765732159.123)), "2025-12-14T17:09:19.123Z");
    EXPECT_EQ(DateText::iso8601(DateText::fromReferenceSeconds(0)), "2001-01-01T00:00:00.000Z");
    // A negative fraction rounds down into the previous second, so -0.5 s reads as second 59 with
    // 500 ms, not as second 00.
    EXPECT_EQ(DateText::iso8601(DateText::fromUnixSeconds(-0.5)), "1969-12-31T23:59:59.500Z");
}

TEST(DateText, ReadsWithAndWithoutFractionAndOffsets)
{
    auto base = DateText::fromUnixSeconds(1765732159.0);
    EXPECT_EQ(DateText::parseIso8601("2025-12-14T17:09:19Z"), base);
    EXPECT_NEAR(DateText::unixSeconds(*DateText::parseIso8601("2025-12-14T17:09:19.123Z")), 1765732159.123, 1e-6);
    // The offset is taken off to reach UTC, so 18:09:19 at +01:00 is the same instant as
    // 17:09:19Z.
    EXPECT_EQ(DateText::parseIso8601("2025-12-14T18:09:19+01:00"), base);
    // The rejected inputs cover an empty string, a date alone, a missing zone, an impossible month
    // or day, a dot with no digits, trailing text, and a space in place of T.
    for (const char* bad : {"", "2025-12-14", "2025-12-14T17:09:19", "2025-13-14T17:09:19Z", "2025-02-30T00:00:00Z",
             "2025-12-14T17:09:19.Z", "2025-12-14T17:09:19Zjunk", "2025-12-14 17:09:19Z"})
        EXPECT_EQ(DateText::parseIso8601(bad), std::nullopt) << bad;
}

TEST(DateText, RoundTripsThroughText)
{
    auto date = DateText::fromUnixSeconds(1700000000.25);
    EXPECT_EQ(DateText::parseIso8601(DateText::iso8601(date)), date);
    EXPECT_DOUBLE_EQ(DateText::referenceSeconds(DateText::fromReferenceSeconds(12.5)), 12.5);
}

TEST(Uuid, WritesUpperCaseAndReadsEitherCase)
{
    auto id = Uuid::random();
    auto text = id.toString();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is the first digit of the third group, which holds the version.
    EXPECT_EQ(text[14], '4'); // version 4
    for (char c : text)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-');
    EXPECT_EQ(Uuid::parse(text), id);
    auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
    EXPECT_NE(Uuid::random(), Uuid::random());
}
