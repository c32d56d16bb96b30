#pragma once

#include <cstdint>

namespace viruro::test {

// How many times operator new has run in this program so far.
std::int64_t allocationCount();

} // namespace viruro::test
