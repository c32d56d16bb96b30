#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/LevelStatistics.h"
#include "measurement/SPLProcessor.h"
#include "measurement/spectrum/SpectrumAnalyzer.h"

using namespace viruro;

// The level processor and the spectrum analyzer fed as the pipeline feeds them agree on a
// full-scale 1 kHz sine: its mean square, −3.01 dBFS, in every weighting and in the 1 kHz band.
TEST(MeasurementChain, SineAtOneKilohertzReadsItsMeanSquareInLevelAndSpectrum)
{
    const double rate = 48000;
    const std::size_t block = 4800;
    std::vector<float> tone(static_cast<std::size_t>(3 * rate));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / rate));

    for (FrequencyWeighting weighting : {FrequencyWeighting::a, FrequencyWeighting::c, FrequencyWeighting::z}) {
        SCOPED_TRACE(std::string(rawValue(weighting)));
        SPLProcessor processor(rate, weighting, TimeWeighting::fast, 0);
        SpectrumAnalyzer analyzer(rate);
        LevelStatistics statistics;
        std::optional<Spectrum> spectrum;
        for (std::size_t from = 0; from < tone.size(); from += block) {
            std::span<const float> samples(tone.data() + from, block);
            processor.process(samples);
            analyzer.append(samples);
            ASSERT_GE(processor.pendingSampleCount(), static_cast<std::int64_t>(block));
            MeasurementInterval interval = processor.takeInterval();
            spectrum = analyzer.analyze(processor.calibrationOffset());
            // The first second lets the weighting filter settle.
            if (from >= static_cast<std::size_t>(rate))
                statistics.add(interval);
        }
        ASSERT_TRUE(statistics.leq() && spectrum);
        EXPECT_NEAR(*statistics.leq(), -3.01, 0.05);
        EXPECT_NEAR(spectrum->bandLevels[17], -3.01, 0.05);
        EXPECT_NEAR(*spectrum->dominantFrequency, 1000, 0.1);
    }
}
