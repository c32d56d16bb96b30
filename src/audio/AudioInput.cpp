/*
 * Drives live capture. start, select and setSampleRate record the request and call restart, which
 * ends the old engine, delivers its intervals, relists devices, resolves the requested UID and
 * builds a fresh engine whose tap feeds the measurement pipeline. Intervals go from the capture
 * thread through the mailbox to onInterval on the main thread. Device and configuration notices
 * pass through a single-shot timer, so a burst restarts once, and only while wantsToRun_ holds.
 * Each setter emits its signal only on a real change.
 */
#include "audio/AudioInput.h"

#include <algorithm>
#include <limits>

#include <QPointer>

#include "audio/AudioLog.h"
#include "audio/IntervalMailbox.h"
#include "audio/PulseAudioBackend.h"
#include "common/NumberText.h"
#include "measurement/MeasurementPipeline.h"
#include "platform/LocalizedOrder.h"

namespace viruro {

// A null backend is replaced here by the default PulseAudio one.
AudioInput::AudioInput(std::unique_ptr<AudioBackend> backend, std::shared_ptr<MeasurementPipeline> pipeline,
    std::chrono::milliseconds restartDelay, QObject* parent)
    : QObject(parent), backend_(backend ? std::move(backend) : std::make_unique<PulseAudioBackend>()),
      pipeline_(std::move(pipeline))
{
    // The callback reads onInterval at each delivery, so the owner may set it after construction.
    mailbox_ = std::make_shared<IntervalMailbox>([this](const MeasurementInterval& interval) {
        if (onInterval)
            onInterval(interval);
    });
    restartTimer_.setSingleShot(true);
    restartTimer_.setTimerType(Qt::PreciseTimer);
    restartTimer_.setInterval(restartDelay);
    // wantsToRun_ is checked again when the timer fires: stop() does not stop the timer, and a
    // restart pending from before the stop must not bring capture back.
    connect(&restartTimer_, &QTimer::timeout, this, [this] {
        if (wantsToRun_)
            restart();
    });
}

AudioInput::~AudioInput()
{
    // The capture thread delivers into the mailbox; it must end first.
    stopEngine();
}

void AudioInput::start(const QString& deviceUID, int channel)
{
    requestedUID_ = deviceUID;
    requestedChannel_ = channel;
    wantsToRun_ = true;
    // The back end keeps looking for a sound server while capture is wanted; stop() turns this
    // off.
    backend_->setStaysConnected(true);
    // The listener is added once per object. The QPointer makes a notice that arrives after this
    // object is destroyed do nothing.
    if (!listensForDevices_) {
        listensForDevices_ = true;
        backend_->addChangeListener([input = QPointer<AudioInput>(this)] {
            if (input)
                input->devicesChangedNotice();
        });
    }
    // When permission is refused no restart happens, and select and setSampleRate will not restart
    // either, since both check for permissionDenied.
    if (requestPermission()) {
        restart();
    } else {
        qCCritical(audioLog) << "Microphone access denied";
        setStatus(Status::permissionDenied);
    }
}

void AudioInput::select(const QString& deviceUID, int channel)
{
    // An unchanged request returns at once, even after a failed start; only a device notice or a
    // new request restarts it.
    if (deviceUID == requestedUID_ && channel == requestedChannel_)
        return;
    requestedUID_ = deviceUID;
    requestedChannel_ = channel;
    if (wantsToRun_ && status_ != Status::permissionDenied)
        restart();
}

void AudioInput::stop()
{
    wantsToRun_ = false;
    backend_->setStaysConnected(false);
    stopEngine();
    // Intervals measured before the stop reach the owner before statusChanged reports stopped.
    deliverPendingIntervals();
    setStatus(Status::stopped);
}

void AudioInput::refreshDevices()
{
    std::vector<AudioInputDevice> devices = backend_->inputDevices();
    // stable_sort keeps the server's order among names that compare equal.
    std::stable_sort(devices.begin(), devices.end(), [](const AudioInputDevice& a, const AudioInputDevice& b) {
        return LocalizedOrder::compare(a.name, b.name) < 0;
    });
    setDevices(std::move(devices));
    setServerAnswers(backend_->serverAnswers());
}

std::optional<AudioInputDevice> AudioInput::resolvedDevice(const QString& deviceUID) const
{
    // Empty UID means the server's default, matched by id against the last list. When the default
    // is not listed, as with a monitor the catalog omits, the first device in name order stands
    // in.
    if (deviceUID.isEmpty()) {
        if (const auto defaultID = backend_->defaultInputDeviceID()) {
            const auto found = std::find_if(devices_.begin(), devices_.end(),
                [&](const AudioInputDevice& device) { return device.id == *defaultID; });
            if (found != devices_.end())
                return *found;
        }
        if (devices_.empty())
            return std::nullopt;
        return devices_.front();
    }
    // A remembered device that is gone never falls back to another one.
    const auto found = std::find_if(devices_.begin(), devices_.end(),
        [&](const AudioInputDevice& device) { return device.uid == deviceUID; });
    if (found == devices_.end())
        return std::nullopt;
    return *found;
}

void AudioInput::setSampleRate(double rate)
{
    if (!activeDevice_ || rate == activeDevice_->nominalSampleRate)
        return;
    // A rate the back end refuses leaves everything as it was.
    if (!backend_->setNominalSampleRate(rate, activeDevice_->id))
        return;
    // Capture that is not wanted (a crew secondary, say) stays stopped; the rate applies
    // at the next start.
    if (wantsToRun_ && status_ != Status::permissionDenied)
        restart();
    else
        refreshDevices();
}

// The old engine is ended and its intervals delivered before the device list is refreshed, so
// resolution sees the server's current state. A failure below keeps activeDevice_ unless no device
// resolves at all.
void AudioInput::restart()
{
    stopEngine();
    deliverPendingIntervals();
    refreshDevices();

    const std::optional<AudioInputDevice> device = resolvedDevice(requestedUID_);
    if (!device) {
        setActiveDevice(std::nullopt);
        setStatus(Status::deviceUnavailable);
        return;
    }
    // Only the requested device is ever measured: one that cannot be opened is unavailable,
    // never replaced by another.
    std::unique_ptr<AudioEngine> engine = backend_->makeEngine(*device);
    if (!engine) {
        setStatus(Status::deviceUnavailable);
        return;
    }
    const AudioFormat format = engine->inputFormat();
    // Buffers hold 0.1 s: 4800 frames at 48000 Hz, 4410 at 44100 Hz. A rate that truncatedInteger
    // cannot convert gives 0 and fails the check below.
    const std::int64_t bufferFrames = NumberText::truncatedInteger(format.sampleRate * 0.1).value_or(0);
    // Writing the rate test as !(rate > 0) also rejects NaN; the upper bound keeps the frame count
    // within 32 bits.
    if (format.channelCount <= 0 || !(format.sampleRate > 0) || bufferFrames < 1
        || bufferFrames > std::numeric_limits<std::uint32_t>::max()) {
        setStatus(Status::deviceUnavailable);
        return;
    }
    // Clamps the channel into range: 5 on a 2-channel device gives 1, a negative request gives 0.
    const int channel = std::min(format.channelCount - 1, std::max(requestedChannel_, 0));
    // The pipeline is prepared for the rate before the tap exists, so no buffer arrives ahead of
    // it.
    pipeline_->prepare(format.sampleRate);

    qCInfo(audioLog).noquote() << QStringLiteral("Starting %1: %2 ch @ %3 Hz, interleaved: %4")
                                      .arg(device->name)
                                      .arg(format.channelCount)
                                      .arg(QString::fromStdString(NumberText::fixed(format.sampleRate, 6)))
                                      .arg(format.isInterleaved ? "true" : "false");

    // The tap holds only weak pointers, so a capture callback that runs after the mailbox is gone
    // posts nothing.
    std::weak_ptr<IntervalMailbox> mailbox = mailbox_;
    auto delivery = [mailbox](const MeasurementInterval& interval) {
        if (auto box = mailbox.lock())
            box->post(interval);
    };
    // Audio the engine lost is logged on the main thread; the pipeline tells the recorder.
    CaptureTap tap = [measure = MeasurementPipeline::makeTapProvider(pipeline_, channel, delivery), mailbox,
                         rate = format.sampleRate](const CapturedBuffer& buffer) {
        // Lost frames become seconds: 4800 lost frames at 48000 Hz post 0.1 s.
        if (buffer.framesLostBefore > 0)
            if (auto box = mailbox.lock())
                box->postLostAudio(double(buffer.framesLostBefore) / rate);
        measure(buffer);
    };
    if (auto error = engine->installTap(bufferFrames, std::move(tap))) {
        qCCritical(audioLog).noquote() << "installAudioTap failed:" << QString::fromStdString(*error);
        setStatus(Status::failed);
        return;
    }
    if (auto error = engine->start()) {
        qCCritical(audioLog).noquote() << "engine.start failed:" << QString::fromStdString(error->message);
        // After a failed start, stop() still removes the installed tap.
        engine->stop();
        setStatus(error->deviceUnavailable ? Status::deviceUnavailable : Status::failed);
        return;
    }

    // Only an engine that started is kept. Device, channels, rate and status are then published in
    // that order, and the configuration handler is set last.
    engine_ = std::move(engine);
    setActiveDevice(device);
    setChannelCount(format.channelCount);
    updateSampleRate(format.sampleRate);
    setStatus(Status::running);
    engine_->setConfigurationChangeHandler([input = QPointer<AudioInput>(this)] {
        if (input)
            input->configurationChanged();
    });
}

void AudioInput::stopEngine()
{
    if (!engine_)
        return;
    // The handler is cleared first, so the engine being torn down cannot schedule another restart.
    engine_->setConfigurationChangeHandler(nullptr);
    engine_->stop();
    engine_.reset();
}

void AudioInput::deliverPendingIntervals()
{
    // The capture thread has ended: what it measured reaches the owner before any change of
    // status does.
    mailbox_->deliverPending();
}

void AudioInput::devicesChangedNotice()
{
    // Taken before the refresh, so the comparison is with the device actually being captured.
    const std::optional<AudioInputDevice> remembered = activeDevice_;
    refreshDevices();
    if (!wantsToRun_ || status_ == Status::permissionDenied)
        return;
    const std::optional<AudioInputDevice> resolved = resolvedDevice(requestedUID_);
    // Same device means both unresolved, or both present with equal server ids. Running on id 7
    // while the request still resolves to 7 needs no restart; if the default moves to 9 it
    // restarts. A device that was unavailable and still is counts as the same, yet status is not
    // running, so a restart is scheduled, which retries it at every notice.
    const bool sameDevice = (!resolved && !remembered) || (resolved && remembered && resolved->id == remembered->id);
    if (sameDevice && status_ == Status::running)
        return;
    scheduleRestart();
}

void AudioInput::configurationChanged()
{
    if (!engine_)
        return;
    const AudioFormat format = engine_->inputFormat();
    // A restart is needed only when the rate or channel count differs from what was published, or
    // the engine no longer runs.
    if (format.sampleRate == sampleRate_ && format.channelCount == channelCount_ && engine_->isRunning())
        return;
    qCInfo(audioLog) << "Audio configuration changed; restarting";
    scheduleRestart();
}

void AudioInput::scheduleRestart()
{
    // Starting an active single-shot timer again replaces the pending restart.
    restartTimer_.start();
}

bool AudioInput::requestPermission()
{
    return backend_->requestPermission();
}

void AudioInput::setStatus(Status status)
{
    // These setters all compare first, so listeners never see a notice without a change.
    if (status_ == status)
        return;
    status_ = status;
    emit statusChanged();
}

void AudioInput::setServerAnswers(bool answers)
{
    if (serverAnswers_ == answers)
        return;
    serverAnswers_ = answers;
    emit serverAnswersChanged();
}

void AudioInput::setDevices(std::vector<AudioInputDevice> devices)
{
    // Devices compare by value, rates included, so a device whose rate changed emits
    // devicesChanged.
    if (devices_ == devices)
        return;
    devices_ = std::move(devices);
    emit devicesChanged();
}

void AudioInput::setActiveDevice(std::optional<AudioInputDevice> device)
{
    if (activeDevice_ == device)
        return;
    activeDevice_ = std::move(device);
    emit activeDeviceChanged();
}

void AudioInput::setChannelCount(int count)
{
    if (channelCount_ == count)
        return;
    channelCount_ = count;
    emit channelCountChanged();
}

void AudioInput::updateSampleRate(double rate)
{
    if (sampleRate_ == rate)
        return;
    sampleRate_ = rate;
    emit sampleRateChanged();
}

} // namespace viruro
