#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "qlab/Bytes.h"

namespace viruro {

// One argument of an OSC 1.0 message.
class OSCArgument {
public:
    // In the order of the payloads held.
    enum class Kind { int32, float32, string, blob, boolean, null };

    static OSCArgument int32(std::int32_t value) { return OSCArgument(Value(std::in_place_index<0>, value)); }
    static OSCArgument float32(float value) { return OSCArgument(Value(std::in_place_index<1>, value)); }
    static OSCArgument string(std::string value) { return OSCArgument(Value(std::in_place_index<2>, std::move(value))); }
    static OSCArgument blob(Bytes value) { return OSCArgument(Value(std::in_place_index<3>, std::move(value))); }
    static OSCArgument boolean(bool value) { return OSCArgument(Value(std::in_place_index<4>, value)); }
    static OSCArgument null() { return OSCArgument(Value(std::in_place_index<5>)); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // The payload, or nullptr when the argument is of another kind.
    const std::int32_t* int32Value() const { return std::get_if<0>(&value_); }
    const float* float32Value() const { return std::get_if<1>(&value_); }
    const std::string* stringPayload() const { return std::get_if<2>(&value_); }
    const Bytes* blobValue() const { return std::get_if<3>(&value_); }
    const bool* booleanValue() const { return std::get_if<4>(&value_); }

    // The character the encoder writes in the type-tag string: i f s b T F N.
    char typeTag() const;

    // An int's decimal text, a float's shortest round-trip text ("1.0", "0.5"), a string
    // itself; nothing for a blob, a bool or a null.
    std::optional<std::string> stringValue() const;

    // Same kind and equal payloads; floats compare as IEEE numbers (NaN is never equal).
    bool operator==(const OSCArgument&) const = default;

private:
    using Value = std::variant<std::int32_t, float, std::string, Bytes, bool, std::monostate>;
    explicit OSCArgument(Value value) : value_(std::move(value)) {}

    Value value_;
};

} // namespace viruro
