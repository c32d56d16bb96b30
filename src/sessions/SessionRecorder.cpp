/*
 * Records a session's audio and measurement frames while keeping the two aligned on one audio
 * clock. The producer's append() copies each buffer's samples into one lock-free ring and its
 * details into another, then releases a semaphore; run() on the worker drains both in order and
 * calls write(). write() encodes the samples (direct, resampled or as silence) and appends a frame
 * when the buffer completed an interval. A buffer that could not be queued is counted as lost
 * seconds and carried by the next one, so the file's length still matches the audio time.
 * finishInBackground() fixes how many published buffers the worker still writes; finish() waits
 * for that, and the worker then closes the files.
 */
#include "sessions/SessionRecorder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <pthread.h>

#include <QDir>
#include <QFile>

#include "common/NumberText.h"
#include "measurement/RecordingFormat.h"
#include "sessions/RecordingLog.h"
#include "platform/AacFileError.h"
#include "platform/AacFileWriter.h"
#include "platform/SampleRateConverter.h"

namespace viruro {

namespace {

// The rate of the audio file for audio captured at `rate`: AAC files stay at or below 48 kHz.
int fileRateFor(double rate)
{
    // At or below 48 kHz the captured rate is kept, rounded. Above it, multiples of 11025 go to
    // 44100 and the rest to 48000: 88200 gives 44100, 96000 gives 48000.
    if (rate <= 48000)
        return static_cast<int>(NumberText::roundedInteger(rate).value_or(0));
    return std::fmod(rate, 11025.0) == 0 ? 44100 : 48000;
}

bool isUsableRate(double rate)
{
    return rate > 0 && std::isfinite(rate);
}

QString filePathIn(const QString& folder, std::string_view name)
{
    return QDir(folder).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace

SessionRecorder::SessionRecorder(QString folder, Date sessionStart, bool recordsAudio, std::function<void()> failed)
    : folder_(std::move(folder))
    , sessionStart_(sessionStart)
    , recordsAudio_(recordsAudio)
    , failed_(std::move(failed))
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder_).toStdString(), error);
    if (error)
        throw std::system_error(error, "Couldn't create the recording folder \"" + folder_.toStdString() + "\"");
    frames_.emplace(filePathIn(folder_, RecordingFormat::framesFileName));
    worker_ = std::thread(&SessionRecorder::run, this);
    pthread_setname_np(worker_.native_handle(), "viruro-recorder");
}

SessionRecorder::~SessionRecorder()
{
    finish();
}

void SessionRecorder::append(std::span<const float> samples, double sampleRate,
    const std::optional<MeasurementInterval>& interval, Date at)
{
    // A buffer without a usable rate is dropped here whole: queued, it could no longer carry
    // the length of buffers lost before it.
    if (finishing_.load(std::memory_order_relaxed) || !isUsableRate(sampleRate))
        return;
    // The length is taken before the ring check, so a dropped buffer still adds its seconds to the
    // lost total.
    const auto count = samples.size();
    const double seconds = double(count) / sampleRate;
    if (buffers_.writable() == 0) {
        // Nothing can carry this buffer: the next one brings its length, so the audio time
        // and the audio file keep their place.
        lostSeconds_ += seconds;
        // An interval dropped with the buffer cannot be recovered; the flag makes write() mark the
        // measurements as failed.
        lostIntervals_ = lostIntervals_ || interval.has_value();
        return;
    }

    Buffer buffer;
    buffer.sampleCount = static_cast<std::int64_t>(count);
    buffer.sampleRate = sampleRate;
    // The lost seconds, lost intervals and input-gap flag move into this buffer and are reset, so
    // each loss is written exactly once. Example: two dropped 0.01 s buffers give this buffer
    // lostSecondsBefore 0.02.
    buffer.lostSecondsBefore = std::exchange(lostSeconds_, 0);
    buffer.lostIntervalsBefore = std::exchange(lostIntervals_, false);
    buffer.inputGapBefore = std::exchange(inputGap_, false);
    buffer.hasInterval = interval.has_value();
    if (interval)
        buffer.interval = *interval;
    buffer.at = at;
    // Only the metadata ring must have room; when the sample ring is full the buffer is still
    // queued without samples and write() records it as silence of its length.
    buffer.samplesQueued = samples_.writable() >= count;
    if (buffer.samplesQueued)
        samples_.write(samples.data(), count);
    buffers_.write(&buffer, 1);

    queuedSeconds_.fetch_add(seconds, std::memory_order_relaxed);
    // The release pairs with the acquire in finishInBackground(), so the captured target counts
    // only buffers already in the ring.
    published_.fetch_add(1, std::memory_order_release);
    wake_.release();
}

