#include "model/SpectrumStyle.h"

namespace viruro {

std::string_view rawValue(SpectrumStyle style)
{
    switch (style) {
    case SpectrumStyle::bars:
        return "bars";
    case SpectrumStyle::line:
        return "line";
    case SpectrumStyle::spectrogram:
        return "spectrogram";
    }
    return "bars";
}

std::optional<SpectrumStyle> spectrumStyleFromRawValue(std::string_view raw)
{
    for (auto style : allSpectrumStyles)
        if (rawValue(style) == raw)
            return style;
    return std::nullopt;
}

std::string_view title(SpectrumStyle style)
{
    switch (style) {
    case SpectrumStyle::bars:
        return "Bars";
    case SpectrumStyle::line:
        return "Line";
    case SpectrumStyle::spectrogram:
        return "Spectrogram";
    }
    return "Bars";
}

std::string_view systemImage(SpectrumStyle style)
{
    switch (style) {
    case SpectrumStyle::bars:
        return "chart.bar.fill";
    case SpectrumStyle::line:
        return "waveform.path.ecg";
    case SpectrumStyle::spectrogram:
        return "square.grid.3x3.fill";
    }
    return "chart.bar.fill";
}

} // namespace viruro
