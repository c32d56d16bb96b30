/*
 * Checks SettingsValue's typed readers against a table of stored values, one expected answer per
 * reader, where nullopt means the reader refuses. The strict readers convert only when no
 * information is lost: 3.0 reads as integer 3 but 2.9 does not, and an integer above 2^53 has no
 * real reading. The lenient readers go further, truncating 2.9 to 2 and reading some texts as
 * numbers or booleans. A second test shows that dates and data are readable only from their own
 * kind.
 */
#include "platform/SettingsValue.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace viruro {
namespace {

// A date with a half second, shared by both tests. Its seconds reappear as a plain real in the
// second test.
const Date kSomeDate = DateText::fromReferenceSeconds(700'000'000.5);

// One table row: the stored value and what each reader must return for it. name is traced so a
// failure points to its row.
struct Case {
    const char* name;
    SettingsValue value;
    std::optional<QString> text;
    std::optional<std::int64_t> integer;
    // Lenient integers truncate toward zero, so 2.9 gives 2 and −2.9 gives −2. Text only converts
    // when it is an integer with no surrounding spaces: "42" converts, but "1.5" and " 0 " do not.
    std::optional<std::int64_t> lenientInteger;
    std::optional<double> real;
    std::optional<bool> boolean;
    bool lenientBoolean;
};

TEST(SettingsValue, ReadBackRulesByStoredKind)
{
    constexpr auto none = std::nullopt;
    const double huge = 1e300;
    // 2^53 is still exact as a double, but 2^53 + 1 is not. That is why the "integer beyond 2^53"
    // row expects no real reading while the "2^53 as real" row round-trips.
    const double twoTo53 = 9007199254740992.0;
    const Case cases[] = {
        {"text", SettingsValue::text("abc"), QString("abc"), none, none, none, none, false},
        {"numeric text", SettingsValue::text("42"), QString("42"), none, 42, none, none, true},
        {"real text", SettingsValue::text("1.5"), QString("1.5"), none, none, none, none, true},
        {"zero text", SettingsValue::text(" 0 "), QString(" 0 "), none, none, none, none, false},
        {"yes text", SettingsValue::text("YES"), QString("YES"), none, none, none, none, true},
        {"true text", SettingsValue::text(" True"), QString(" True"), none, none, none, none, true},
        {"no text", SettingsValue::text("no"), QString("no"), none, none, none, none, false},
        {"integer", SettingsValue::integer(7), QString("7"), 7, 7, 7.0, none, true},
        {"integer 0", SettingsValue::integer(0), QString("0"), 0, 0, 0.0, false, false},
        {"integer 1", SettingsValue::integer(1), QString("1"), 1, 1, 1.0, true, true},
        {"negative integer", SettingsValue::integer(-1), QString("-1"), -1, -1, -1.0, none, true},
        {"integer beyond 2^53", SettingsValue::integer((std::int64_t(1) << 53) + 1), QString("9007199254740993"),
            (std::int64_t(1) << 53) + 1, (std::int64_t(1) << 53) + 1, none, none, true},
        {"largest integer", SettingsValue::integer(std::numeric_limits<std::int64_t>::max()),
            QString("9223372036854775807"), std::numeric_limits<std::int64_t>::max(),
            std::numeric_limits<std::int64_t>::max(), none, none, true},
        {"whole real", SettingsValue::real(3.0), QString("3"), 3, 3, 3.0, none, true},
        {"real 1", SettingsValue::real(1.0), QString("1"), 1, 1, 1.0, true, true},
        {"fractional real", SettingsValue::real(2.9), QString("2.9"), none, 2, 2.9, none, true},
        {"negative fraction", SettingsValue::real(-2.9), QString("-2.9"), none, -2, -2.9, none, true},
        {"small fraction", SettingsValue::real(0.5), QString("0.5"), none, 0, 0.5, none, true},
        {"2^53 as real", SettingsValue::real(twoTo53), QString("9007199254740992"), std::int64_t(1) << 53,
            std::int64_t(1) << 53, twoTo53, none, true},
        {"huge real", SettingsValue::real(huge), QString("1e+300"), none, none, huge, none, true},
        {"infinite real", SettingsValue::real(std::numeric_limits<double>::infinity()), QString("inf"), none, none,
            std::numeric_limits<double>::infinity(), none, true},
        {"true", SettingsValue::boolean(true), none, none, 1, none, true, true},
        {"false", SettingsValue::boolean(false), none, none, 0, none, false, false},
        {"date", SettingsValue::date(kSomeDate), none, none, none, none, none, false},
        {"data", SettingsValue::data("1"), none, none, none, none, none, false},
    };
    // Every reader is checked for every row, so a row's nullopt entries are as binding as its
    // values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asText(), c.text);
        EXPECT_EQ(c.value.asInteger(), c.integer);
        EXPECT_EQ(c.value.asLenientInteger(), c.lenientInteger);
        EXPECT_EQ(c.value.asReal(), c.real);
        EXPECT_EQ(c.value.asBoolean(), c.boolean);
        EXPECT_EQ(c.value.asLenientBoolean(), c.lenientBoolean);
    }
}

// asDate and asData never convert. A date-like text and a real equal to kSomeDate's seconds both
// give nullopt.
TEST(SettingsValue, DatesAndDataOnlyFromTheirOwnKind)
{
    EXPECT_EQ(SettingsValue::date(kSomeDate).asDate(), kSomeDate);
    EXPECT_EQ(SettingsValue::text("2024-01-01T00:00:00Z").asDate(), std::nullopt);
    EXPECT_EQ(SettingsValue::real(700'000'000.5).asDate(), std::nullopt);
    EXPECT_EQ(SettingsValue::data("abc").asData(), QByteArray("abc"));
    EXPECT_EQ(SettingsValue::text("abc").asData(), std::nullopt);
}

} // namespace
} // namespace viruro
