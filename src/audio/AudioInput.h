#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "audio/AudioBackend.h"
#include "audio/AudioInputDevice.h"
#include "measurement/MeasurementInterval.h"

namespace viruro {

class IntervalMailbox;
class MeasurementPipeline;

// The observable controller of live capture: keeps the list of input devices, resolves the
// device and channel the settings ask for, captures it through the measurement pipeline,
// follows device and configuration changes by restarting itself, and hands every interval
// to its owner on the main thread. Main thread only.
class AudioInput final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::vector<viruro::AudioInputDevice> devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(std::optional<viruro::AudioInputDevice> activeDevice READ activeDevice NOTIFY activeDeviceChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)
    Q_PROPERTY(double sampleRate READ sampleRate NOTIFY sampleRateChanged)
    Q_PROPERTY(bool serverAnswers READ serverAnswers NOTIFY serverAnswersChanged)

public:
    enum class Status { stopped, running, permissionDenied, deviceUnavailable, failed };
    Q_ENUM(Status)

    // How long after the last device or configuration notice capture restarts, so a burst
    // of notices leads to one restart.
    static constexpr std::chrono::milliseconds kRestartDelay{400};

    // Without a back end, the machine's sound server. `pipeline` measures what is captured.
    AudioInput(std::unique_ptr<AudioBackend> backend, std::shared_ptr<MeasurementPipeline> pipeline,
        std::chrono::milliseconds restartDelay = kRestartDelay, QObject* parent = nullptr);
    ~AudioInput() override;

    Status status() const { return status_; }
    // Sorted by name.
    const std::vector<AudioInputDevice>& devices() const { return devices_; }
    // The device of the last successful start; kept after a stop or a failed restart,
    // cleared when no device resolves.
    const std::optional<AudioInputDevice>& activeDevice() const { return activeDevice_; }
    int channelCount() const { return channelCount_; }
    double sampleRate() const { return sampleRate_; }
    // Whether the sound server answered when the devices were last listed. While capture is
    // wanted, a server that does not is looked for again and again, and capture restarts on
    // the requested device once one answers and lists it.
    bool serverAnswers() const { return serverAnswers_; }
    const std::shared_ptr<MeasurementPipeline>& pipeline() const { return pipeline_; }

    // Called with every interval, in capture order; set once by the owner.
    std::function<void(const MeasurementInterval&)> onInterval;

    // Captures `channel` of the device `deviceUID` (empty: the default input) from now on.
    void start(const QString& deviceUID, int channel);
    // Changes the request; restarts at once when capture is wanted.
    void select(const QString& deviceUID, int channel);
    void stop();
    void refreshDevices();
    std::optional<AudioInputDevice> resolvedDevice(const QString& deviceUID) const;
    // Captures the active device at `rate` from now on; restarts when capture is wanted.
    void setSampleRate(double rate);

signals:
    void statusChanged();
    void devicesChanged();
    void activeDeviceChanged();
    void channelCountChanged();
    void sampleRateChanged();
    void serverAnswersChanged();

private:
    void restart();
    void stopEngine();
    void deliverPendingIntervals();
    void devicesChangedNotice();
    void configurationChanged();
    void scheduleRestart();
    bool requestPermission();

    void setStatus(Status status);
    void setDevices(std::vector<AudioInputDevice> devices);
    void setActiveDevice(std::optional<AudioInputDevice> device);
    void setChannelCount(int count);
    void updateSampleRate(double rate);
    void setServerAnswers(bool answers);

    std::unique_ptr<AudioBackend> backend_;
    std::shared_ptr<MeasurementPipeline> pipeline_;
    std::shared_ptr<IntervalMailbox> mailbox_;
    std::unique_ptr<AudioEngine> engine_;
    QTimer restartTimer_;

    Status status_ = Status::stopped;
    std::vector<AudioInputDevice> devices_;
    std::optional<AudioInputDevice> activeDevice_;
    int channelCount_ = 0;
    double sampleRate_ = 0;
    bool serverAnswers_ = true;

    QString requestedUID_;
    int requestedChannel_ = 0;
    bool listensForDevices_ = false;
    bool wantsToRun_ = false;
};

} // namespace viruro
