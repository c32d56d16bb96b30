/*
 * Checks that SPLProcessor performs no heap allocation once it is warmed up. The counted loop
 * covers whole and partial blocks, a block holding a NaN, setting changes and interval reads.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationHooks.h"
#include "measurement/SPLProcessor.h"

using namespace viruro;

namespace {

std::vector<float> tone(std::size_t count)
{
    std::vector<float> samples(count);
    // A 0.3-amplitude sine that advances 0.05 radians per sample.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)));
    return samples;
}

} // namespace

TEST(SteadyStateAllocation, ProcessingAllocatesNothingAfterTheFirstBlock)
{
    SPLProcessor processor(48000, FrequencyWeighting::a, TimeWeighting::fast, 94,
        MicrophoneCorrection("mic", {{20, -6}, {1000, 0}, {20000, 3}}));
    auto block = tone(4800);
    auto broken = block;
    // A single NaN sample drives the invalid-input path, so that path too is warmed up before
    // counting starts.
    broken[7] = std::numeric_limits<float>::quiet_NaN();
    // The first blocks may size the scratch buffers.
    processor.process(block);
    processor.process(broken);
    processor.takeInterval();

    const auto before = test::allocationCount();
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
        processor.process(block);
        // Lengths run from 1000 to 2900 in steps of 100, so partial blocks of changing size also
        // run without allocation.
        processor.process(std::span(block).first(1000 + static_cast<std::size_t>(i) * 100));
        processor.process(broken);
        processor.setWeighting(FrequencyWeighting::a);
        processor.setResponse(i % 2 == 0 ? TimeWeighting::slow : TimeWeighting::fast);
        processor.setCalibrationOffset(90 + i);
        sum += processor.takeInterval().energy + processor.currentLevel();
    }
    const auto allocations = test::allocationCount() - before;
    EXPECT_EQ(allocations, 0);
    // The NaN blocks must not spill into the levels; the sum also keeps the results in use.
    EXPECT_TRUE(std::isfinite(sum));
}
