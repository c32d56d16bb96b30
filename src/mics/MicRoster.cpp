/*
 * Keeps each channel's latest report and the receivers that went offline, and after every change
 * works out which issues hold. refresh raises issues from that state, lets an ongoing issue keep
 * the time it began, marks the time an issue stopped being raised, and drops it once holdTime has
 * passed; issues() lists those still within the hold, sorted. Channel names are rebuilt only when
 * an update or a removal set namesChanged_.
 */
#include "mics/MicRoster.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <QString>

#include "platform/LocalizedOrder.h"

namespace viruro {

namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void MicRoster::update(const MicChannelReport& report, Date now)
{
    auto it = channels_.find(report.key);
    if (it == channels_.end()) {
        // A channel first seen without signal raises no dropout until a report of it has had
        // signal.
        channels_.emplace(report.key, Channel{report, report.hasSignal});
        namesChanged_ = true;
    } else {
        if (it->second.report.name != report.name)
            namesChanged_ = true;
        it->second.everHadSignal = it->second.everHadSignal || report.hasSignal;
        it->second.report = report;
    }
    refresh(now);
}

void MicRoster::receiverWentOffline(const std::string& key, const std::string& name, Date now)
{
    offlineReceivers_.try_emplace(key, Offline{name, now});
    refresh(now);
}

void MicRoster::receiverCameBack(const std::string& key, Date now)
{
    offlineReceivers_.erase(key);
    refresh(now);
}

void MicRoster::removeReceiver(const std::string& keyPrefix, Date now)
{
    // Each channel key begins with the receiver's identifier text, so this takes all of its
    // channels, and the erase below drops their listed issues at once, without the hold.
    std::erase_if(channels_, [&](const auto& entry) {
        bool match = startsWith(entry.first, keyPrefix);
        namesChanged_ = namesChanged_ || match;
        return match;
    });
    offlineReceivers_.erase(keyPrefix);
    std::erase_if(current_, [&](const auto& entry) { return startsWith(entry.second.issue.key, keyPrefix); });
    refresh(now);
}

bool MicRoster::isListed(const Listed& listed, Date now) const
{
    // An issue still raised has no clearedAt and is always listed; a cleared one stays while less
    // than holdTime has passed since it cleared.
    return !listed.clearedAt || now - *listed.clearedAt < holdTime;
}

void MicRoster::refresh(Date now)
{
    std::unordered_map<std::string, MicIssue> raised;
    auto raise = [&](const std::string& key, const std::string& name, MicIssue::Kind kind) {
        MicIssue issue{key, name, kind, now};
        std::string id = issue.id();
        // An ongoing issue keeps the time it began; one that cleared starts anew.
        auto listed = current_.find(id);
        if (listed != current_.end() && !listed->second.clearedAt)
            issue.since = listed->second.issue.since;
        raised.insert_or_assign(std::move(id), std::move(issue));
    };

    for (const auto& [key, channel] : channels_) {
        if (!channel.everHadSignal)
            continue;
        const MicChannelReport& report = channel.report;
        if (!report.hasSignal)
            raise(key, report.name, MicIssue::Kind::dropout);
        else if (report.lowSignal)
            raise(key, report.name, MicIssue::Kind::lowSignal);
        // Low battery is raised only while the channel has signal, and it can stand beside a
        // low-signal issue because the two ids differ by kind.
        if (warnsAboutLowBattery && report.lowBattery && report.hasSignal)
            raise(key, report.name, MicIssue::Kind::lowBattery);
    }
    for (const auto& [key, offline] : offlineReceivers_)
        raise(key, offline.name, MicIssue::Kind::receiverOffline);

    for (auto& [id, listed] : current_) {
        if (!raised.contains(id) && !listed.clearedAt)
            listed.clearedAt = now;
    }
    for (auto& [id, issue] : raised)
        current_.insert_or_assign(id, Listed{std::move(issue), std::nullopt});
    // An issue raised again within the hold was replaced above with an empty clearedAt; since it
    // had cleared, its since is now.
    std::erase_if(current_, [&](const auto& entry) { return !isListed(entry.second, now); });
}

std::vector<MicIssue> MicRoster::issues(Date now) const
{
    std::vector<MicIssue> list;
    list.reserve(current_.size());
    for (const auto& [id, listed] : current_) {
        if (isListed(listed, now))
            list.push_back(listed.issue);
    }
    // Two channels of one name keep a fixed order by their keys, whatever the map's order.
    std::sort(list.begin(), list.end(), [](const MicIssue& a, const MicIssue& b) {
        return std::tie(a.kind, a.name, a.key) < std::tie(b.kind, b.name, b.key);
    });
    return list;
}

const std::vector<std::string>& MicRoster::channelNames() const
{
    if (!namesChanged_)
        return sortedNames_;
    namesChanged_ = false;
    std::set<std::string> distinct;
    for (const auto& [key, channel] : channels_) {
        if (!channel.report.name.empty())
            distinct.insert(channel.report.name);
    }
    // The byte order of `distinct` settles names the collation calls equal.
    sortedNames_.assign(distinct.begin(), distinct.end());
    LocalizedOrder::sort(sortedNames_);
    return sortedNames_;
}

} // namespace viruro
