/*
 * Tests SpectrumAnalyzer, which keeps a ring of the newest appended samples and, through
 * analyze(offset), turns them into third-octave levels, fine-band levels, a dominant frequency and
 * a peak. Its short window is a power of two near a third of a second, and its ring and long
 * window are four times that size. analyze gives nothing until one short window has arrived. The
 * low fine bands switch to the long window once the ring is full, and everything else stays on the
 * newest short window. A microphone correction set with setCorrection is undone in both windows.
 */
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/spectrum/SpectrumAnalyzer.h"
#include "measurement/spectrum/SpectrumBand.h"

using namespace viruro;

namespace {

std::vector<float> sine(double frequency, double sampleRate, std::size_t count, double amplitude = 1)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
    return samples;
}

std::vector<float> noise(std::size_t count, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(count);
    for (float& sample : samples)
        sample = uniform(generator);
    return samples;
}

// A view into the vector, so appending a slice copies nothing here.
std::span<const float> slice(const std::vector<float>& samples, std::size_t from, std::size_t count)
{
    return std::span<const float>(samples).subspan(from, count);
}

// The weights to four decimals.
void expectWeightedBand(const SpectrumAnalyzer::WeightedBand& band, const SpectrumAnalyzer::WeightedBand& expected)
{
    EXPECT_EQ(band.usesLongWindow, expected.usesLongWindow);
    EXPECT_EQ(band.firstBin, expected.firstBin);
    EXPECT_EQ(band.lastBin, expected.lastBin);
    EXPECT_NEAR(band.firstWeight, expected.firstWeight, 1e-4);
    EXPECT_NEAR(band.lastWeight, expected.lastWeight, 1e-4);
}

} // namespace

TEST(SpectrumAnalyzer, WindowSizeIsAPowerOfTwoNearAThirdOfASecond)
{
    // The size is the power of two nearest rate/3, kept between 4096 and 65536: 48000/3 = 16000
    // gives 16384, 32000/3 ≈ 10 667 gives 8192, and 384000 is capped at 65536. Zero and NaN fall
    // to the minimum.
    const std::vector<std::pair<double, std::size_t>> cases{{44100, 16384}, {48000, 16384}, {88200, 32768},
        {96000, 32768}, {176400, 65536}, {192000, 65536}, {384000, 65536}, {22050, 8192}, {32000, 8192},
        {8000, 4096}, {16000, 4096}, {0, 4096}, {std::numeric_limits<double>::quiet_NaN(), 4096}};
    for (auto [rate, size] : cases)
        EXPECT_EQ(SpectrumAnalyzer::windowSize(rate), size) << rate;
    SpectrumAnalyzer analyzer(96000);
    EXPECT_EQ(analyzer.size(), 32768u);
    // The long window is four short windows: 4 × 32768 = 131072.
    EXPECT_EQ(analyzer.longSize(), 131072u);
}

TEST(SpectrumAnalyzer, BandTablesAt48kHz)
{
    SpectrumAnalyzer analyzer(48000);
    EXPECT_EQ(analyzer.peakSearchRange().first, 7u);
    // At 48000/16384 ≈ 2.93 Hz per bin, bins 7 to 6826 span about 20.5 Hz to 20 kHz.
    EXPECT_EQ(analyzer.peakSearchRange().last, 6826u);

    // Band 17 covers bins 305 up to 383, about 894 to 1122 Hz, the band that holds the 1 kHz tone
    // below.
    EXPECT_EQ(analyzer.bands()[17].firstBin, 305u);
    EXPECT_EQ(analyzer.bands()[17].endBin, 383u);
    EXPECT_EQ(analyzer.bands()[0].firstBin, 7u);
    EXPECT_EQ(analyzer.bands()[0].endBin, 8u);

    // A weighted band counts its first and last bins only in part, by the given weights.
    expectWeightedBand(analyzer.fineBandsShortOnly()[136], {false, 341, 351, 0.1667, 0.8352});
    EXPECT_EQ(analyzer.fineBands()[136], analyzer.fineBandsShortOnly()[136]);
    expectWeightedBand(analyzer.fineBands()[0], {true, 27, 28, 0.6217, 0.1659});

    // Fine bands 0–103 read the long window and 104 onwards the short one.
    EXPECT_TRUE(analyzer.fineBands()[103].usesLongWindow);
    EXPECT_FALSE(analyzer.fineBands()[104].usesLongWindow);
    for (const auto& band : analyzer.fineBandsShortOnly())
        EXPECT_FALSE(band.usesLongWindow);
}

