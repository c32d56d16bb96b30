/*
 * Tests NumberText formatting with a decimal point, strict parsing of plain decimal text, and
 * conversion of doubles to std::int64_t only when they are in range.
 */
#include <limits>

#include <gtest/gtest.h>

#include "common/NumberText.h"

using namespace viruro;

TEST(NumberText, FormatsWithAPointWhateverTheLocale)
{
    EXPECT_EQ(NumberText::fixed(3.14159, 2), "3.14");
    EXPECT_EQ(NumberText::fixed(-0.05, 1), "-0.1");
    EXPECT_EQ(NumberText::fixed(2.0, 0), "2");
    EXPECT_EQ(NumberText::shortest(0.1), "0.1");
    EXPECT_EQ(NumberText::integer(-42), "-42");
}

TEST(NumberText, ParsesOnlyPlainDecimalNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Only plain decimals pass: no leading plus, no spaces, no comma, no hex, no inf or nan
    // spellings, and 1e999, which overflows a double, is refused.
    const Case cases[] = {
        {"12", 12.0}, {"-0.5", -0.5}, {"1e3", 1000.0}, {"0.125", 0.125},
        {"", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt}, {"nan", std::nullopt},
        {"infinity", std::nullopt}, {"0x1p3", std::nullopt}, {"1e999", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"+1", std::nullopt}, {"1,5", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText::parseDouble(c.text), c.expected) << c.text;
}

TEST(NumberText, ConvertsDoublesToIntegersOnlyWhenTheyFit)
{
    EXPECT_EQ(NumberText::truncatedInteger(2.9), 2);
    EXPECT_EQ(NumberText::truncatedInteger(-2.9), -2);
    EXPECT_EQ(NumberText::roundedInteger(2.5), 3);
    // Halves round away from zero, so -2.5 gives -3.
    EXPECT_EQ(NumberText::roundedInteger(-2.5), -3);
    EXPECT_EQ(NumberText::truncatedInteger(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(NumberText::truncatedInteger(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(NumberText::truncatedInteger(1e19), std::nullopt);
    // -2^63 is exactly the smallest std::int64_t and fits, while +2^63 is one past the largest and
    // is refused.
    EXPECT_EQ(NumberText::truncatedInteger(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(NumberText::truncatedInteger(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(NumberText::parseInteger("123"), 123);
    EXPECT_EQ(NumberText::parseInteger("99999999999999999999"), std::nullopt);
    // Text with a fraction is not an integer, even when the fraction is zero.
    EXPECT_EQ(NumberText::parseInteger("1.0"), std::nullopt);
}
