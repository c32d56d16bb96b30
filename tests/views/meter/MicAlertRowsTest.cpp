/*
 * Tests MicAlertRows::arrange, which fits banners into rows of a given width and counts the ones
 * that do not fit. Each banner is a pair: its full width, then the least width it may shrink to.
 * The tests pass 10 pixels between banners, at most 3 rows, and a callback that gives the width of
 * the capsule counting the hidden ones. The result lists each row's first banner index and widths,
 * plus the hidden count and the capsule width.
 */
#include <vector>

#include <gtest/gtest.h>

#include "views/monitors/MicAlertRows.h"

namespace viruro {
namespace {

using Banners = std::vector<MicAlertRows::Banner>;
using Widths = std::vector<std::vector<int>>;

// A list of count identical banners.
Banners repeated(std::size_t count, MicAlertRows::Banner banner)
{
    return Banners(count, banner);
}

TEST(MicAlertRowsTest, BannersNarrowEvenlyThenWrapThenAreCounted)
{
    struct Case {
        const char* what;
        Banners banners;
        int available;
        Widths rows;
        std::size_t hidden;
    };
    // In the narrowed case, 420 minus two gaps of 10 leaves 400. The 100-wide banner keeps its
    // width, and the other two share 300 as 150 each. With 421 the extra pixel goes to the first
    // banner. In the least-width case, 310 minus 10 leaves 300, and the first banner cannot go
    // below 200.
    const Case cases[] = {
        {"nothing", {}, 300, {}, 0},
        {"all fit whole", {{100, 60}, {120, 60}}, 300, {{100, 120}}, 0},
        {"narrowed to a common width; a short one keeps its own", {{200, 60}, {100, 60}, {300, 60}}, 420,
            {{150, 100, 150}}, 0},
        {"a pixel left over goes to the first that can grow", {{200, 60}, {100, 60}, {300, 60}}, 421,
            {{151, 100, 150}}, 0},
        {"never below the least width", {{300, 200}, {300, 60}}, 310, {{200, 100}}, 0},
        {"wrapped onto even rows", repeated(5, {200, 100}), 350, {{110, 110, 110}, {170, 170}}, 0},
        {"filled in order when even rows do not fit", {{60, 50}, {60, 50}, {60, 50}, {60, 50}, {400, 300}}, 310,
            {{60, 60, 60, 60}, {310}}, 0},
        {"three rows at most, the rest counted", repeated(10, {200, 100}), 250, {{120, 120}, {120, 120}, {180}}, 5},
        {"alone in a row, a banner narrows as far as it must", {{500, 300}}, 200, {{200}}, 0},
    };
    for (const Case& c : cases) {
        // Here the capsule is always 60 pixels wide, whatever the hidden count.
        const MicAlertRows arranged =
            MicAlertRows::arrange(c.banners, c.available, 10, 3, [](std::size_t) { return 60; });
        Widths rows;
        std::size_t next = 0;
        for (std::size_t row = 0; row < arranged.rows.size(); ++row) {
            rows.push_back(arranged.rows[row].widths);
            // Rows take banners in order, so each row must start where the previous one ended.
            EXPECT_EQ(arranged.rows[row].first, next) << c.what;
            next += arranged.rows[row].widths.size();
            EXPECT_LE(arranged.width(row, 10), c.available) << c.what;
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(arranged.hidden, c.hidden) << c.what;
        // Every banner is either placed in a row or counted as hidden, never both or neither.
        EXPECT_EQ(next + arranged.hidden, c.banners.size()) << c.what;
        // The capsule has width only when something is hidden.
        EXPECT_EQ(arranged.moreWidth, c.hidden > 0 ? 60 : 0) << c.what;
    }
}

TEST(MicAlertRowsTest, TheCapsuleTakesTheWidthItsCountNeeds)
{
    // Ten and more hidden banners need a wider capsule, which leaves room for one banner less.
    const auto moreWidth = [](std::size_t hidden) { return hidden >= 10 ? 150 : 60; };
    // Two banners of 120 fill a 250 row, so two rows hold 4. The third row needs the 150 capsule
    // for 12 hidden, which leaves 250 - 150 - 10 = 90, below the least width of 100, so that row
    // stays empty.
    const MicAlertRows arranged = MicAlertRows::arrange(repeated(16, {200, 100}), 250, 10, 3, moreWidth);
    ASSERT_EQ(arranged.rows.size(), 3u);
    EXPECT_TRUE(arranged.rows[2].widths.empty());
    EXPECT_EQ(arranged.hidden, 12u);
    EXPECT_EQ(arranged.moreWidth, 150);

    // With 14 banners, one banner in the third row leaves 9 hidden. The narrow 60 capsule then
    // fits, because 180 + 10 + 60 = 250.
    const MicAlertRows fewer = MicAlertRows::arrange(repeated(14, {200, 100}), 250, 10, 3, moreWidth);
    EXPECT_EQ(fewer.rows[2].widths.size(), 1u);
    EXPECT_EQ(fewer.hidden, 9u);
}

} // namespace
} // namespace viruro
