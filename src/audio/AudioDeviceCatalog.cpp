/*
 * Reads the sound server's capture sources through a shared PulseContext, and turns them into
 * input devices and capture formats. Each query takes the context lock, issues a request, waits
 * for it, and collects the answers in a callback. That callback copies each source and signals the
 * waiting thread. Sample rates chosen here are only remembered per source name, and captureRate
 * reports them in place of the server's rate. Change notices from the context are merged through
 * an atomic flag into one task on the main thread. That task runs a copy of the registered
 * handlers.
 */
#include "audio/AudioDeviceCatalog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <string>

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/sample.h>

#include "audio/AudioLog.h"
#include "audio/PulseContext.h"
#include "platform/MainThread.h"

namespace viruro {

// handlers is touched only on the main thread. pending is atomic because the change callback sets
// it and the posted task clears it.
struct AudioDeviceCatalog::Listeners {
    std::vector<std::function<void()>> handlers;
    std::atomic<bool> pending{false};
};

namespace {

// These rates are offered as choices. The settable list below also accepts the lower rates; both
// lists are capped at PA_RATE_MAX.
constexpr std::array<double, 6> kStandardSampleRates{44100, 48000, 88200, 96000, 176400, 192000};
constexpr std::array<double, 11> kSettableSampleRates{
    8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};

// Holds copies of the fields, because the server's info struct is only read inside the callback.
struct Source {
    std::uint32_t index = 0;
    std::string name;
    std::optional<std::string> description;
    bool isMonitor = false;
    int channelCount = 0;
    double sampleRate = 0;
    pa_channel_map channelMap{};
};

Source sourceOf(const pa_source_info& info)
{
    Source source;
    source.index = info.index;
    // A null name becomes empty, and inputDevices then skips that source.
    source.name = info.name != nullptr ? info.name : "";
    if (info.description != nullptr)
        source.description = info.description;
    // A monitor of a sink has a valid sink index here; real inputs have PA_INVALID_INDEX.
    source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    source.channelCount = info.sample_spec.channels;
    source.sampleRate = info.sample_spec.rate;
    source.channelMap = info.channel_map;
    return source;
}

struct SourceQuery {
    PulseContext* pulse;
    std::vector<Source> sources;
    bool failed = false;
};

// Runs inside C callbacks, so any exception from logging is swallowed rather than let out.
void logLostAnswer(const char* what) noexcept
{
    try {
        qCCritical(audioLog) << "The sound server's list of sources couldn't be read:" << what;
    } catch (...) {
    }
}

// Called once per source and once more with eol set. Every call signals, so the waiting thread
// wakes on the end of the list as well.
void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata) noexcept
{
    auto* query = static_cast<SourceQuery*>(userdata);
    try {
        if (eol == 0 && info != nullptr)
            query->sources.push_back(sourceOf(*info));
    } catch (const std::exception& error) {
        query->failed = true;
        // The failure is marked on the query, so the list being built is thrown away as a whole.
        logLostAnswer(error.what());
    }
    query->pulse->signal();
}

// Every source, in the server's order; empty when no server answers (in time). A list cut
// short is no list: sources missing from it would look unplugged.
std::vector<Source> listSources(PulseContext& pulse)
{
    PulseContext::Lock lock(pulse);
    SourceQuery query{&pulse, {}};
    pa_context* context = pulse.connectedContext();
    if (context == nullptr || !pulse.await(pa_context_get_source_info_list(context, collectSource, &query))
        || query.failed)
        return {};
    return query.sources;
}

std::optional<Source> sourceNamed(PulseContext& pulse, const std::string& name)
{
    PulseContext::Lock lock(pulse);
    SourceQuery query{&pulse, {}};
    pa_context* context = pulse.connectedContext();
    if (context == nullptr
        || !pulse.await(pa_context_get_source_info_by_name(context, name.c_str(), collectSource, &query))
        || query.failed || query.sources.empty())
        return std::nullopt;
    // A lookup by name gives at most one source; no answer gives nothing.
    return query.sources.front();
}

std::optional<std::string> defaultSourceName(PulseContext& pulse)
{
    struct ServerQuery {
        PulseContext* pulse;
        std::optional<std::string> name;
    } query{&pulse, {}};
    PulseContext::Lock lock(pulse);
    pa_context* context = pulse.connectedContext();
    if (context == nullptr)
        return std::nullopt;
    const bool answered = pulse.await(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* userdata) noexcept {
            auto* query = static_cast<ServerQuery*>(userdata);
            try {
                if (info != nullptr && info->default_source_name != nullptr)
                    query->name = info->default_source_name;
            } catch (const std::exception& error) {
                logLostAnswer(error.what());
            }
            query->pulse->signal();
        },
        &query));
    // A server that answers without a default source also gives nothing.
    return answered ? query.name : std::nullopt;
}

} // namespace

