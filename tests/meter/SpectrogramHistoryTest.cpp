/*
 * Tests a ring of spectrum columns with a fixed row count. append writes one dated column into
 * column-major storage and overwrites the oldest column once the ring is full. Reads use logical
 * indices, where 0 is the oldest kept column. A column whose length differs from the row count is
 * dropped. maximum spans only filled cells, removeAll empties the ring without clearing its cells,
 * and resize keeps the newest columns with their dates.
 */
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "meter/SpectrogramHistory.h"

using namespace viruro;
using viruro::test::at;

namespace {

// A column of two rows whose cells are `value` and `value + 0.5`.
std::vector<double> column(double value)
{
    // The 0.5 offset lets a test tell row 0 from row 1 and see which cell the maximum comes from.
    return {value, value + 0.5};
}

} // namespace

TEST(SpectrogramHistory, FullRingOverwritesTheOldestColumn)
{
    SpectrogramHistory history(2, 3);
    // Four appends go into three slots: columns 0, 10, 20 and 30 are written, and the fourth wraps
    // to physical slot 0, evicting the column dated at(0).
    for (int i = 0; i < 4; ++i)
        history.append(column(10 * i), at(i));
    ASSERT_EQ(history.count(), 3);
    // Logical column 0 is the one written `capacity` appends ago.
    EXPECT_EQ(history.level(0, 0), 10.0f);
    EXPECT_EQ(history.level(0, 1), 10.5f);
    EXPECT_EQ(history.level(2, 0), 30.0f);
    EXPECT_EQ(history.date(0), at(1));
    EXPECT_EQ(history.date(2), at(3));
    EXPECT_EQ(history.maximum(), 30.5f);
    // Column-major storage: the fourth column went into physical column 0.
    EXPECT_EQ(history.values()[0], 30.0f);
    // With the next write due at slot 1, the oldest kept column, logical 0, sits in physical
    // column 1.
    EXPECT_EQ(history.physicalColumn(0), 1);
}

TEST(SpectrogramHistory, IgnoresAColumnOfTheWrongLength)
{
    SpectrogramHistory history(2, 3);
    history.append(std::vector<double>{1, 2, 3}, at(0));
    history.append(std::vector<double>{}, at(0));
    EXPECT_EQ(history.count(), 0);
    // Neither the three-value nor the empty column is taken, so nothing is filled and the maximum
    // has no value.
    EXPECT_EQ(history.maximum(), std::nullopt);
}

TEST(SpectrogramHistory, MaximumCoversOnlyTheFilledColumns)
{
    SpectrogramHistory history(2, 4);
    history.append(column(90), at(0));
    history.append(column(-20), at(1));
    EXPECT_EQ(history.maximum(), 90.5f);
    history.removeAll();
    // The cells keep their old values but nothing is filled.
    EXPECT_EQ(history.maximum(), std::nullopt);
    EXPECT_EQ(history.capacity(), 4);
    history.append(column(-30), at(2));
    EXPECT_EQ(history.maximum(), -29.5f);
    EXPECT_EQ(history.level(0, 0), -30.0f);
}

TEST(SpectrogramHistory, ResizeKeepsTheNewestColumnsWithTheirDates)
{
    SpectrogramHistory history(2, 4);
    for (int i = 0; i < 6; ++i) // wrapped: holds columns 2…5
        history.append(column(i), at(i));

    SpectrogramHistory same = history;
    EXPECT_FALSE(same.resize(4));
    EXPECT_EQ(same, history);

    // Shrinking from 4 to 2 keeps columns 4 and 5, the newest, as logical 0 and 1; resizing to the
    // same capacity returns false and leaves the history equal.
    ASSERT_TRUE(history.resize(2));
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(history.level(0, 0), 4.0f);
    EXPECT_EQ(history.level(1, 1), 5.5f);
    EXPECT_EQ(history.date(0), at(4));
    EXPECT_EQ(history.date(1), at(5));

    ASSERT_TRUE(history.resize(5));
    EXPECT_EQ(history.count(), 2);
    history.append(column(6), at(6));
    EXPECT_EQ(history.level(2, 0), 6.0f);
    EXPECT_EQ(history.date(0), at(4));

    // A capacity of zero is raised to 1, keeping only the newest column, 6.
    ASSERT_TRUE(history.resize(0));
    EXPECT_EQ(history.capacity(), 1);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.level(0, 0), 6.0f);
}

TEST(SpectrogramHistory, KeepsLevelsBeyondTheFloatRangeDefined)
{
    SpectrogramHistory history(2, 2);
    history.append(std::vector<double>{1e300, -1e300}, at(0));
    // Levels outside float's range are clamped to plus or minus its largest finite value.
    EXPECT_EQ(history.level(0, 0), std::numeric_limits<float>::max());
    EXPECT_EQ(history.level(0, 1), -std::numeric_limits<float>::max());
}