TEST(SpectrumAnalyzer, BandEdgesAreLimitedToTheTransform)
{
    // At 44.1 kHz the top third-octave band reaches past the Nyquist bin.
    SpectrumAnalyzer at44(44100);
    // The band's end is cut at bin 8192, half of the 16384-point transform.
    EXPECT_EQ(at44.bands()[30].firstBin, 6607u);
    EXPECT_EQ(at44.bands()[30].endBin, 8192u);

    // At 384 kHz the lowest band lies between two bin centres and is read from the nearest bin.
    SpectrumAnalyzer at384(384000);
    const auto& lowest = at384.bands()[0];
    // An empty bin range makes the band fall back to one scaled bin.
    EXPECT_EQ(lowest.firstBin, lowest.endBin);
    EXPECT_EQ(lowest.fallbackBin, 3u);
    EXPECT_NEAR(lowest.fallbackScale, 0.7858, 1e-4);

    // A degenerate rate still builds tables inside the buffers (the sanitizers watch the analysis).
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        SpectrumAnalyzer odd(rate);
        // Even for nonsense rates each band's bins stay below half its transform size, so the
        // analysis reads inside the buffers.
        for (const auto& band : odd.fineBands())
            EXPECT_LT(band.lastBin, (band.usesLongWindow ? odd.longSize() : odd.size()) / 2);
        for (const auto& band : odd.bands())
            EXPECT_LE(band.endBin, odd.size() / 2);
        odd.append(noise(odd.longSize()));
        EXPECT_TRUE(odd.analyze(0));
    }
}

TEST(SpectrumAnalyzer, SilenceReadsTheOffsetMinus200)
{
    SpectrumAnalyzer analyzer(48000);
    analyzer.append(std::vector<float>(analyzer.size(), 0.0f));
    auto spectrum = analyzer.analyze(94);
    ASSERT_TRUE(spectrum);
    EXPECT_FALSE(spectrum->dominantFrequency);
    EXPECT_FALSE(spectrum->peak);
    // The −200 floor comes before the offset, so silence reads −200 + 94 = −106.
    for (double level : spectrum->bandLevels)
        EXPECT_DOUBLE_EQ(level, -106);
    for (double level : spectrum->fineBandLevels)
        EXPECT_DOUBLE_EQ(level, -106);
}

TEST(SpectrumAnalyzer, BandsAboveNyquistReadExactlyMinus200)
{
    SpectrumAnalyzer analyzer(32000);
    analyzer.append(noise(analyzer.longSize()));
    auto spectrum = analyzer.analyze(94);
    ASSERT_TRUE(spectrum);
    // Bands above Nyquist are exactly −200 with no offset added, unlike silent bands inside the
    // range.
    EXPECT_EQ(spectrum->bandLevels[30], -200);
    EXPECT_GT(spectrum->bandLevels[29], 0);
    const auto& fine = SpectrumBand::fine();
    for (std::size_t j = 0; j < fine.size(); ++j) {
        if (fine[j].lower >= 16000)
            EXPECT_EQ(spectrum->fineBandLevels[j], -200) << j;
        else
            EXPECT_GT(spectrum->fineBandLevels[j], 0) << j;
    }
}

TEST(SpectrumAnalyzer, SineReadsItsFrequencyAndMeanSquare)
{
    const double rate = 48000;
    SpectrumAnalyzer analyzer(rate);
    const double binWidth = rate / 16384;
    analyzer.append(sine(1000, rate, analyzer.size()));
    auto spectrum = analyzer.analyze(0);
    ASSERT_TRUE(spectrum && spectrum->dominantFrequency && spectrum->peak);
    EXPECT_NEAR(*spectrum->dominantFrequency, 1000, 0.05 * binWidth);
    // A unit sine has a mean square of 0.5, which is −3.01 dB, all of it in band 17.
    EXPECT_NEAR(spectrum->bandLevels[17], -3.0103, 0.01);
    EXPECT_LT(spectrum->bandLevels[16], -60);
    EXPECT_EQ(spectrum->peak->frequency, *spectrum->dominantFrequency);
    EXPECT_GT(spectrum->peak->prominence, 40);
    // A pure sine has no harmonic, so the harmonic level is far below the peak.
    EXPECT_LT(spectrum->peak->harmonicLevel, -60);

    // A sine well inside a fine band puts its whole mean square there; the offset is added.
    const double centre = SpectrumBand::fine()[140].center;
    SpectrumAnalyzer fine(rate);
    fine.append(sine(centre, rate, fine.size(), 0.5));
    auto fineSpectrum = fine.analyze(100);
    ASSERT_TRUE(fineSpectrum);
    // Amplitude 0.5 gives a mean square of 0.125, which is −9.03 dB, and the offset of 100 is
    // added.
    EXPECT_NEAR(fineSpectrum->fineBandLevels[140], 100 - 9.0309, 0.01);
    EXPECT_NEAR(fineSpectrum->peak->level, fineSpectrum->fineBandLevels[140], 3);
}