AudioDeviceCatalog::AudioDeviceCatalog(std::shared_ptr<PulseContext> pulse)
    : pulse_(std::move(pulse)), listeners_(std::make_shared<Listeners>())
{
    PulseContext::Lock lock(*pulse_);
    std::weak_ptr<Listeners> weakListeners = listeners_;
    // The weak capture keeps the context's callback from keeping the listeners alive. The exchange
    // merges notices: if three arrive before the main thread runs, only the first posts a task,
    // and the others return.
    pulse_->setChangeCallback([weakListeners] {
        auto listeners = weakListeners.lock();
        if (!listeners || listeners->pending.exchange(true))
            return;
        try {
            MainThread::post([weakListeners] {
                auto listeners = weakListeners.lock();
                if (!listeners)
                    return;
                // pending is cleared before the handlers run, so a change during them posts again.
                // The copy keeps the loop valid if a handler adds a listener.
                listeners->pending = false;
                const auto handlers = listeners->handlers;
                for (const auto& handler : handlers)
                    handler();
            });
        } catch (...) {
            // The next notice tries again.
            listeners->pending = false;
            // pending is reset before rethrowing, so a failed post does not silence every later
            // notice.
            throw;
        }
    });
}

AudioDeviceCatalog::~AudioDeviceCatalog()
{
    PulseContext::Lock lock(*pulse_);
    // Clearing the callback under the lock stops new notices. Tasks already posted find the weak
    // pointer expired and do nothing.
    pulse_->setChangeCallback(nullptr);
}

std::vector<AudioInputDevice> AudioDeviceCatalog::inputDevices()
{
    std::vector<AudioInputDevice> devices;
    for (const Source& source : listSources(*pulse_)) {
        // Monitors, and sources with no description, no name or no channels, are left out.
        if (source.isMonitor || !source.description || source.name.empty() || source.channelCount < 1)
            continue;
        AudioInputDevice device;
        device.id = source.index;
        device.uid = QString::fromStdString(source.name);
        device.name = QString::fromStdString(*source.description);
        device.inputChannels = source.channelCount;
        // A rate chosen earlier for this name replaces the server's rate. For example, a source at
        // 44100 that was set to 48000 is listed at 48000.
        device.nominalSampleRate = captureRate(device.uid, source.sampleRate);
        device.availableSampleRates = availableSampleRates();
        devices.push_back(std::move(device));
    }
    return devices;
}

// This takes two round trips; if the default source vanishes between them, the result is nothing.
std::optional<std::uint32_t> AudioDeviceCatalog::defaultInputDeviceID()
{
    const std::optional<std::string> name = defaultSourceName(*pulse_);
    if (!name)
        return std::nullopt;
    const std::optional<Source> source = sourceNamed(*pulse_, *name);
    if (!source)
        return std::nullopt;
    return source->index;
}

// The server is not changed. The rate is stored under the source's name and used the next time
// formats are read. An unknown id or a monitor leaves everything as it was.
bool AudioDeviceCatalog::setNominalSampleRate(double rate, std::uint32_t deviceID)
{
    if (!isSettableSampleRate(rate))
        return false;
    for (const Source& source : listSources(*pulse_)) {
        if (source.index == deviceID && !source.isMonitor) {
            captureRates_[QString::fromStdString(source.name)] = rate;
            return true;
        }
    }
    return false;
}

void AudioDeviceCatalog::addChangeListener(std::function<void()> handler)
{
    listeners_->handlers.push_back(std::move(handler));
    // Notices come only over a connection; make one so the first change is not missed.
    PulseContext::Lock lock(*pulse_);
    // Opening the connection now means the first change is not missed, since notices only arrive
    // over a connection.
    pulse_->connectedContext();
}

std::optional<AudioDeviceCatalog::SourceFormat> AudioDeviceCatalog::sourceFormat(const QString& uid)
{
    const std::optional<Source> source = sourceNamed(*pulse_, uid.toStdString());
    if (!source || source->isMonitor)
        return std::nullopt;
    // The uid is the source name, as set in inputDevices.
    return SourceFormat{source->index, source->channelCount, captureRate(uid, source->sampleRate), source->channelMap};
}

std::vector<double> AudioDeviceCatalog::availableSampleRates()
{
    std::vector<double> rates;
    for (double rate : kStandardSampleRates)
        if (rate <= PA_RATE_MAX)
            rates.push_back(rate);
    return rates;
}

bool AudioDeviceCatalog::isSettableSampleRate(double rate)
{
    // 8000 is accepted here even though availableSampleRates never offers it.
    return std::find(kSettableSampleRates.begin(), kSettableSampleRates.end(), rate) != kSettableSampleRates.end()
        && rate <= PA_RATE_MAX;
}

double AudioDeviceCatalog::captureRate(const QString& uid, double sourceRate) const
{
    const auto found = captureRates_.find(uid);
    return found != captureRates_.end() ? found->second : sourceRate;
}

} // namespace viruro
