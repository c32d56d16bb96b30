#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "common/Clock.h"
#include "measurement/CapturedBuffer.h"
#include "measurement/filters/FrequencyWeighting.h"
#include "measurement/MeasurementInterval.h"
#include "measurement/filters/MicrophoneCorrection.h"
#include "measurement/RecordingSink.h"
#include "measurement/SPLProcessor.h"
#include "measurement/spectrum/SpectrumAnalyzer.h"
#include "measurement/filters/TimeWeighting.h"

namespace viruro {

// Where the capture thread and the main thread meet: the live input's level processor and
// spectrum analyzer under one lock. The capture thread feeds it blocks and gets back the
// tenth-of-a-second intervals they complete; the main thread reconfigures it and attaches
// a session's recorder.
class MeasurementPipeline {
public:
    // `clock` dates the blocks handed to the recorder; it outlives the pipeline.
    explicit MeasurementPipeline(const Clock& clock);
    MeasurementPipeline(const MeasurementPipeline&) = delete;
    MeasurementPipeline& operator=(const MeasurementPipeline&) = delete;

    // Main thread. A different correction replaces processor and analyzer, built outside the
    // lock so the capture thread is never held up by filter design.
    void configure(FrequencyWeighting weighting, TimeWeighting response, double calibrationOffset,
        const std::optional<MicrophoneCorrection>& correction);

    // Main thread, while capture is stopped: rebuilds processor and analyzer for a positive,
    // finite rate, keeping every setting.
    void prepare(double sampleRate);

    // Capture thread: measures a block of the selected channel and returns the interval it
    // completed, if any. A block is never split: an interval closes at the end of the first
    // block that brings it to a tenth of a second or more. `framesLostBefore` frames of
    // input were lost just before the block; an attached recorder notes the gap.
    std::optional<MeasurementInterval> process(std::span<const float> block, std::int64_t framesLostBefore = 0);

    // Main thread; nothing detaches. Waits until the capture thread is done with the
    // recorder it replaces: after it returns no block reaches that recorder, and the
    // capture thread holds no reference to it.
    void setRecorder(std::shared_ptr<RecordingSink> recorder);

    // The tap the back end calls with every captured buffer: measures `channel` of it and
    // passes each completed interval to `delivery`, on the capture thread. Buffers with too
    // few channels are dropped.
    static CaptureTap makeTapProvider(std::shared_ptr<MeasurementPipeline> pipeline, int channel,
        std::function<void(const MeasurementInterval&)> delivery);

    // Samples per interval at a rate: its tenth, truncated.
    static std::int64_t intervalLength(double sampleRate);

private:
    struct State {
        SPLProcessor processor;
        SpectrumAnalyzer analyzer;
        std::int64_t intervalLength;
        std::shared_ptr<RecordingSink> recorder;
    };

    const Clock& clock_;
    std::mutex mutex_;
    std::condition_variable recorderReleased_;
    State state_;
    // Capture threads inside an append, by the parity of the recorder's generation: each
    // setRecorder starts a generation and waits for the one before it to be left.
    std::uint64_t recorderGeneration_ = 0;
    int recorderUsers_[2] = {0, 0};
};

} // namespace viruro
