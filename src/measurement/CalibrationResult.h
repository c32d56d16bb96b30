#pragma once

#include <optional>
#include <string_view>

namespace viruro {

// The verdict of a calibration: the new offset with the measured level, or why there is none.
struct CalibrationResult {
    enum class Kind { success, noSignal, unstable, overload };

    Kind kind = Kind::noSignal;
    double offset = 0;       // dB, success only
    double measuredDBFS = 0; // success only

    static CalibrationResult success(double offset, double measuredDBFS) { return {Kind::success, offset, measuredDBFS}; }
    static CalibrationResult noSignal() { return {Kind::noSignal}; }
    static CalibrationResult unstable() { return {Kind::unstable}; }
    static CalibrationResult overload() { return {Kind::overload}; }

    bool isSuccess() const { return kind == Kind::success; }
    // The sentence the calibration assistant shows; nothing for a success.
    std::optional<std::string_view> failureMessage() const;

    bool operator==(const CalibrationResult&) const = default;
};

} // namespace viruro
