/*
 * Keeps the stored raw text and the display title of each SpectrumStyle in one table, and reads a
 * raw text back into its style.
 */
#include "model/SpectrumStyle.h"

#include "common/EnumTable.h"

namespace viruro {

namespace {

enum Column : std::size_t { rawText, titleText };

// Each row gives a style, then its texts in the order of Column: raw text first, title second.
constexpr EnumTable<SpectrumStyle, 2, 3> styles{{{
    {SpectrumStyle::bars, {"bars", "Bars"}},
    {SpectrumStyle::line, {"line", "Line"}},
    {SpectrumStyle::spectrogram, {"spectrogram", "Spectrogram"}},
}}};

} // namespace

std::string_view rawValue(SpectrumStyle style)
{
    return styles.text(style, rawText);
}

std::optional<SpectrumStyle> spectrumStyleFromRawValue(std::string_view raw)
{
    return styles.value(raw);
}

std::string_view title(SpectrumStyle style)
{
    return styles.text(style, titleText);
}

} // namespace viruro
