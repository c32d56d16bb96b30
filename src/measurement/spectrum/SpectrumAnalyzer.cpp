/*
 * Keeps incoming samples in a ring four analysis windows long and turns the newest window into a
 * Spectrum: a periodic Hann window, an FFTW real transform, per-bin mean-square power with
 * optional microphone correction, then third-octave sums, the dominant peak and weighted
 * twenty-fourth-octave sums. The constructor precomputes every bin range and weight for the sample
 * rate, so analyze() only sums. Callers append() and then analyze(); nothing comes back until one
 * short window is filled, and low fine bands switch to the finer long window only once the whole
 * ring is full.
 */
#include "measurement/spectrum/SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "measurement/SPLMath.h"
#include "measurement/spectrum/SpectrumBand.h"

namespace viruro {

namespace {

constexpr double kThirdOctaveHalfBand = 1.1220184543019633;   // 10^0.05
constexpr double kThirdOctaveWidth = 0.23076751616821778;     // 10^0.05 − 10^−0.05
constexpr double kSixthOctave = 1.122462048309373;             // 2^(1/6)
constexpr double kLongWindowBelow = 400;                       // Hz: fine bands centred below use the long window
constexpr double kAboveNyquist = -200;
constexpr double kSilence = 1e-14;
constexpr std::size_t kPeakGuard = 5; // bins this close to the peak are its own skirt, not its neighbourhood

// An already rounded bin number limited to lo … hi; a value that is not a number gives lo,
// so a degenerate sample rate can never produce an index outside the buffers.
std::size_t limitedBin(double bin, std::size_t lo, std::size_t hi)
{
    if (!(bin > static_cast<double>(lo)))
        return lo;
    if (bin >= static_cast<double>(hi))
        return hi;
    // Only reached for lo < bin < hi, so the conversion never sees a negative, huge or NaN value.
    return static_cast<std::size_t>(bin);
}

// The periodic Hann window 0.5 · (1 − cos(2πn/N)) and its power Σ w², summed in double.
double makeHannWindow(std::vector<float>& window, std::size_t size)
{
    window.resize(size);
    double power = 0;
    for (std::size_t n = 0; n < size; ++n) {
        // Dividing by size rather than size − 1 gives w[0] = 0 and a peak of 1 at n = size/2.
        window[n] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(n)
                                                      / static_cast<double>(size))));
        // Summed from the stored float values, so the scale in computePower matches the window the
        // transform actually sees.
        power += static_cast<double>(window[n]) * static_cast<double>(window[n]);
    }
    return power;
}

// Writes ring[(start + i) mod ring.size()] × window[i] for i = 0 … window.size() − 1, oldest first.
void windowFromRing(const std::vector<float>& ring, std::size_t start, const std::vector<float>& window, float* out)
{
    const std::size_t count = window.size();
    // Needs start < ring.size(); the copy wraps at most once. Example: ring of 8, start 6, four
    // points read ring[6], ring[7], ring[0], ring[1].
    const std::size_t firstPart = std::min(count, ring.size() - start);
    for (std::size_t i = 0; i < firstPart; ++i)
        out[i] = ring[start + i] * window[i];
    for (std::size_t i = firstPart; i < count; ++i)
        out[i] = ring[i - firstPart] * window[i];
}

} // namespace

std::size_t SpectrumAnalyzer::windowSize(double sampleRate)
{
    // Aims at about 0.34 s of audio as a power of two, limited to 2^12 … 2^16 points. At 48 kHz
    // log2(16320) ≈ 13.99 rounds to 14, giving 16384; at 8 kHz log2(2720) ≈ 11.4 rounds to 11 and
    // is raised to 12, giving 4096.
    double exponent = std::round(std::log2(0.34 * sampleRate));
    return std::size_t{1} << limitedBin(exponent, 12, 16);
}

