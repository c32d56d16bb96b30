/*
 * Tests EnumTable lookups from a value to one of its text columns, and back from exact text to a
 * value.
 */
#include <gtest/gtest.h>

#include "common/EnumTable.h"

namespace viruro::test {
namespace {

enum class Fruit { apple, pear };

constexpr EnumTable<Fruit, 2, 2> fruits{{{
    {Fruit::apple, {"apple", "Apple"}},
    {Fruit::pear, {"pear", "Pear"}},
}}};

TEST(EnumTable, ReadsEachColumnAndFindsOnlyExactRawValues)
{
    static_assert(fruits.text(Fruit::pear, 1) == "Pear", "usable in constant expressions");
    EXPECT_EQ(fruits.text(Fruit::apple), "apple");
    EXPECT_EQ(fruits.text(Fruit::pear, 1), "Pear");
    EXPECT_EQ(fruits.text(static_cast<Fruit>(7), 1), "Apple") << "a value outside the enumeration reads as the first";

    struct Case {
        const char* raw;
        std::optional<Fruit> expected;
    };
    // value() matches only the first column exactly, so the second column's Pear, a trailing space
    // and the empty string all give nothing.
    for (const Case& c : {Case{"pear", Fruit::pear}, Case{"apple", Fruit::apple}, Case{"Pear", std::nullopt},
             Case{"pear ", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(fruits.value(c.raw), c.expected) << c.raw;
}

} // namespace
} // namespace viruro::test
