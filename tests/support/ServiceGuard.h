#pragma once

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace viruro::test {

// scripts/test starts every service the tests need and sets VIRURO_REQUIRE_SERVICES=1,
// so there a missing service is a failure, never a silent pass.
inline bool servicesRequired()
{
    const char* value = std::getenv("VIRURO_REQUIRE_SERVICES");
    return value != nullptr && std::string_view(value) == "1";
}

} // namespace viruro::test

// Skips the current test with `reason` when `available` is false, or fails it when the
// test run promised its services.
#define VIRURO_REQUIRE_SERVICE(available, reason)                                                  \
    do {                                                                                           \
        if (!(available)) {                                                                        \
            if (::viruro::test::servicesRequired()) {                                              \
                FAIL() << "required service is missing: " << (reason);                            \
            } else {                                                                               \
                GTEST_SKIP() << (reason);                                                          \
            }                                                                                      \
        }                                                                                          \
    } while (false)