SpectrumAnalyzer::SpectrumAnalyzer(double sampleRate)
    : sampleRate_(sampleRate)
    , size_(windowSize(sampleRate))
    , longSize_(4 * size_)
    , transform_(size_)
    , longTransform_(longSize_)
    , history_(longSize_, 0.0f)
    , power_(size_ / 2, 0.0)
    , longPower_(longSize_ / 2, 0.0)
{
    windowPower_ = makeHannWindow(window_, size_);
    longWindowPower_ = makeHannWindow(longWindow_, longSize_);

    const std::size_t half = size_ / 2;
    const double binWidth = sampleRate / static_cast<double>(size_);
    const double longBinWidth = sampleRate / static_cast<double>(longSize_);

    const auto& fine = SpectrumBand::fine();
    for (std::size_t j = 0; j < Spectrum::kFineBandCount; ++j) {
        const SpectrumBand& band = fine[j];
        // Fine bands centred below 400 Hz read the long window, four times finer in frequency; the
        // short-only table serves until the ring has filled.
        fineBands_[j] = band.center < kLongWindowBelow
            ? weightedBand(band.lower, band.upper, longBinWidth, longSize_, true)
            : weightedBand(band.lower, band.upper, binWidth, size_, false);
        fineBandsShortOnly_[j] = weightedBand(band.lower, band.upper, binWidth, size_, false);
        if (fineBands_[j].usesLongWindow)
            longBinsUsed_ = std::max(longBinsUsed_, fineBands_[j].lastBin + 1);
    }

    for (std::size_t j = 0; j < Spectrum::kBandCount; ++j) {
        const double center = Spectrum::exactCenter(static_cast<int>(j));
        Band& band = bands_[j];
        // Bin k belongs to the band when k · binWidth lies in [centre / 10^0.05, centre ·
        // 10^0.05): firstBin inclusive, endBin exclusive, never bin 0. At 48 kHz (binWidth ≈ 2.93
        // Hz) band 0 spans 17.78 … 22.39 Hz, bins 7 up to 8, so only bin 7.
        band.firstBin = limitedBin(std::ceil(center / kThirdOctaveHalfBand / binWidth), 1, half);
        band.endBin = limitedBin(std::ceil(center * kThirdOctaveHalfBand / binWidth), band.firstBin, half);
        // With no bin inside the band, the nearest bin's power is scaled by the band width counted
        // in bins; half − 1 keeps that index inside power_.
        band.fallbackBin = limitedBin(std::round(center / binWidth), 1, half - 1);
        band.fallbackScale = center * kThirdOctaveWidth / binWidth;
    }

    const double nyquist = sampleRate / 2;
    // Bounds of at least 2 and at most half − 2 let findPeak always read bins k − 1 and k + 1. At
    // 48 kHz with 16384 points the range is bins 7 … 6826.
    peakSearch_.first = limitedBin(std::ceil(20 / binWidth), 2, half);
    peakSearch_.last = limitedBin(std::floor(std::min(0.95 * nyquist, 20000.0) / binWidth), 0, half - 2);
}

SpectrumAnalyzer::WeightedBand SpectrumAnalyzer::weightedBand(
    double lower, double upper, double binWidth, std::size_t binCount, bool usesLongWindow)
{
    // Band edges in bins; bin k covers k − 0.5 … k + 0.5, so each edge rounds to the bin holding
    // it and the end bins are weighted by the fraction inside. Example: lo = 10.3, hi = 12.8 give
    // bins 10 … 13, weights 0.2 and 0.3, full weight for 11 and 12, total 2.5 = hi − lo.
    const double lo = lower / binWidth;
    const double hi = upper / binWidth;
    // The last index of the power array for this transform size.
    const std::size_t lastUsable = binCount / 2 - 1;
    WeightedBand band;
    band.usesLongWindow = usesLongWindow;
    band.firstBin = limitedBin(std::floor(lo + 0.5), 1, lastUsable);
    band.lastBin = limitedBin(std::floor(hi + 0.5), band.firstBin, lastUsable);
    if (band.firstBin == band.lastBin) {
        // A band inside one bin takes the fraction hi − lo of it, e.g. 0.3 for lo = 10.1, hi =
        // 10.4.
        band.firstWeight = hi - lo;
        band.lastWeight = 0;
    } else {
        band.firstWeight = (static_cast<double>(band.firstBin) + 0.5) - lo;
        band.lastWeight = hi - (static_cast<double>(band.lastBin) - 0.5);
    }
    return band;
}

void SpectrumAnalyzer::setCorrection(const std::optional<MicrophoneCorrection>& correction)
{
    if (correction) {
        correctionGains_ = gains(*correction, size_);
        longCorrectionGains_ = gains(*correction, longSize_);
    } else {
        // Empty gain vectors tell computePower to apply no correction.
        correctionGains_.clear();
        longCorrectionGains_.clear();
    }
}

