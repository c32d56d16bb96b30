#include <vector>

#include <gtest/gtest.h>

#include "common/RingBuffer.h"

using namespace viruro;

namespace {

std::vector<int> contents(const RingBuffer<int>& ring)
{
    return {ring.begin(), ring.end()};
}

} // namespace

// Dropping from the front moves the start around the storage; growing while wrapped must
// keep the oldest-first order.
TEST(RingBuffer, KeepsOrderAcrossWrapAndGrowth)
{
    RingBuffer<int> ring;
    for (int i = 0; i < 16; ++i)
        ring.push_back(i);
    ring.dropFront(10);
    for (int i = 16; i < 26; ++i)
        ring.push_back(i); // wraps into the freed front
    EXPECT_EQ(contents(ring), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    ring.push_back(26); // full while wrapped: grows
    ASSERT_EQ(ring.size(), 17u);
    EXPECT_EQ(ring.front(), 10);
    EXPECT_EQ(ring.back(), 26);
    EXPECT_EQ(ring[6], 16);
    EXPECT_EQ(ring.end() - ring.begin(), 17);

    ring.dropFront(100);
    EXPECT_TRUE(ring.empty());
    ring.push_back(7);
    EXPECT_EQ(contents(ring), std::vector<int>{7});
}
