#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <span>
#include <thread>
#include <vector>

#include <QString>

#include "common/LockFreeRing.h"
#include "common/Date.h"
#include "measurement/MeasurementInterval.h"
#include "measurement/RecordingSink.h"
#include "sessions/RecordingFramesWriter.h"

namespace viruro {

class AacFileWriter;
class SampleRateConverter;

// Writes one recorded session's audio ("audio.aac") and measurement frames
// ("measurements.viruro") into its folder. The capture thread only copies each buffer into
// rings the recorder owns and returns; a worker thread of the recorder's own encodes and
// writes, in the order of the appends. A frame's audio time is the length of all audio
// appended up to the end of the buffer that completed its interval, its wall time the
// moment that buffer was captured, from the session start.
//
// One producer appends at a time (the capture thread, or the main thread for demo audio).
// finish() is called once, on the main thread, after the recorder was detached.
class SessionRecorder final : public RecordingSink {
public:
    // What could not be written. A failure never clears again.
    struct Outcome {
        bool audioFailed = false;
        bool measurementsFailed = false;

        bool operator==(const Outcome&) const = default;
    };

    // Seconds of appended audio waiting for the worker above which it warns once.
    static constexpr double backlogWarningSeconds = 30;
    // Room in the rings: about 87 s of 48 kHz audio, and the buffers that carry it.
    static constexpr std::size_t sampleCapacity = std::size_t(1) << 22;
    static constexpr std::size_t bufferCapacity = 1024;

    // Creates `folder` (with missing parents) and the measurements file with its header,
    // and starts the worker. Throws std::system_error when either cannot be made; what was
    // made stays on disk. No audio file exists until the first buffer. `failed` is called
    // on the worker's thread, once, as soon as a write has failed.
    SessionRecorder(QString folder, Date sessionStart, bool recordsAudio, std::function<void()> failed = {});
    // Finishes the recorder when finish() was not called.
    ~SessionRecorder() override;

    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    const QString& folder() const { return folder_; }
    Date sessionStart() const { return sessionStart_; }

    // Copies the samples and queues them with the interval they completed and the time of
    // their capture; never blocks, allocates or fails. A buffer that finds the rings full
    // is recorded as silence of its length, so the audio stays aligned with the frames.
    void append(std::span<const float> samples, double sampleRate, const std::optional<MeasurementInterval>& interval,
        Date at) override;
    // From the producer: the input lost `seconds` of audio before the next buffer. They are
    // recorded as silence, so the audio stays aligned with the frames, and reported as a gap.
    void appendGap(double seconds) override;

    // Lets the worker write every buffer appended before the call, close both files and
    // then call `done` on its thread; returns at once. Buffers appended afterwards are
    // ignored. finish() then returns the outcome without waiting for the disk.
    void finishInBackground(std::function<void()> done);

    // Waits until every buffer appended before the call (or before finishInBackground) is
    // written, closes both files and returns what failed. Buffers appended afterwards are
    // ignored. Later calls return the same outcome.
    Outcome finish();

private:
    // One appended buffer as it waits in the ring; its samples wait in the sample ring.
    struct Buffer {
        std::int64_t sampleCount = 0;
        double sampleRate = 0;
        bool samplesQueued = false;    // false: the sample ring was full
        double lostSecondsBefore = 0;  // buffers dropped whole just before this one
        bool lostIntervalsBefore = false;
        bool inputGapBefore = false;   // some of the lost seconds were lost by the input
        bool hasInterval = false;
        MeasurementInterval interval;
        Date at;
    };
    static_assert(std::is_trivially_copyable_v<Buffer>);

    void run();
    void reportFailure();
    void write(const Buffer& buffer, std::span<const float> samples);
    void writeAudio(std::span<const float> samples, double sampleRate);
    void writeSilence(double seconds, double sampleRate);
    void openAudioFile(double sampleRate);
    void stopAudio(const char* what);
    void markAudioGap(const char* reason);
    void closeFiles();

    const QString folder_;
    const Date sessionStart_;
    const bool recordsAudio_;

    // Shared by the producer and the worker.
    LockFreeRing<float> samples_{sampleCapacity};
    LockFreeRing<Buffer> buffers_{bufferCapacity};
    std::counting_semaphore<> wake_{0};
    std::atomic<std::uint64_t> published_{0};
    std::atomic<double> queuedSeconds_{0};
    std::atomic<bool> finishing_{false};
    std::atomic<bool> closed_{false};
    std::uint64_t finishTarget_ = 0; // written before finishing_ is set
    std::function<void()> finished_; // the same
    const std::function<void()> failed_;

    // The producer's own.
    double lostSeconds_ = 0;
    bool lostIntervals_ = false;
    bool inputGap_ = false;

    // The worker's own until it ends; read by finish() after that.
    std::uint64_t consumed_ = 0;
    double consumedSeconds_ = 0;
    bool warnedBacklog_ = false;
    bool warnedGap_ = false;
    std::vector<float> scratch_;
    std::vector<float> converted_;
    std::unique_ptr<AacFileWriter> audioFile_;
    std::unique_ptr<SampleRateConverter> converter_;
    bool audioStopped_ = false;
    bool reportedFailure_ = false;
    double silenceRemainder_ = 0; // fractions of a file sample owed by earlier silences
    double audioSeconds_ = 0;
    std::optional<RecordingFramesWriter> frames_;
    Outcome outcome_;

    std::thread worker_;
};

} // namespace viruro
