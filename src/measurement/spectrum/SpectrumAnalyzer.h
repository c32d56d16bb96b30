#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "measurement/filters/MicrophoneCorrection.h"
#include "measurement/spectrum/RealFourierTransform.h"
#include "measurement/spectrum/Spectrum.h"

namespace viruro {

// Keeps the newest samples of the measured channel in a ring and computes calibrated
// spectra from them: third-octave and twenty-fourth-octave band levels and the dominant
// peak with its shape. Everything is from a Hann-windowed transform of about a third of a
// second (N points), except the fine bands centred below 400 Hz, which come from a four
// times longer window once the ring (4N samples) is full.
//
// All buffers, windows and band tables are made at construction (FFTW plans included, so
// build it off the audio thread); append() and analyze() allocate nothing. Move-only.
class SpectrumAnalyzer {
public:
    // How a third-octave band is summed from the short window's bins.
    struct Band {
        std::size_t firstBin = 0; // bins firstBin ..< endBin, whose centres lie in the band
        std::size_t endBin = 0;
        std::size_t fallbackBin = 0; // used, scaled by the band's width in bins, when no bin centre lies in it
        double fallbackScale = 0;

        bool operator==(const Band&) const = default;
    };

    // How a fine band is summed: the bins it overlaps, the two end bins weighted by the part
    // of them the band covers (bin k covers [k − 0.5, k + 0.5)).
    struct WeightedBand {
        bool usesLongWindow = false;
        std::size_t firstBin = 0;
        std::size_t lastBin = 0;
        double firstWeight = 0;
        double lastWeight = 0;

        bool operator==(const WeightedBand&) const = default;
    };

    // The bins of the dominant-peak search, first … last inclusive; empty when first > last.
    struct BinRange {
        std::size_t first = 0;
        std::size_t last = 0;
    };

    explicit SpectrumAnalyzer(double sampleRate);

    SpectrumAnalyzer(SpectrumAnalyzer&&) noexcept = default;
    SpectrumAnalyzer& operator=(SpectrumAnalyzer&&) noexcept = default;
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // N = 2^round(log2(0.34 · sampleRate)), limited to 4096 … 65536.
    static std::size_t windowSize(double sampleRate);

    double sampleRate() const { return sampleRate_; }
    std::size_t size() const { return size_; }
    std::size_t longSize() const { return longSize_; }

    // Adds samples to the ring; of a block longer than the ring only its tail is kept.
    void append(std::span<const float> samples);

    // The spectrum of the newest N samples, the calibration offset in dB added to every
    // level but the −200 dB of bands above the Nyquist frequency; nothing before N samples
    // have arrived or when the transform could not be set up.
    std::optional<Spectrum> analyze(double calibrationOffset);

    // Multiplies every bin of both windows by the correction's power gain at its frequency,
    // undoing the microphone's response relative to 1 kHz; no correction removes the gains.
    // The ring is left as it is. The gains are worked out here, so call it off the audio thread.
    void setCorrection(const std::optional<MicrophoneCorrection>& correction);

    const std::array<Band, Spectrum::kBandCount>& bands() const { return bands_; }
    const std::array<WeightedBand, Spectrum::kFineBandCount>& fineBands() const { return fineBands_; }
    const std::array<WeightedBand, Spectrum::kFineBandCount>& fineBandsShortOnly() const { return fineBandsShortOnly_; }
    BinRange peakSearchRange() const { return peakSearch_; }

private:
    static WeightedBand weightedBand(double lower, double upper, double binWidth, std::size_t binCount, bool usesLongWindow);

    // Power of bins 1 … binCount − 1 of the transform of the windowed input.
    void computePower(RealFourierTransform& transform, double windowPower, const std::vector<double>& gains,
        std::vector<double>& power, std::size_t binCount);
    std::vector<double> gains(const MicrophoneCorrection& correction, std::size_t count) const;
    void analyzeLongWindow();
    void findPeak(double calibrationOffset, Spectrum& spectrum) const;

    double sampleRate_ = 0;
    std::size_t size_ = 0;
    std::size_t longSize_ = 0;

    RealFourierTransform transform_;
    std::vector<float> window_;
    double windowPower_ = 0;
    RealFourierTransform longTransform_;
    std::vector<float> longWindow_;
    double longWindowPower_ = 0;

    std::vector<float> history_;
    std::size_t writeIndex_ = 0;
    std::size_t filled_ = 0;

    std::vector<double> power_;
    std::vector<double> longPower_;
    // Only the low fine bands read the long window, so only its bins up to theirs are worked out.
    std::size_t longBinsUsed_ = 0;

    std::array<Band, Spectrum::kBandCount> bands_{};
    std::array<WeightedBand, Spectrum::kFineBandCount> fineBands_{};
    std::array<WeightedBand, Spectrum::kFineBandCount> fineBandsShortOnly_{};
    BinRange peakSearch_;

    // Empty when there is no correction.
    std::vector<double> correctionGains_;
    std::vector<double> longCorrectionGains_;
};

} // namespace viruro
