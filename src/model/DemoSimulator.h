#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <QString>
#include <QTimer>

#include "common/Clock.h"
#include "common/Date.h"
#include "dante/DanteRoster.h"
#include "measurement/filters/FrequencyWeighting.h"
#include "measurement/MeasurementInterval.h"
#include "measurement/SPLProcessor.h"
#include "measurement/SignalGenerator.h"
#include "measurement/spectrum/SpectrumAnalyzer.h"
#include "measurement/filters/TimeWeighting.h"
#include "mics/MicIssue.h"
#include "qlab/QLabCue.h"

namespace viruro {

// Demo mode's stand-in for the measurement microphone and QLab: every tick it synthesises
// a tenth of a second of white noise plus a tone whose level follows a five-cue script,
// measures it like the live input and hands the interval on; at every change of scripted
// cue it shows the cue, with a running timecode cue, as QLab's running cues. Main thread only.
class DemoSimulator final {
public:
    struct ScriptedCue {
        std::string number;
        std::string name;
        std::string type;
        double duration; // s
        double level;    // dBFS of the tone's amplitude before the wander
        double tone;     // Hz
    };

    // What the simulator feeds: the root model.
    class Target {
    public:
        virtual ~Target() = default;
        // QLab shows itself connected to `workspace` with these cues running.
        virtual void showDemoQLab(const QString& workspace, const std::vector<QLabCue>& cues) = 0;
        // The synthesised samples, for the running session's recording.
        virtual void recordDemoAudio(
            std::span<const float> samples, double sampleRate, const MeasurementInterval& interval) = 0;
        virtual void ingest(const MeasurementInterval& interval, Date date) = 0;
    };

    static constexpr double kSampleRate = 48000;
    static constexpr double kBlockDuration = 0.1;
    static constexpr std::uint64_t kNoiseSeed = 0x9E3779B97F4A7C15ULL;
    static constexpr double kMaximumWander = 6;     // dB either way
    static constexpr double kWanderStep = 0.8;      // dB either way per tick
    static constexpr double kNoiseRatio = 0.6;      // noise rms relative to the tone's amplitude
    static const std::array<ScriptedCue, 5> script;
    static const QString workspaceName;

    // The demo's Dante network: six devices seen ten minutes before `now`, each with its
    // model, manufacturer, firmware and address; with `withDropout`, "Stage-Box-2" dropped
    // out 42 s before `now`.
    static DanteRoster sampleDanteRoster(bool withDropout, Date now);
    // The demo's microphone dropout, beginning at `now`.
    static MicIssue sampleMicIssue(Date now);

    // `tickInterval` is the sleep between ticks; a tick's own work adds to it.
    DemoSimulator(Target& target, const Clock& clock,
        std::chrono::milliseconds tickInterval = std::chrono::milliseconds(100));
    DemoSimulator(const DemoSimulator&) = delete;
    DemoSimulator& operator=(const DemoSimulator&) = delete;

    // The demo's measurement settings; a new weighting takes effect from the next tick.
    void configure(FrequencyWeighting weighting, TimeWeighting response, double calibrationOffset);

    // (Re)starts the loop at the first scripted cue, on the next main-loop turn.
    void start();
    // Ends the loop; nothing more is published or measured until start().
    void stop();
    bool isRunning() const { return running_; }

    // One step of the loop: the cue change when the current cue has run its course, the
    // wander, the synthesis and measurement of one block, and the hand-off.
    void tick();

    // The cue the script is at.
    int cueIndex() const { return cueIndex_; }

private:
    void begin();
    void step();
    void present(int cueIndex, Date startedAt);

    Target& target_;
    const Clock& clock_;
    const std::chrono::milliseconds tickInterval_;
    SignalGenerator generator_;
    SPLProcessor processor_;
    SpectrumAnalyzer analyzer_;
    std::optional<QLabCue> timecodeCue_;
    std::mt19937_64 random_;
    std::uniform_real_distribution<double> wanderStep_;

    QTimer timer_;
    bool running_ = false;
    bool begun_ = false;
    int cueIndex_ = 0;
    Date cueStart_{};
    double wander_ = 0;
};

} // namespace viruro
