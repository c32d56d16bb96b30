#pragma once

#include <cstdint>

namespace viruro::test {

// How many times operator new has run on the calling thread so far.
std::int64_t allocationCount();

} // namespace viruro::test
