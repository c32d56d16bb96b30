#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viruro {

// A 128-bit identifier, written in upper case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
class Uuid {
public:
    // The nil identifier (all zero); use random() for a new one.
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier.
    static Uuid random();

    // Reads the 36-character hyphenated form in either case; anything else gives nothing.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    // clang-tidy 14 takes the literal 0 of the synthesized comparison for a null pointer.
    auto operator<=>(const Uuid&) const = default; // NOLINT(modernize-use-nullptr)

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace viruro
