/*
 * Builds the fixed band tables once, on first use, as function-local statics: 240
 * twenty-fourth-octave bands with edges at 1000·2^(m/24), coarser tables made by merging whole
 * runs of those bands, and 31 base-ten third-octave bands. group() merges measured fine-band
 * levels in the same runs, summing powers, so a grouped level lines up with the grouped table's
 * band of the same index.
 */
#include "measurement/spectrum/SpectrumBand.h"

#include <algorithm>
#include <cmath>

namespace viruro {

namespace {

// m = −136 puts the lowest edge at 1000·2^(−136/24) ≈ 19.7 Hz, and the last band ends at m = 104,
// about 20.2 kHz, which gives 240 bands.
constexpr int kFineFirst = -136;
constexpr int kFineLast = 103;

std::vector<SpectrumBand> grouped(int n)
{
    const auto& fine = SpectrumBand::fine();
    std::vector<SpectrumBand> bands;
    for (std::size_t start = 0; start + static_cast<std::size_t>(n) <= fine.size(); start += static_cast<std::size_t>(n)) {
        double lower = fine[start].lower;
        double upper = fine[start + static_cast<std::size_t>(n) - 1].upper;
        // The centre is the geometric mean of the run's outer edges; with n = 4 the first band
        // spans fine bands 0 … 3.
        bands.push_back({lower, std::sqrt(lower * upper), upper});
    }
    return bands;
}

} // namespace

double SpectrumBand::fineEdge(int m)
{
    return 1000.0 * std::pow(2.0, m / 24.0);
}

const std::vector<SpectrumBand>& SpectrumBand::fine()
{
    static const std::vector<SpectrumBand> bands = [] {
        std::vector<SpectrumBand> list;
        // Each centre lies half a step above its lower edge, which is the geometric mean of the
        // two edges.
        for (int m = kFineFirst; m <= kFineLast; ++m)
            list.push_back({fineEdge(m), 1000.0 * std::pow(2.0, (m + 0.5) / 24.0), fineEdge(m + 1)});
        return list;
    }();
    return bands;
}

const std::vector<SpectrumBand>& SpectrumBand::thirdOctave()
{
    static const std::vector<SpectrumBand> bands = [] {
        constexpr double halfBand = 1.1220184543019633; // 10^0.05
        std::vector<SpectrumBand> list;
        for (int k = -17; k <= 13; ++k) {
            // k = 0 is 1 kHz at index 17, and k = −17 is about 19.95 Hz; the edges sit a factor of
            // 10^0.05 either side, so neighbouring bands share an edge.
            double center = 1000.0 * std::pow(10.0, k / 10.0);
            list.push_back({center / halfBand, center, center * halfBand});
        }
        return list;
    }();
    return bands;
}

const std::vector<SpectrumBand>& SpectrumBand::sixthOctave()
{
    static const std::vector<SpectrumBand> bands = grouped(4);
    return bands;
}

const std::vector<SpectrumBand>& SpectrumBand::twelfthOctave()
{
    static const std::vector<SpectrumBand> bands = grouped(2);
    return bands;
}

std::vector<double> SpectrumBand::group(std::span<const double> levels, int n)
{
    std::vector<double> result;
    group(levels, n, result);
    return result;
}

void SpectrumBand::group(std::span<const double> levels, int n, std::vector<double>& result)
{
    if (n < 2) {
        result.assign(levels.begin(), levels.end());
        return;
    }
    auto size = static_cast<std::size_t>(n);
    // Integer division drops a trailing partial group, so 241 levels with n = 4 give 60 results.
    result.resize(levels.size() / size);
    for (std::size_t band = 0; band < result.size(); ++band) {
        double sum = 0;
        for (std::size_t i = band * size; i < (band + 1) * size; ++i)
            sum += std::pow(10.0, levels[i] / 10.0);
        // The 1e-20 floor turns an all-silent group into −200 dB rather than the −∞ of log10(0);
        // two 60 dB levels give 10·log10(2·10^6) ≈ 63 dB.
        result[band] = 10.0 * std::log10(std::max(sum, 1e-20));
    }
}

} // namespace viruro
