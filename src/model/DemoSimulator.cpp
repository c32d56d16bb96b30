/*
 * Drives demo mode from a single-shot timer. start arms the timer for the next main-loop turn.
 * Each step runs begin the first time and tick afterwards, then re-arms with tickInterval while
 * still running, so the sleep comes after each tick's work. begin rewinds to cue 0 and presents
 * it. tick advances the looping script when the current cue has run long enough, random-walks the
 * level, synthesises and measures one block, and passes the samples and interval to the Target.
 * present hands the scripted cue, with a shared timecode cue, to the Target's QLab display.
 */
#include "model/DemoSimulator.h"

#include <algorithm>
#include <cmath>

namespace viruro {

// Played in order and looped: after the fifth entry, (4 + 1) % 5 brings the script back to the
// first.
const std::array<DemoSimulator::ScriptedCue, 5> DemoSimulator::script{{
    {"1", "House to Half", "Light", 6, -52, 120},
    {"5", "Preshow Music Fade", "Fade", 8, -38, 440},
    {"12", "Thunder Ambience", "Audio", 18, -24, 55},
    {"14", "Rain Loop", "Audio", 14, -33, 3200},
    {"21", "Act One Finale", "Audio", 16, -18, 220},
}};

const QString DemoSimulator::workspaceName = QStringLiteral("Demo Show");

DemoSimulator::DemoSimulator(Target& target, const Clock& clock, std::chrono::milliseconds tickInterval)
    : target_(target),
      clock_(clock),
      tickInterval_(tickInterval),
      generator_(kSampleRate, kNoiseSeed),
      processor_(kSampleRate, FrequencyWeighting::a, TimeWeighting::fast, 0),
      analyzer_(kSampleRate),
      random_(std::random_device{}()),
      wanderStep_(-kWanderStep, std::nextafter(kWanderStep, 1.0))
{
    // Single-shot, so each tick re-arms only after its work is done, and stop needs nothing beyond
    // stopping the timer.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
}

void DemoSimulator::configure(FrequencyWeighting weighting, TimeWeighting response, double calibrationOffset)
{
    processor_.setWeighting(weighting);
    processor_.setResponse(response);
    processor_.setCalibrationOffset(calibrationOffset);
}

void DemoSimulator::start()
{
    // Stopping first and clearing begun_ makes a restart during a running loop begin again at cue
    // 0 instead of continuing.
    timer_.stop();
    running_ = true;
    begun_ = false;
    timer_.start(0);
}

void DemoSimulator::stop()
{
    timer_.stop();
    running_ = false;
}

void DemoSimulator::step()
{
    if (!begun_) {
        begin();
    } else {
        tick();
    }
    // Re-arms only while running, so a stop that happens during the step ends the loop.
    if (running_) {
        timer_.start(tickInterval_);
    }
}

void DemoSimulator::begin()
{
    begun_ = true;
    cueIndex_ = 0;
    cueStart_ = clock_.now();
    wander_ = 0;
    // The begin step only presents the first cue; the first audio block comes from the following
    // tick.
    present(0, cueStart_);
}

void DemoSimulator::tick()
{
    const Date now = clock_.now();
    const ScriptedCue* cue = &script[static_cast<std::size_t>(cueIndex_)];
    // Strictly greater than: cue "1", with duration 6, moves on at the first tick after more than
    // 6 seconds have passed. The new cue's level and tone apply to that same tick's block.
    if ((now - cueStart_).count() > cue->duration) {
        cueIndex_ = (cueIndex_ + 1) % static_cast<int>(script.size());
        cueStart_ = now;
        present(cueIndex_, cueStart_);
        cue = &script[static_cast<std::size_t>(cueIndex_)];
    }
    // The wander is a bounded random walk that never leaves -6 to 6 dB.
    wander_ = std::clamp(wander_ + wanderStep_(random_), -kMaximumWander, kMaximumWander);

    // Converts dB to a linear amplitude. Example: level -24 with wander 0 gives 10^(-1.2) ≈ 0.063,
    // so the noise rms is 0.6 × 0.063 ≈ 0.038.
    const double amplitude = std::pow(10.0, (cue->level + wander_) / 20.0);
    std::vector<float> samples = generator_.whiteNoise(kNoiseRatio * amplitude, kBlockDuration);
    const std::vector<float> tone = generator_.sine(cue->tone, amplitude, kBlockDuration);
    // Trims to the shorter block so that the mixing loop indexes both vectors within range.
    samples.resize(std::min(samples.size(), tone.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] += tone[i];
    }

    processor_.process(samples);
    analyzer_.append(samples);
    MeasurementInterval interval = processor_.takeInterval();
    // The spectrum uses the processor's current calibration offset, so it follows configure.
    interval.spectrum = analyzer_.analyze(processor_.calibrationOffset());

    target_.recordDemoAudio(samples, kSampleRate, interval);
    target_.ingest(interval, clock_.now());
}

void DemoSimulator::present(int cueIndex, Date startedAt)
{
    // The timecode cue is built on the first present only and reused afterwards. It is marked as
    // started one second before its creation, and its sample time is not updated later.
    if (!timecodeCue_) {
        const Date created = clock_.now();
        // Built whole rather than assigned field by field: GCC's optimiser takes the
        // assignment of a short literal into a fresh string for a read of its buffer.
        timecodeCue_ = QLabCue{
            .id = "demo-timecode",
            .number = "TC",
            .name = "Show Timecode",
            .type = "Timecode",
            .actionElapsed = 0,
            .sampledAt = created,
            .startedAt = created - Seconds(1),
            .timecodeStart = "01:00:00:00",
            .timecodeRateIndex = 1,
            .timecodeOutputType = 1,
        };
    }
    const ScriptedCue& entry = script[static_cast<std::size_t>(cueIndex)];
    QLabCue running;
    // Ids are "demo-" followed by the cue number, for example "demo-12".
    running.id = "demo-" + entry.number;
    running.number = entry.number;
    running.name = entry.name;
    running.type = entry.type;
    running.actionElapsed = 0;
    running.duration = entry.duration;
    running.sampledAt = startedAt;
    running.startedAt = startedAt;
    // The scripted cue comes first and the timecode cue second, so anything that reads the front
    // running cue sees the scripted one.
    target_.showDemoQLab(workspaceName, {running, *timecodeCue_});
}

MicIssue DemoSimulator::sampleMicIssue(Date now)
{
    // Always the same channel, name and kind; only the start time follows `now`.
    return MicIssue{"demo#3", "VARNOCK", MicIssue::Kind::dropout, now};
}

DanteRoster DemoSimulator::sampleDanteRoster(bool withDropout, Date now)
{
    struct Device {
        const char* name;
        const char* model;
        const char* manufacturer;
        const char* address;
    };
    static constexpr Device devices[] = {
        {"FOH-Desk", "SQ-7", "Allen & Heath", "192.168.1.20"},
        {"Stage-Box-1", "DX168", "Allen & Heath", "192.168.1.21"},
        {"Stage-Box-2", "DX168", "Allen & Heath", "192.168.1.22"},
        {"QLab-Mac", "DVS", "Audinate", "192.168.1.23"},
        {"Amp-Rack-L", "D80", "d&b audiotechnik", "192.168.1.24"},
        {"Amp-Rack-R", "D80", "d&b audiotechnik", "192.168.1.25"},
    };
    DanteRoster roster;
    for (const Device& device : devices) {
        // Every device is seen 600 s before `now`, with the same firmware text, and its address is
        // mapped to its name.
        roster.seen(device.name, {{"model", device.model}, {"mf", device.manufacturer}, {"router_vers", "4.2.1"}},
            now - Seconds(600));
        roster.setAddress(device.address, device.name);
    }
    if (withDropout)
        roster.lost("Stage-Box-2", now - Seconds(42));
    return roster;
}

} // namespace viruro
