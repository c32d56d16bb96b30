/*
 * Keeps the map of devices by service name and the newest-first event log in step. seen and lost
 * move a device between online and offline, and they log a returned or droppedOut event only when
 * its state actually changes. Each event gets a fresh random identifier, and log caps the list at
 * eventLimit_. sortedDevices and offlineDevices build sorted copies for display.
 */
#include "dante/DanteRoster.h"

#include <algorithm>

#include <QString>

#include "platform/LocalizedOrder.h"

namespace viruro {

DanteRoster::DanteRoster(const std::vector<DanteDevice>& devices, std::vector<DanteEvent> events)
    : events_(std::move(events))
{
    // insert_or_assign, so for duplicate ids the later device wins; the events are not trimmed to
    // eventLimit_ here.
    for (const auto& device : devices)
        devices_.insert_or_assign(device.id, device);
}

void DanteRoster::seen(std::string_view name, const TxtRecord& txt, Date date)
{
    auto details = DanteAdvertisement::details(txt);
    auto it = devices_.find(name);
    if (it == devices_.end()) {
        DanteDevice device;
        device.id = std::string(name);
        device.model = std::move(details.model);
        device.manufacturer = std::move(details.manufacturer);
        device.firmware = std::move(details.firmware);
        device.isOnline = true;
        device.firstSeen = date;
        device.lastChange = date;
        devices_.emplace(device.id, std::move(device));
        return;
    }
    DanteDevice& device = it->second;
    // Only a change from offline logs an event; seeing an online device again just refreshes its
    // details.
    if (!device.isOnline) {
        device.isOnline = true;
        device.lastChange = date;
        log({Uuid::random(), device.id, DanteEvent::Kind::returned, date});
    }
    // An absent detail keeps the stored value, as with the empty record the monitor passes on
    // discovery.
    if (details.model)
        device.model = std::move(details.model);
    if (details.manufacturer)
        device.manufacturer = std::move(details.manufacturer);
    if (details.firmware)
        device.firmware = std::move(details.firmware);
}

void DanteRoster::lost(std::string_view name, Date date)
{
    auto it = devices_.find(name);
    // An unknown or already offline name is ignored, so a repeated withdrawal logs one event.
    if (it == devices_.end() || !it->second.isOnline)
        return;
    it->second.isOnline = false;
    it->second.lastChange = date;
    log({Uuid::random(), it->second.id, DanteEvent::Kind::droppedOut, date});
}

void DanteRoster::setAddress(std::string address, std::string_view name)
{
    auto it = devices_.find(name);
    if (it != devices_.end())
        it->second.address = std::move(address);
}

void DanteRoster::removeOffline()
{
    std::erase_if(devices_, [](const auto& entry) { return !entry.second.isOnline; });
}

std::vector<DanteDevice> DanteRoster::sortedDevices() const
{
    // The names are converted once, not in every comparison.
    struct Entry {
        const DanteDevice* device;
        QString name;
    };
    std::vector<Entry> entries;
    entries.reserve(devices_.size());
    for (const auto& [name, device] : devices_)
        entries.push_back({&device, QString::fromStdString(name)});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Offline sorts before online, and the localized name comparison decides only between
        // devices in the same state.
        if (a.device->isOnline != b.device->isOnline)
            return !a.device->isOnline;
        return LocalizedOrder::compare(a.name, b.name) < 0;
    });
    std::vector<DanteDevice> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries)
        sorted.push_back(*entry.device);
    return sorted;
}

std::vector<DanteDevice> DanteRoster::offlineDevices() const
{
    auto sorted = sortedDevices();
    std::erase_if(sorted, [](const DanteDevice& device) { return device.isOnline; });
    return sorted;
}

void DanteRoster::log(DanteEvent event)
{
    events_.insert(events_.begin(), std::move(event));
    // The newest event is at the front, so resize drops the oldest: with the limit of 200, the
    // 201st event removes the last one.
    if (events_.size() > eventLimit_)
        events_.resize(eventLimit_);
}

} // namespace viruro
