/*
 * An AudioBackend driven by public fields is provided for tests. makeEngine hands out
 * ScriptedEngine objects that write what they are asked to do into an EngineRecord shared with the
 * backend's engines list. Because the record is shared, a test can read the buffer size, the tap
 * and the start and stop state after the engine is destroyed, and can call the stored tap or
 * configuration handler itself. announceDeviceChange calls the listeners given to
 * addChangeListener, in the order they were added. Engines read tapError, startError and formats
 * from the backend at each call, so the backend must outlive them.
 */
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioBackend.h"

namespace viruro::test {

// What one scripted engine was asked to do, kept after the engine is gone.
struct EngineRecord {
    AudioInputDevice device;
    AudioFormat format;
    std::int64_t bufferFrames = 0;
    CaptureTap tap;
    bool started = false;
    bool stopped = false;
    std::function<void()> configurationChangeHandler;
};

// An audio back end that plays a script: its device list, default, permission answer and
// the failures of its engines are set by the test, and every engine it makes is recorded.
class ScriptedAudioBackend final : public AudioBackend {
public:
    std::vector<AudioInputDevice> devices;
    std::optional<std::uint32_t> defaultID;
    bool grantsPermission = true;
    std::set<std::uint32_t> refusedDevices;
    std::map<std::uint32_t, AudioFormat> formats;
    // setNominalSampleRate accepts only these exact rates, whatever the device id.
    std::set<double> acceptedRates{44100, 48000, 96000};
    std::optional<std::string> tapError;
    std::optional<AudioEngineError> startError;
    // When false, inputDevices returns an empty list and serverAnswers reports false, while the
    // scripted devices themselves stay untouched.
    bool answers = true;
    bool staysConnected = false;

    std::vector<std::function<void()>> listeners;
    std::vector<std::shared_ptr<EngineRecord>> engines;
    std::vector<std::pair<double, std::uint32_t>> rateWrites;

    bool requestPermission() override { return grantsPermission; }
    std::vector<AudioInputDevice> inputDevices() override { return answers ? devices : std::vector<AudioInputDevice>{}; }
    bool serverAnswers() override { return answers; }
    void setStaysConnected(bool stays) override { staysConnected = stays; }
    std::optional<std::uint32_t> defaultInputDeviceID() override { return defaultID; }
    bool setNominalSampleRate(double rate, std::uint32_t deviceID) override
    {
        // Each call is recorded before the check, so a refused rate such as 22050 still appears in
        // rateWrites.
        rateWrites.emplace_back(rate, deviceID);
        if (!acceptedRates.contains(rate))
            return false;
        // Updates each listed device with that id so a later inputDevices shows the new rate. An
        // id that matches no device still returns true.
        for (AudioInputDevice& device : devices)
            if (device.id == deviceID)
                device.nominalSampleRate = rate;
        return true;
    }
    void addChangeListener(std::function<void()> handler) override { listeners.push_back(std::move(handler)); }
    std::unique_ptr<AudioEngine> makeEngine(const AudioInputDevice& device) override;

    void announceDeviceChange()
    {
        for (const auto& listener : listeners)
            listener();
    }
    std::shared_ptr<EngineRecord> lastEngine() const { return engines.empty() ? nullptr : engines.back(); }
    // Returns the first record that started and has not stopped, or null. Stopped engines stay in
    // engines.
    std::shared_ptr<EngineRecord> runningEngine() const
    {
        for (const auto& engine : engines)
            if (engine->started && !engine->stopped)
                return engine;
        return nullptr;
    }
};

class ScriptedEngine final : public AudioEngine {
public:
    ScriptedEngine(ScriptedAudioBackend& backend, std::shared_ptr<EngineRecord> record)
        : backend_(backend), record_(std::move(record))
    {
    }
    // Destroying an engine marks its record stopped, so a record reads as running only while its
    // engine lives and stop has not been called.
    ~ScriptedEngine() override { stop(); }

    AudioFormat inputFormat() override
    {
        const auto found = backend_.formats.find(record_->device.id);
        // A format set in formats after the engine was made takes effect here. Otherwise the
        // format fixed at makeEngine is returned.
        return found != backend_.formats.end() ? found->second : record_->format;
    }
    std::optional<std::string> installTap(std::int64_t bufferFrames, CaptureTap tap) override
    {
        // A scripted tap error leaves bufferFrames and tap unchanged in the record.
        if (backend_.tapError)
            return backend_.tapError;
        record_->bufferFrames = bufferFrames;
        record_->tap = std::move(tap);
        return std::nullopt;
    }
    std::optional<AudioEngineError> start() override
    {
        // A scripted start error leaves started false, so isRunning and runningEngine treat the
        // engine as not running.
        if (backend_.startError)
            return backend_.startError;
        record_->started = true;
        return std::nullopt;
    }
    bool isRunning() override { return record_->started && !record_->stopped; }
    void stop() override { record_->stopped = true; }
    void setConfigurationChangeHandler(std::function<void()> handler) override
    {
        record_->configurationChangeHandler = std::move(handler);
    }

private:
    ScriptedAudioBackend& backend_;
    std::shared_ptr<EngineRecord> record_;
};

inline std::unique_ptr<AudioEngine> ScriptedAudioBackend::makeEngine(const AudioInputDevice& device)
{
    // A refused device yields null and adds no record to engines.
    if (refusedDevices.contains(device.id))
        return nullptr;
    auto record = std::make_shared<EngineRecord>();
    record->device = device;
    const auto format = formats.find(device.id);
    // Without a scripted format the engine reports the device's own channel count and nominal
    // rate, for example 2 channels at 48000, with the third field true.
    record->format = format != formats.end() ? format->second
                                             : AudioFormat{device.inputChannels, device.nominalSampleRate, true};
    engines.push_back(record);
    return std::make_unique<ScriptedEngine>(*this, record);
}

} // namespace viruro::test