TEST(SpectrumAnalyzer, PeakBetweenTwoBinsIsPlacedHalfABinAbove)
{
    const double rate = 48000;
    SpectrumAnalyzer analyzer(rate);
    const double binWidth = rate / 16384;
    analyzer.append(sine(341.5 * binWidth, rate, analyzer.size()));
    auto spectrum = analyzer.analyze(0);
    ASSERT_TRUE(spectrum && spectrum->dominantFrequency);
    // The interpolation places a tone exactly between bins 341 and 342 at 341.5.
    EXPECT_NEAR(*spectrum->dominantFrequency / binWidth, 341.5, 1e-6);
}

TEST(SpectrumAnalyzer, SquareWaveHarmonicLevelIsItsThirdHarmonic)
{
    // A band-limited square wave on a bin centre: odd harmonics at 1/n of the fundamental.
    const double rate = 48000;
    const double fundamental = 341 * rate / 16384;
    std::vector<float> square(16384);
    for (std::size_t i = 0; i < square.size(); ++i) {
        double value = 0;
        for (int n = 1; n * fundamental < rate / 2; n += 2)
            value += std::sin(2 * std::numbers::pi * n * fundamental * static_cast<double>(i) / rate) / n;
        square[i] = static_cast<float>(0.5 * value);
    }
    SpectrumAnalyzer analyzer(rate);
    analyzer.append(square);
    auto spectrum = analyzer.analyze(0);
    ASSERT_TRUE(spectrum && spectrum->peak);
    EXPECT_NEAR(spectrum->peak->frequency, fundamental, 1e-3);
    // The third harmonic has a third of the fundamental's amplitude, 20·log10(1/3) ≈ −9.54 dB.
    EXPECT_NEAR(spectrum->peak->harmonicLevel, -9.54, 0.05);
}

TEST(SpectrumAnalyzer, LowFineBandsUseTheLongWindowOnceTheRingIsFull)
{
    // A low sine in a fine band narrower than two short-window bins: the short window spreads
    // it over its neighbours, the long window holds it whole.
    const double rate = 48000;
    const double centre = SpectrumBand::fine()[60].center;
    const auto tone = sine(centre, rate, 65536);
    SpectrumAnalyzer analyzer(rate);

    analyzer.append(slice(tone, 0, 16383));
    // One sample short of the 16384-sample short window gives no spectrum.
    EXPECT_FALSE(analyzer.analyze(0));

    analyzer.append(slice(tone, 16383, 1));
    auto first = analyzer.analyze(0);
    ASSERT_TRUE(first);
    // The short window spreads the tone over neighbouring bands, so fine band 60 stays below the
    // full −3.01 dB.
    EXPECT_LT(first->fineBandLevels[60], -4.5);

    analyzer.append(slice(tone, 16384, 65536 - 16384 - 1));
    auto almostFull = analyzer.analyze(0);
    ASSERT_TRUE(almostFull);
    // One sample short of the 65536-sample ring still uses the short window.
    EXPECT_LT(almostFull->fineBandLevels[60], -4.5);

    analyzer.append(slice(tone, 65535, 1));
    auto full = analyzer.analyze(0);
    ASSERT_TRUE(full);
    // Only the full ring lets fine band 60 read the long window, where it holds the whole −3.01
    // dB.
    EXPECT_NEAR(full->fineBandLevels[60], -3.01, 0.05);

    // The bands from 400 Hz up and the third-octave bands stay on the newest N samples.
    SpectrumAnalyzer shortOnly(rate);
    shortOnly.append(slice(tone, 65536 - 16384, 16384));
    auto newest = shortOnly.analyze(0);
    ASSERT_TRUE(newest);
    // The third-octave bands and the peak come from the newest 16384 samples alone, so they match
    // an analyzer that saw only those.
    EXPECT_EQ(full->bandLevels, newest->bandLevels);
    EXPECT_EQ(full->peak, newest->peak);
    for (std::size_t j = 0; j < Spectrum::kFineBandCount; ++j) {
        if (j < 104)
            EXPECT_NE(full->fineBandLevels[j], newest->fineBandLevels[j]) << j;
        else
            EXPECT_EQ(full->fineBandLevels[j], newest->fineBandLevels[j]) << j;
    }
}

