/*
 * Tests LockFreeRing: capacity rounded up to a power of two, partial transfers that report how
 * many items moved, and order kept between a writer thread and a reader thread.
 */
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/LockFreeRing.h"

using viruro::LockFreeRing;

TEST(LockFreeRingTest, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit)
{
    LockFreeRing<int> ring(5);
    // Asking for 5 gives 8, the next power of two.
    EXPECT_EQ(ring.capacity(), 8u);
    std::vector<int> in(8);
    std::iota(in.begin(), in.end(), 0);
    std::vector<int> out(8, -1);

    EXPECT_EQ(ring.write(in.data(), 6), 6u);
    EXPECT_EQ(ring.read(out.data(), 4), 4u);
    EXPECT_EQ(ring.readable(), 2u);
    // Six more fit only as far as the room: two of the six left earlier plus six new is 8.
    EXPECT_EQ(ring.write(in.data(), 8), 6u);
    EXPECT_EQ(ring.writable(), 0u);
    EXPECT_EQ(ring.readable(), 8u);
    EXPECT_EQ(ring.read(out.data(), 8), 8u);
    EXPECT_EQ(ring.readable(), 0u);
    // The first read took 0 to 3, leaving 4 and 5; the second write added 0 to 5, crossing the end
    // of storage.
    EXPECT_EQ(out, (std::vector<int>{4, 5, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ring.read(out.data(), 1), 0u);
}

TEST(LockFreeRingTest, CarriesAStreamBetweenTwoThreadsIntact)
{
    constexpr int kCount = 200000;
    LockFreeRing<int> ring(64);
    std::thread writer([&] {
        int next = 0;
        while (next < kCount) {
            int chunk[7];
            const int n = std::min(7, kCount - next);
            std::iota(chunk, chunk + n, next);
            // Only what was accepted advances next, so a full ring makes the writer retry the
            // rest; chunks of 7 in 64 slots keep crossing the wrap.
            next += static_cast<int>(ring.write(chunk, static_cast<std::size_t>(n)));
        }
    });
    int expected = 0;
    bool inOrder = true;
    while (expected < kCount) {
        int chunk[5];
        const auto n = ring.read(chunk, 5);
        for (std::size_t i = 0; i < n; ++i)
            inOrder = inOrder && chunk[i] == expected++;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
}
