/*
 * Exercises the level arithmetic and its records. The tests cover decibel conversion with a floor
 * of −200 dB, exact time-weighting coefficients, the case-sensitive raw values of the weightings,
 * classification into level ranges, and LevelStatistics. For the statistics, the interval helper
 * builds 48 kHz intervals with chosen energy, peak and maximum. Those intervals are folded into
 * running totals whose equivalent level is energy per sample in decibels. The same totals are
 * checked through their JSON keyed form, which must round-trip exactly and reject malformed or
 * mistyped fields.
 */
#include <gtest/gtest.h>

#include "measurement/filters/FrequencyWeighting.h"
#include "measurement/LevelRange.h"
#include "measurement/LevelStatistics.h"
#include "measurement/MeasurementInterval.h"
#include "measurement/SPLMath.h"
#include "measurement/filters/TimeWeighting.h"

using namespace viruro;

TEST(SPLMath, DecibelsHaveAFloorOfMinus200)
{
    // A power of 0 and a power of 1e-30 both lie below 1e-20 and read the floor of −200 dB.
    // power(−200) maps that floor back to 1e-20.
    EXPECT_EQ(SPLMath::decibels(0), -200.0);
    EXPECT_EQ(SPLMath::decibels(1e-30), -200.0);
    EXPECT_EQ(SPLMath::decibels(1), 0.0);
    EXPECT_DOUBLE_EQ(SPLMath::power(-200), 1e-20);
    EXPECT_DOUBLE_EQ(SPLMath::power(94), std::pow(10.0, 9.4));
    // 94 − (−20.5) = 114.5. The offset is the reference level minus the measured value.
    EXPECT_EQ(SPLMath::calibrationOffset(94, -20.5), 114.5);
}

TEST(SPLMath, TimeWeightingCoefficientsAreBitExact)
{
    // Exact equality pins the floating-point result, so any reordering of the arithmetic fails. At
    // 0.125 s and 48000 Hz the value sits just below 1/(τ·rate) = 1/6000 ≈ 1.6667e-4.
    EXPECT_EQ(SPLMath::timeWeightingCoefficient(0.125, 48000), 0.00016665277854932548);
    EXPECT_EQ(SPLMath::timeWeightingCoefficient(1.0, 48000), 2.083311632095075e-05);
}

TEST(Weightings, RawValuesAreCaseSensitive)
{
    // Only the upper-case "A" and "Z" parse. Lower case and the unsupported "B" give nullopt. Time
    // weightings use lower-case raw values, upper-case symbols and capitalised titles.
    EXPECT_EQ(frequencyWeightingFromRawValue("A"), FrequencyWeighting::a);
    EXPECT_EQ(frequencyWeightingFromRawValue("Z"), FrequencyWeighting::z);
    EXPECT_EQ(frequencyWeightingFromRawValue("a"), std::nullopt);
    EXPECT_EQ(frequencyWeightingFromRawValue("B"), std::nullopt);
    EXPECT_EQ(timeWeightingFromRawValue("slow"), TimeWeighting::slow);
    EXPECT_EQ(timeWeightingFromRawValue("Slow"), std::nullopt);
    EXPECT_EQ(symbol(TimeWeighting::fast), "FAST");
    EXPECT_EQ(title(TimeWeighting::slow), "Slow");
    EXPECT_EQ(timeConstant(TimeWeighting::fast), 0.125);
}

TEST(LevelRange, HighThresholdIsTestedFirst)
{
    // The comparisons include the threshold itself. 85 is elevated with an elevated threshold of
    // 85, and 95 is high with a high threshold of 95.
    EXPECT_EQ(levelRange(85, 85, 95), LevelRange::elevated);
    EXPECT_EQ(levelRange(95, 85, 95), LevelRange::high);
    EXPECT_EQ(levelRange(84.99, 85, 95), LevelRange::normal);
    // Here the elevated threshold is 95 and the high threshold is 85. Because 90 ≥ 85 and the high
    // test runs first, the result is high.
    EXPECT_EQ(levelRange(90, 95, 85), LevelRange::high); // crossed thresholds: high wins
}

namespace {

// At 48000 Hz, 4800 samples make 0.1 s. level is set one below maxLevel so that the two fields
// differ in each interval.
MeasurementInterval interval(std::int64_t samples, double energy, double peakPower, double maxLevel)
{
    MeasurementInterval i;
    i.sampleCount = samples;
    i.sampleRate = 48000;
    i.energy = energy;
    i.peakPower = peakPower;
    i.maxLevel = maxLevel;
    i.level = maxLevel - 1;
    return i;
}

} // namespace