TEST(SpectrumAnalyzer, RingKeepsTheNewestSamplesWhateverTheBlockSizes)
{
    // Three full rings plus 123 samples, so neither ring wraps nor block sizes line up with the
    // ring.
    const auto samples = noise(3 * 65536 + 123);
    const std::size_t ringSize = 65536;
    auto tail = slice(samples, samples.size() - ringSize, ringSize);

    SpectrumAnalyzer reference(48000);
    reference.append(tail);
    auto expected = reference.analyze(94);
    ASSERT_TRUE(expected);

    // One block longer than the ring keeps only its tail.
    SpectrumAnalyzer oneBlock(48000);
    // Passing more than a ring at once keeps only the last 65536 samples.
    oneBlock.append(samples);
    EXPECT_EQ(oneBlock.analyze(94), expected);

    // Blocks of an odd size wrap the ring many times.
    SpectrumAnalyzer blocks(48000);
    for (std::size_t from = 0; from < samples.size(); from += 4801)
        blocks.append(slice(samples, from, std::min<std::size_t>(4801, samples.size() - from)));
    EXPECT_EQ(blocks.analyze(94), expected);

    // A moved analyzer carries on with the same ring.
    SpectrumAnalyzer moved(std::move(blocks));
    EXPECT_EQ(moved.analyze(94), expected);
    SpectrumAnalyzer assigned(8000);
    // The assigned analyzer gives up its own 8000 Hz setup and takes over the ring and rate of the
    // moved one.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.analyze(94), expected);
}

TEST(SpectrumAnalyzer, CorrectionUndoesTheMicrophoneInBothWindows)
{
    const double rate = 48000;
    const double lowTone = SpectrumBand::fine()[60].center;
    const auto low = sine(lowTone, rate, 65536, 0.25);
    const auto high = sine(4050, rate, 65536);
    std::vector<float> both(65536);
    for (std::size_t i = 0; i < both.size(); ++i)
        both[i] = low[i] + high[i];

    SpectrumAnalyzer analyzer(rate);
    analyzer.append(both);
    auto plain = analyzer.analyze(0);
    // The microphone reads 3 dB low at 100 Hz and 6 dB high at 10 kHz.
    const MicrophoneCorrection correction("mic", {{100, -3}, {1000, 0}, {10000, 6}});
    analyzer.setCorrection(correction);
    auto corrected = analyzer.analyze(0);
    ASSERT_TRUE(plain && corrected);

    // The correction is linear in log frequency: 4050 Hz lies at log10(4.05) of the way from 1 to
    // 10 kHz, so its response is 6·log10(4.05) ≈ 3.65 dB.
    const double highResponse = 6 * std::log10(4.05);
    // The fine band 60 tone lies between 100 and 1000 Hz, where the response climbs 3 dB per
    // decade from −3 dB.
    const double lowResponse = -3 + 3 * std::log10(lowTone / 100);
    EXPECT_NEAR(corrected->bandLevels[23] - plain->bandLevels[23], -highResponse, 0.01);
    EXPECT_NEAR(corrected->fineBandLevels[184] - plain->fineBandLevels[184], -highResponse, 0.01);
    EXPECT_NEAR(corrected->peak->level - plain->peak->level, -highResponse, 0.01);
    // Fine band 60 is read from the long window, so this shows the correction also applies there.
    EXPECT_NEAR(corrected->fineBandLevels[60] - plain->fineBandLevels[60], -lowResponse, 0.01);

    analyzer.setCorrection(std::nullopt);
    // Removing the correction restores the uncorrected result exactly.
    EXPECT_EQ(analyzer.analyze(0), plain);
}