std::vector<double> SpectrumAnalyzer::gains(const MicrophoneCorrection& correction, std::size_t count) const
{
    // Entry 0 is never read; it gets the gain of bin 1 rather than of 0 Hz.
    std::vector<double> result(count / 2);
    const double binWidth = sampleRate_ / static_cast<double>(count);
    for (std::size_t k = 0; k < result.size(); ++k)
        result[k] = correction.powerGain(static_cast<double>(std::max<std::size_t>(k, 1)) * binWidth);
    return result;
}

void SpectrumAnalyzer::append(std::span<const float> samples)
{
    // Only the newest longSize_ samples can survive in the ring, so older ones are dropped before
    // copying.
    if (samples.size() > longSize_)
        samples = samples.last(longSize_);
    std::size_t remaining = samples.size();
    const float* source = samples.data();
    while (remaining > 0) {
        // At most two chunks: up to the ring's end, then from its start.
        const std::size_t chunk = std::min(remaining, longSize_ - writeIndex_);
        std::copy_n(source, chunk, history_.begin() + static_cast<std::ptrdiff_t>(writeIndex_));
        source += chunk;
        remaining -= chunk;
        writeIndex_ = (writeIndex_ + chunk) % longSize_;
    }
    // Saturates at the ring size; analyze() reads it to tell whether each window holds real
    // samples.
    filled_ = std::min(filled_ + samples.size(), longSize_);
}

void SpectrumAnalyzer::computePower(RealFourierTransform& transform, double windowPower,
    const std::vector<double>& gains, std::vector<double>& power, std::size_t binCount)
{
    transform.execute();
    const std::complex<float>* bins = transform.output();
    // The long window converts only up to longBinsUsed_; its higher bins keep earlier values and
    // must not be read.
    const std::size_t half = std::min(binCount, power.size());
    // With this scaling the bins of a steady sine of amplitude A sum to its mean square A²/2.
    const double scale = 2.0 / (windowPower * static_cast<double>(transform.size()));
    // DC is zeroed and skipped; no band table starts below bin 1.
    power[0] = 0;
    for (std::size_t k = 1; k < half; ++k) {
        const double re = bins[k].real();
        const double im = bins[k].imag();
        power[k] = scale * (re * re + im * im);
    }
    if (!gains.empty()) {
        for (std::size_t k = 1; k < half; ++k)
            power[k] *= gains[k];
    }
}

void SpectrumAnalyzer::analyzeLongWindow()
{
    // With the ring full, writeIndex_ is the oldest sample, so the long window covers the whole
    // ring oldest first.
    windowFromRing(history_, writeIndex_, longWindow_, longTransform_.input());
    computePower(longTransform_, longWindowPower_, longCorrectionGains_, longPower_, longBinsUsed_);
}

std::optional<Spectrum> SpectrumAnalyzer::analyze(double calibrationOffset)
{
    // Nothing until one short window has arrived, or when its plan could not be made.
    if (filled_ < size_ || !transform_.isValid())
        return std::nullopt;

    // Start of the newest size_ samples: ring 65536, window 16384, writeIndex_ 1000 give 50152,
    // wrapping past the ring's end.
    const std::size_t start = (writeIndex_ + longSize_ - size_) % longSize_;
    windowFromRing(history_, start, window_, transform_.input());
    computePower(transform_, windowPower_, correctionGains_, power_, power_.size());

    Spectrum spectrum;
    const double nyquist = sampleRate_ / 2;
    for (std::size_t j = 0; j < Spectrum::kBandCount; ++j) {
        // A centre at or above Nyquist gets the marker level instead of a sum.
        if (nyquist <= Spectrum::exactCenter(static_cast<int>(j))) {
            spectrum.bandLevels[j] = kAboveNyquist;
            continue;
        }
        const Band& band = bands_[j];
        double sum = 0;
        if (band.firstBin < band.endBin) {
            for (std::size_t k = band.firstBin; k < band.endBin; ++k)
                sum += power_[k];
        } else {
            sum = band.fallbackScale * power_[band.fallbackBin];
        }
        spectrum.bandLevels[j] = calibrationOffset + SPLMath::decibels(sum);
    }

    findPeak(calibrationOffset, spectrum);

    // Long bins only once the ring is full and their plan exists; otherwise every fine band reads
    // the short window.
    const bool useLong = filled_ == longSize_ && longTransform_.isValid();
    if (useLong)
        analyzeLongWindow();
    const auto& fineTable = useLong ? fineBands_ : fineBandsShortOnly_;
    const auto& fine = SpectrumBand::fine();
    for (std::size_t j = 0; j < Spectrum::kFineBandCount; ++j) {
        // Fine bands test their lower edge, not their centre, against Nyquist.
        if (nyquist <= fine[j].lower) {
            spectrum.fineBandLevels[j] = kAboveNyquist;
            continue;
        }
        const WeightedBand& band = fineTable[j];
        const std::vector<double>& power = band.usesLongWindow ? longPower_ : power_;
        // A single-bin band uses firstWeight alone; wider bands add full inner bins and the
        // weighted last bin.
        double sum = band.firstWeight * power[band.firstBin];
        if (band.firstBin < band.lastBin) {
            for (std::size_t k = band.firstBin + 1; k < band.lastBin; ++k)
                sum += power[k];
            sum += band.lastWeight * power[band.lastBin];
        }
        spectrum.fineBandLevels[j] = calibrationOffset + SPLMath::decibels(sum);
    }
    return spectrum;
}

