#include "measurement/MeasurementPipeline.h"

#include <cmath>
#include <utility>
#include <vector>

#include "common/NumberText.h"

namespace viruro {

namespace {

constexpr double kDefaultSampleRate = 48000;

} // namespace

MeasurementPipeline::MeasurementPipeline(const Clock& clock)
    : clock_(clock),
      state_{SPLProcessor(kDefaultSampleRate, FrequencyWeighting::a, TimeWeighting::fast, 0, std::nullopt),
          SpectrumAnalyzer(kDefaultSampleRate), intervalLength(kDefaultSampleRate), nullptr}
{
}

std::int64_t MeasurementPipeline::intervalLength(double sampleRate)
{
    return NumberText::truncatedInteger(sampleRate / 10).value_or(0);
}

void MeasurementPipeline::configure(FrequencyWeighting weighting, TimeWeighting response, double calibrationOffset,
    const std::optional<MicrophoneCorrection>& correction)
{
    double rate = 0;
    bool correctionChanged = false;
    {
        std::lock_guard lock(mutex_);
        rate = state_.processor.sampleRate();
        correctionChanged = state_.processor.correction() != correction;
    }

    // The costly part, while the capture thread goes on measuring.
    std::optional<SPLProcessor> processor;
    std::optional<SpectrumAnalyzer> analyzer;
    if (correctionChanged) {
        processor.emplace(rate, FrequencyWeighting::a, TimeWeighting::fast, 0, correction);
        analyzer.emplace(rate);
        analyzer->setCorrection(correction);
    }

    std::lock_guard lock(mutex_);
    // A pair built for a rate that has been replaced meanwhile would measure wrongly.
    if (processor && state_.processor.sampleRate() == rate) {
        state_.processor = std::move(*processor);
        state_.analyzer = std::move(*analyzer);
    }
    state_.processor.setWeighting(weighting);
    state_.processor.setResponse(response);
    state_.processor.setCalibrationOffset(calibrationOffset);
}

void MeasurementPipeline::prepare(double sampleRate)
{
    std::lock_guard lock(mutex_);
    const SPLProcessor& old = state_.processor;
    SPLProcessor processor(sampleRate, old.weighting(), old.response(), old.calibrationOffset(), old.correction());
    SpectrumAnalyzer analyzer(sampleRate);
    analyzer.setCorrection(old.correction());
    state_.processor = std::move(processor);
    state_.analyzer = std::move(analyzer);
    state_.intervalLength = intervalLength(sampleRate);
}

std::optional<MeasurementInterval> MeasurementPipeline::process(std::span<const float> block, std::int64_t framesLostBefore)
{
    std::optional<MeasurementInterval> interval;
    RecordingSink* recorder = nullptr;
    int* users = nullptr; // of the recorder's generation
    double sampleRate = 0;
    {
        std::lock_guard lock(mutex_);
        state_.processor.process(block);
        state_.analyzer.append(block);
        if (state_.processor.pendingSampleCount() >= state_.intervalLength) {
            interval = state_.processor.takeInterval();
            interval->spectrum = state_.analyzer.analyze(state_.processor.calibrationOffset());
        }
        recorder = state_.recorder.get();
        if (recorder) {
            users = &recorderUsers_[recorderGeneration_ % 2];
            ++*users;
        }
        sampleRate = state_.processor.sampleRate();
    }
    if (recorder) {
        // Left even when an append throws, or detaching would wait for ever.
        struct Leave {
            MeasurementPipeline& pipeline;
            int& users;
            ~Leave()
            {
                {
                    std::lock_guard lock(pipeline.mutex_);
                    --users;
                }
                pipeline.recorderReleased_.notify_all();
            }
        } leave{*this, *users};
        if (framesLostBefore > 0)
            recorder->appendGap(double(framesLostBefore) / sampleRate);
        recorder->append(block, sampleRate, interval, clock_.now());
    }
    return interval;
}

void MeasurementPipeline::setRecorder(std::shared_ptr<RecordingSink> recorder)
{
    std::shared_ptr<RecordingSink> replaced;
    {
        std::unique_lock lock(mutex_);
        replaced = std::exchange(state_.recorder, std::move(recorder));
        // An append takes a copy and returns, so this wait is short. Once it is over the
        // capture thread holds no recorder that was replaced, and the last reference to
        // one is never dropped there. Appends to the new recorder do not hold it up.
        const int& users = recorderUsers_[recorderGeneration_++ % 2];
        recorderReleased_.wait(lock, [&users] { return users == 0; });
    }
}

CaptureTap MeasurementPipeline::makeTapProvider(std::shared_ptr<MeasurementPipeline> pipeline, int channel,
    std::function<void(const MeasurementInterval&)> delivery)
{
    return [pipeline = std::move(pipeline), channel, delivery = std::move(delivery),
               scratch = std::vector<float>()](const CapturedBuffer& buffer) mutable {
        if (channel < 0 || channel >= buffer.channelCount || buffer.frameCount < 0)
            return;
        std::span<const float> samples;
        if (buffer.samples == nullptr) {
            // No sample storage counts as an empty block.
        } else if (buffer.channelCount == 1) {
            samples = {buffer.samples, static_cast<std::size_t>(buffer.frameCount)};
        } else {
            const auto frames = static_cast<std::size_t>(buffer.frameCount);
            const auto stride = static_cast<std::size_t>(buffer.channelCount);
            // Grows only for a longer buffer than before, so steady capture allocates nothing.
            if (scratch.size() < frames)
                scratch.resize(frames);
            const float* source = buffer.samples + channel;
            for (std::size_t i = 0; i < frames; ++i, source += stride)
                scratch[i] = *source;
            samples = {scratch.data(), frames};
        }
        if (auto interval = pipeline->process(samples, buffer.framesLostBefore); interval && delivery)
            delivery(*interval);
    };
}

} // namespace viruro
