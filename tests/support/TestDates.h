#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "common/Date.h"

namespace viruro::test {

// A fixed origin for synthetic interval dates, and the date `seconds` after it. Whole and
// binary fractions of a second are exact at this magnitude, so cadence edges are exact.
inline const Date t0{Seconds(1'700'000'000)};

inline Date at(double seconds)
{
    return t0 + Seconds(seconds);
}

// A date from ISO 8601 text the test spells out; the text is known to be valid.
inline Date utc(const char* text)
{
    return *DateText::parseIso8601(text);
}

// Puts the process in the POSIX time zone `zone` until it goes out of scope.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            previous_ = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<std::string> previous_;
};

} // namespace viruro::test
