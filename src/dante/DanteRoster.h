#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "dante/DanteAdvertisement.h"
#include "dante/DanteDevice.h"
#include "dante/DanteEvent.h"

namespace viruro {

// The Dante devices seen on the network, keyed by service name, and the log of their
// dropouts and returns, newest first. A plain value: every change takes the current time.
class DanteRoster {
public:
    static constexpr std::size_t defaultEventLimit = 200;

    DanteRoster() = default;
    // A roster as another station sent it: a later device with the same id replaces an
    // earlier one; the events are kept as given, neither re-ordered nor cut.
    DanteRoster(const std::vector<DanteDevice>& devices, std::vector<DanteEvent> events);

    const std::map<std::string, DanteDevice, std::less<>>& devices() const { return devices_; }
    const std::vector<DanteEvent>& events() const { return events_; }
    std::size_t eventLimit() const { return eventLimit_; }

    // The service `name` is advertised with `txt`: a new name is added online without an
    // event; an offline device comes back with a `returned` event. Details the record
    // carries replace the stored ones; the others stay.
    void seen(std::string_view name, const TxtRecord& txt, Date date);
    // The service `name` is withdrawn: an online device goes offline with a `droppedOut` event.
    void lost(std::string_view name, Date date);
    // Records a resolved address; an unknown name changes nothing.
    void setAddress(std::string address, std::string_view name);
    // Forgets the offline devices; their events stay in the log.
    void removeOffline();

    // Display order: offline devices first, then by name as a file browser orders names.
    std::vector<DanteDevice> sortedDevices() const;
    std::vector<DanteDevice> offlineDevices() const;

    bool operator==(const DanteRoster&) const = default;

private:
    void log(DanteEvent event);

    std::map<std::string, DanteDevice, std::less<>> devices_;
    std::vector<DanteEvent> events_;
    std::size_t eventLimit_ = defaultEventLimit;
};

} // namespace viruro
