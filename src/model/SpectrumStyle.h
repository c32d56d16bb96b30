#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace viruro {

// How the spectrum is drawn. The raw values are the case names.
enum class SpectrumStyle { bars, line, spectrogram };

inline constexpr std::array<SpectrumStyle, 3> allSpectrumStyles{
    SpectrumStyle::bars, SpectrumStyle::line, SpectrumStyle::spectrogram};

std::string_view rawValue(SpectrumStyle style);
std::optional<SpectrumStyle> spectrumStyleFromRawValue(std::string_view raw);
// "Bars", "Line" or "Spectrogram".
std::string_view title(SpectrumStyle style);

} // namespace viruro