void SessionRecorder::appendGap(double seconds)
{
    if (finishing_.load(std::memory_order_relaxed) || !(seconds > 0) || !std::isfinite(seconds))
        return;
    // The gap is carried, like dropped buffers, by the next appended buffer.
    lostSeconds_ += seconds;
    inputGap_ = true;
}

void SessionRecorder::finishInBackground(std::function<void()> done)
{
    if (finishing_.load())
        return;
    // The target is stored before finishing_ is set with release; run() reads finishing_ with
    // acquire before comparing consumed_ with it, so it sees this target.
    finishTarget_ = published_.load(std::memory_order_acquire);
    finished_ = std::move(done);
    finishing_.store(true, std::memory_order_release);
    wake_.release();
}

SessionRecorder::Outcome SessionRecorder::finish()
{
    if (!closed_.load()) {
        finishInBackground({});
        // When finishInBackground() was called first, the call above returns early and this join
        // just waits for that worker.
        worker_.join();
        closed_.store(true);
    }
    return outcome_;
}

void SessionRecorder::run()
{
    const auto finished = [this] {
        return finishing_.load(std::memory_order_acquire) && consumed_ >= finishTarget_;
    };
    for (;;) {
        // Each append and finishInBackground() releases one permit. Since the loop drains
        // everything available, leftover permits only cause empty passes.
        wake_.acquire();
        Buffer buffer;
        while (!finished() && buffers_.read(&buffer, 1) == 1) {
            ++consumed_;
            // When the samples were not queued, nothing is read from the sample ring and scratch_
            // stays empty.
            const auto count = buffer.samplesQueued ? static_cast<std::size_t>(buffer.sampleCount) : 0;
            scratch_.resize(count);
            samples_.read(scratch_.data(), count);

            // Seconds appended but not yet written; the warning is given once per recorder.
            const double pending = queuedSeconds_.load(std::memory_order_relaxed) - consumedSeconds_;
            if (pending > backlogWarningSeconds && !warnedBacklog_) {
                warnedBacklog_ = true;
                qCWarning(recordingLog).nospace() << "Recording is falling behind: " << pending
                                                  << " s of audio wait to be written";
            }
            if (isUsableRate(buffer.sampleRate))
                consumedSeconds_ += double(buffer.sampleCount) / buffer.sampleRate;
            write(buffer, scratch_);
            reportFailure();
        }
        // Reached only once every buffer up to the target was consumed. Buffers published after it
        // stay in the ring unwritten.
        if (finished()) {
            closeFiles();
            reportFailure();
            if (finished_)
                finished_();
            return;
        }
    }
}

void SessionRecorder::reportFailure()
{
    // failed_ runs once, on the first pass that finds either failure flag set.
    if (reportedFailure_ || !(outcome_.audioFailed || outcome_.measurementsFailed))
        return;
    reportedFailure_ = true;
    if (failed_)
        failed_();
}

void SessionRecorder::write(const Buffer& buffer, std::span<const float> samples)
{
    const double rate = buffer.sampleRate;
    if (!isUsableRate(rate))
        return;
    const double seconds = double(buffer.sampleCount) / rate;

    if (buffer.lostIntervalsBefore && !outcome_.measurementsFailed) {
        qCCritical(recordingLog) << "Measurement recording lost frames: the recorder fell behind";
        outcome_.measurementsFailed = true;
    }
    if (recordsAudio_ && !audioStopped_) {
        try {
            if (buffer.lostSecondsBefore > 0) {
                markAudioGap(buffer.inputGapBefore ? "the audio input fell behind" : "the recorder fell behind");
                writeSilence(buffer.lostSecondsBefore, rate);
            }
            if (buffer.samplesQueued) {
                writeAudio(samples, rate);
            } else {
                markAudioGap("the recorder fell behind");
                writeSilence(seconds, rate);
            }
        } catch (const AacFileError& error) {
            stopAudio(error.what());
        }
    }
    // Audio time advances even when audio is not recorded or has stopped, so frames keep the same
    // clock. Example: 0.5 s lost before a 480-sample buffer at 48 kHz advances it by 0.51 s.
    audioSeconds_ += buffer.lostSecondsBefore + seconds;

    // Once the frames writer reports a failure, no further frames are appended.
    if (buffer.hasInterval && frames_ && !frames_->failure()) {
        const RecordedFrame frame{audioSeconds_, (buffer.at - sessionStart_).count(), buffer.interval};
        if (const auto error = frames_->append(frame)) {
            qCCritical(recordingLog).noquote() << "Measurement recording stopped:" << QString::fromStdString(error.message());
            outcome_.measurementsFailed = true;
        }
    }
}

