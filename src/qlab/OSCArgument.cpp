/*
 * Maps OSC arguments to the type tags the encoder writes, and renders numeric and string payloads
 * as text for callers that compare arguments as strings.
 */
#include "qlab/OSCArgument.h"

#include <array>
#include <charconv>

#include "common/NumberText.h"

namespace viruro {

namespace {

std::string floatText(float value)
{
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // A whole number still reads as a float: "1.0", not "1".
    if (text.find_first_of(".ein") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

char OSCArgument::typeTag() const
{
    switch (kind()) {
    case Kind::int32:
        return 'i';
    case Kind::float32:
        return 'f';
    case Kind::string:
        return 's';
    case Kind::blob:
        return 'b';
    case Kind::boolean:
        // A Boolean has no payload; its value travels in the tag itself.
        return *booleanValue() ? 'T' : 'F';
    case Kind::null:
        return 'N';
    }
    return 'N';
}

std::optional<std::string> OSCArgument::stringValue() const
{
    if (const auto* value = int32Value())
        return NumberText::integer(*value);
    if (const auto* value = float32Value())
        return floatText(*value);
    if (const auto* value = stringPayload())
        return *value;
    return std::nullopt;
}

} // namespace viruro