TEST(LevelStatistics, AccumulatesCountedIntervalsOnly)
{
    LevelStatistics statistics;
    // With nothing counted, leq and peak are absent rather than the −200 floor.
    EXPECT_EQ(statistics.leq(), std::nullopt);
    EXPECT_EQ(statistics.peak(), std::nullopt);

    statistics.add(interval(4800, 4.8, 0.5, -150));
    EXPECT_EQ(statistics.maxLevel, -150.0); // the first interval sets it, however low
    // The snapshot shows that an interval of zero samples changes nothing, even with energy 99 and
    // a maximum of 140.
    LevelStatistics before = statistics;
    statistics.add(interval(0, 99, 99, 140));
    EXPECT_EQ(statistics, before);

    // After this interval the sample count is 4800 + 4800 = 9600 and the energy is 4.8 + 9.6 =
    // 14.4, over 0.2 s. The peak stays at the larger 0.5, and maxLevel rises from −150 to 80. leq
    // is decibels(14.4 / 9600) = decibels(0.0015).
    statistics.add(interval(4800, 9.6, 0.25, 80));
    EXPECT_EQ(statistics.sampleCount, 9600);
    EXPECT_DOUBLE_EQ(statistics.energy, 14.4);
    EXPECT_DOUBLE_EQ(statistics.duration, 0.2);
    EXPECT_EQ(statistics.peakPower, 0.5);
    EXPECT_EQ(statistics.maxLevel, 80.0);
    EXPECT_DOUBLE_EQ(*statistics.leq(), SPLMath::decibels(14.4 / 9600));
    EXPECT_DOUBLE_EQ(*statistics.peak(), SPLMath::decibels(0.5));
}

TEST(LevelStatistics, KeyedForm)
{
    LevelStatistics fresh;
    // A fresh record omits maxLevel because it is absent. The keys come out as energy,
    // sampleCount, duration, peakPower.
    EXPECT_EQ(json::dump(fresh.toJson()), R"({"energy":0.0,"sampleCount":0,"duration":0.0,"peakPower":0.0})");

    auto decoded = LevelStatistics::fromJson(
        json::parse(R"({"energy":3.2,"sampleCount":4800,"duration":0.1,"peakPower":0.004,"maxLevel":81.6})"));
    EXPECT_EQ(decoded.energy, 3.2);
    EXPECT_EQ(decoded.sampleCount, 4800);
    EXPECT_EQ(decoded.maxLevel, 81.6);
    EXPECT_EQ(json::dump(decoded.toJson()),
        R"({"energy":3.2,"sampleCount":4800,"duration":0.1,"peakPower":0.004,"maxLevel":81.6})");
    EXPECT_EQ(LevelStatistics::fromJson(decoded.toJson()), decoded);

    // A null maxLevel decodes as absent rather than failing.
    EXPECT_EQ(LevelStatistics::fromJson(json::parse(R"({"energy":0,"sampleCount":0,"duration":0,"peakPower":0,"maxLevel":null})"))
                  .maxLevel,
        std::nullopt);
    // Each of these texts throws JsonDecodingError. In order, they have no duration, a fractional
    // sampleCount, a string energy, a string maxLevel, and an array instead of an object.
    for (const char* bad : {R"({"energy":0,"sampleCount":0,"peakPower":0})",
             R"({"energy":0,"sampleCount":0.5,"duration":0,"peakPower":0})",
             R"({"energy":"0","sampleCount":0,"duration":0,"peakPower":0})",
             R"({"energy":0,"sampleCount":0,"duration":0,"peakPower":0,"maxLevel":"x"})", "[]"})
        EXPECT_THROW(LevelStatistics::fromJson(json::parse(bad)), JsonDecodingError) << bad;
}

TEST(MeasurementInterval, DerivedValues)
{
    MeasurementInterval empty;
    empty.sampleRate = 48000;
    // An interval with no raw energy reads the −200 dBFS floor.
    EXPECT_EQ(empty.rawLevelDBFS(), -200.0);
    auto full = interval(4800, 1, 1, 0);
    // A raw energy of 0.25 per sample gives 10·log10(0.25) ≈ −6.0206 dBFS. The 4800 samples at
    // 48000 Hz give 0.1 s.
    full.rawEnergy = 4800 * 0.25;
    EXPECT_DOUBLE_EQ(full.duration(), 0.1);
    EXPECT_NEAR(full.rawLevelDBFS(), -6.0206, 1e-4);
}
