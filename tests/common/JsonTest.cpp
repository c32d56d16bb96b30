/*
 * Tests the Json wrapper: insertion-ordered compact output, refusal of NaN and infinities when
 * writing, strict typed reads that throw JsonDecodingError, and numbers that do not follow the
 * process locale.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/Json.h"

using namespace viruro;

TEST(Json, KeepsKeyOrderAndWritesCompactly)
{
    Json object = Json::object();
    object["zeta"] = 1;
    object["alpha"] = "a";
    object["mid"] = 0.5;
    // Keys come out in insertion order, not sorted, and with no spaces.
    EXPECT_EQ(json::dump(object), R"({"zeta":1,"alpha":"a","mid":0.5})");
}

TEST(Json, RefusesNonFiniteNumbersAnywhereInTheTree)
{
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // The bad number sits two levels down, inside an object inside an array, so the check must
        // walk the whole tree.
        Json nested = {{"list", Json::array({1.0, Json::object({{"x", bad}})})}};
        EXPECT_THROW(json::dump(nested), JsonEncodingError);
        EXPECT_THROW(json::dumpIndented(nested), JsonEncodingError);
    }
}

TEST(Json, StrictTypedReads)
{
    Json object = json::parse(R"({"d":1.5,"i":4800,"n":-3,"b":true,"s":"x","nul":null,"big":18446744073709551615})");
    EXPECT_EQ(json::read<double>(object, "d"), 1.5);
    EXPECT_EQ(json::read<double>(object, "i"), 4800.0); // any number is a double
    EXPECT_EQ(json::read<std::int64_t>(object, "i"), 4800);
    EXPECT_EQ(json::read<std::int64_t>(object, "n"), -3);
    EXPECT_TRUE(json::read<bool>(object, "b"));
    EXPECT_EQ(json::read<std::string>(object, "s"), "x");

    EXPECT_THROW(json::read<std::int64_t>(object, "d"), JsonDecodingError); // a fraction is not an integer
    // The largest unsigned 64-bit value does not fit std::int64_t, so it is refused rather than
    // wrapped.
    EXPECT_THROW(json::read<std::int64_t>(object, "big"), JsonDecodingError);
    EXPECT_THROW(json::read<double>(object, "s"), JsonDecodingError);
    EXPECT_THROW(json::read<bool>(object, "i"), JsonDecodingError);
    EXPECT_THROW(json::read<std::string>(object, "missing"), JsonDecodingError);
    EXPECT_THROW(json::read<double>(Json::array(), "d"), JsonDecodingError);

    EXPECT_EQ(json::readOptional<double>(object, "missing"), std::nullopt);
    // An explicit null counts as absent, while a present value of the wrong type still throws.
    EXPECT_EQ(json::readOptional<double>(object, "nul"), std::nullopt);
    EXPECT_EQ(json::readOptional<double>(object, "d"), 1.5);
    EXPECT_THROW(json::readOptional<double>(object, "s"), JsonDecodingError);
}

TEST(Json, MalformedTextIsADecodingError)
{
    // NaN is not JSON, so it is malformed both bare and as a member value.
    for (const char* text : {"", "{", "{\"a\":}", "[1,2", "nan", "{\"a\":NaN}"})
        EXPECT_THROW(json::parse(text), JsonDecodingError) << text;
}

TEST(Json, NumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    // Under a locale whose decimal separator is a comma, a locale-bound reader or writer would get
    // 81,625 in place of 81.625.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "C"); // the locale may not be installed; the point still holds
    Json parsed = json::parse(R"({"x":81.625})");
    EXPECT_EQ(json::read<double>(parsed, "x"), 81.625);
    EXPECT_EQ(json::dump(Json{{"x", 81.625}}), R"({"x":81.625})");
    std::setlocale(LC_NUMERIC, saved.c_str());
}