void SpectrumAnalyzer::findPeak(double calibrationOffset, Spectrum& spectrum) const
{
    // An empty search range happens only at sample rates far below audio; it reads as silence.
    if (peakSearch_.first > peakSearch_.last)
        return;
    // Strict > keeps the lowest bin on ties.
    std::size_t k = peakSearch_.first;
    for (std::size_t i = k + 1; i <= peakSearch_.last; ++i) {
        if (power_[i] > power_[k])
            k = i;
    }
    const double peakPower = power_[k];
    // Fails on NaN too: a silent or undefined peak leaves dominantFrequency and peak empty.
    if (!(peakPower > kSilence))
        return;

    // Log-parabolic interpolation between the neighbouring bins.
    const double a = std::log(std::max(power_[k - 1], 1e-30));
    const double b = std::log(peakPower);
    const double c = std::log(std::max(power_[k + 1], 1e-30));
    const double d = a - 2 * b + c;
    // Vertex of the parabola through the three log powers, clamped to half a bin. Example: a = b −
    // 1, c = b − 3 give d = −4 and offset −0.25, a quarter bin toward the stronger lower
    // neighbour.
    const double offset = d == 0 ? 0.0 : std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
    const double frequency = sampleRate_ / static_cast<double>(size_) * (static_cast<double>(k) + offset);
    spectrum.dominantFrequency = frequency;

    // The neighbourhood spans a sixth of an octave each side of the peak.
    const std::size_t half = power_.size();
    const double kk = static_cast<double>(k);
    // Example: k = 1000 gives bins 890 … 1123, with 996 … 1004 skipped by the guard.
    const std::size_t from = std::max<std::size_t>(static_cast<std::size_t>(kk / kSixthOctave), 1);
    const std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(kk * kSixthOctave) + 1, half - 1);
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = from; i <= to; ++i) {
        if ((i > k ? i - k : k - i) >= kPeakGuard) {
            sum += power_[i];
            ++count;
        }
    }
    // For small k every bin is inside the guard, e.g. k = 7 spans bins 6 … 8; dominantFrequency is
    // then set but no peak.
    if (count == 0)
        return;

    double harmonic = 0;
    for (std::size_t multiple = 2; multiple <= 3; ++multiple) {
        const std::size_t centre = multiple * k;
        // A harmonic window is searched only when it lies wholly inside power_; the strongest bin
        // of both wins.
        if (centre + 2 < half) {
            for (std::size_t i = centre - 2; i <= centre + 2; ++i)
                harmonic = std::max(harmonic, power_[i]);
        }
    }

    const double peakLevel = SPLMath::decibels(peakPower);
    // Only the level carries calibrationOffset; prominence and harmonicLevel are differences and
    // do not depend on it.
    spectrum.peak = SpectralPeak{frequency, calibrationOffset + peakLevel,
        peakLevel - SPLMath::decibels(sum / static_cast<double>(count)), SPLMath::decibels(harmonic) - peakLevel};
}

} // namespace viruro
