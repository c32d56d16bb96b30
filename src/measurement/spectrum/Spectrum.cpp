/*
 * Formats frequencies for display and holds the band centre table; numbers come from NumberText
 * and get the locale's decimal separator.
 */
#include "measurement/spectrum/Spectrum.h"

#include <clocale>
#include <cmath>

#include "common/NumberText.h"

namespace viruro {

namespace {

// Decimal numbers follow the user's locale: Qt sets the C locale from the environment.
std::string localized(std::string text)
{
    const char* point = std::localeconv()->decimal_point;
    // No change when the locale uses a point or reports none; otherwise the first '.' is replaced,
    // e.g. "2.50" becomes "2,50".
    if (point == nullptr || std::string_view(point) == ".")
        return text;
    auto dot = text.find('.');
    if (dot != std::string::npos)
        text.replace(dot, 1, point);
    return text;
}

} // namespace

const std::array<double, 10> Spectrum::octaveCenters{31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

double Spectrum::exactCenter(int band)
{
    // Band 17 is 1000 Hz; band 0 is about 19.95 Hz and band 30 about 19953 Hz.
    return 1000.0 * std::pow(10.0, (band - 17) / 10.0);
}

std::string Spectrum::format(double frequency)
{
    if (frequency < 100)
        return localized(NumberText::fixed(frequency, 1)) + " Hz";
    // The range test uses the unrounded value, so 999.6 gives "1000 Hz".
    if (frequency < 1000)
        return NumberText::fixed(std::round(frequency), 0) + " Hz";
    if (frequency < 10000)
        return localized(NumberText::fixed(frequency / 1000.0, 2)) + " kHz";
    return localized(NumberText::fixed(frequency / 1000.0, 1)) + " kHz";
}

std::string Spectrum::shortLabel(double frequency)
{
    // Truncated, not rounded: 31.5 gives "31".
    if (frequency < 1000)
        return NumberText::fixed(std::trunc(frequency), 0);
    std::string text = NumberText::fixed(frequency / 1000.0, 2);
    // Trailing zeros and a bare point go: 2500 gives "2.50", then "2.5k"; 1000 gives "1.00", then
    // "1k".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return localized(text) + "k";
}

} // namespace viruro