void SessionRecorder::openAudioFile(double sampleRate)
{
    if (!audioFile_)
        audioFile_ = std::make_unique<AacFileWriter>(filePathIn(folder_, RecordingFormat::audioFileName), fileRateFor(sampleRate));
}

void SessionRecorder::writeAudio(std::span<const float> samples, double sampleRate)
{
    openAudioFile(sampleRate);
    // A rate equal to the file's is written unconverted, and any converter is dropped, so its
    // state isn't reused later.
    if (sampleRate == audioFile_->sampleRate()) {
        converter_.reset();
        audioFile_->write(samples);
        return;
    }
    const auto inputRate = NumberText::roundedInteger(sampleRate);
    // The converter is keyed by the rounded input rate and rebuilt whenever that changes.
    if (!converter_ || converter_->inputRate() != inputRate) {
        converter_.reset();
        try {
            // Thrown inside the local try, so a rate the converter cannot take becomes silence of
            // the buffer's length, not a stopped recording.
            if (!inputRate || *inputRate > INT_MAX)
                throw AacFileError("no converter for this sample rate");
            converter_ = std::make_unique<SampleRateConverter>(static_cast<int>(*inputRate), audioFile_->sampleRate());
        } catch (const AacFileError& error) {
            markAudioGap(error.what());
            writeSilence(double(samples.size()) / sampleRate, sampleRate);
            return;
        }
    }
    // Failures from converting or writing propagate to write(), which stops the audio.
    converter_->convert(samples, converted_);
    audioFile_->write(converted_);
}

void SessionRecorder::writeSilence(double seconds, double sampleRate)
{
    openAudioFile(sampleRate);
    // Fractions of a sample carry into the next silence, so repeated short gaps don't drift.
    // Example at 44100 Hz: 0.0001 s owes 4.41, writes 4 and keeps 0.41; the next owes 4.82 and
    // writes 4; the third owes 5.23 and writes 5.
    const double owed = seconds * audioFile_->sampleRate() + silenceRemainder_;
    const double whole = std::floor(owed);
    silenceRemainder_ = owed - whole;
    auto remaining = static_cast<std::int64_t>(whole);
    // converted_ is reused as a zero block and written in chunks of at most 4096 samples.
    converted_.assign(4096, 0.0f);
    while (remaining > 0) {
        const auto n = std::min<std::int64_t>(remaining, std::ssize(converted_));
        audioFile_->write(std::span(converted_).first(static_cast<std::size_t>(n)));
        remaining -= n;
    }
}

void SessionRecorder::markAudioGap(const char* reason)
{
    if (!warnedGap_) {
        warnedGap_ = true;
        qCCritical(recordingLog).nospace() << "Audio recording skipped a buffer, recorded as silence: " << reason;
    }
    // Only the first gap is logged, but every gap marks the audio as failed.
    outcome_.audioFailed = true;
}

void SessionRecorder::stopAudio(const char* what)
{
    qCCritical(recordingLog).noquote() << "Audio recording stopped:" << what;
    outcome_.audioFailed = true;
    // After this, write() skips all audio work but still advances the audio time.
    audioStopped_ = true;
    audioFile_.reset();
    converter_.reset();
}

void SessionRecorder::closeFiles()
{
    if (audioFile_) {
        try {
            audioFile_->finish();
        } catch (const AacFileError& error) {
            stopAudio(error.what());
        }
        audioFile_.reset();
    }
    // The result of closing the frames file is discarded; the recorder's outcome is not changed by
    // it.
    if (frames_) {
        (void)frames_->close();
        frames_.reset();
    }
}

} // namespace viruro
