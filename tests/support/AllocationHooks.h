#pragma once

#include <cstdint>

namespace viruro::test {

// A test program that links these replaces the global operator new: every plain form runs
// through malloc and free, so the sanitizers see matching pairs, and is counted per thread.

// How many times operator new has run on the calling thread so far.
std::int64_t allocationCount();
// Makes the `nth` allocation from now on the calling thread throw std::bad_alloc (1: the
// next one); 0 makes none fail.
void failAllocation(int nth);

} // namespace viruro::test
