#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Date.h"
#include "mics/MicChannelReport.h"
#include "mics/MicIssue.h"

namespace viruro {

// Turns what the receiver clients say into the short list of microphone issues the user
// sees. A cleared issue stays listed, unchanged, for `holdTime`, so a mic that flickers out
// and back is still seen; a channel only counts as dropped out once it has had signal, so
// packs that are switched off are not flagged.
//
// A plain value with no timers and no clock: every operation takes the current time.
class MicRoster {
public:
    // How long a cleared issue stays listed; read at every refresh and every issues().
    Seconds holdTime{3.0};
    // Whether low batteries raise issues; read at the next refresh.
    bool warnsAboutLowBattery = true;

    // Keeps `report` as its channel's last report.
    void update(const MicChannelReport& report, Date now);
    // A receiver already recorded offline keeps its first name and time.
    void receiverWentOffline(const std::string& key, const std::string& name, Date now);
    void receiverCameBack(const std::string& key, Date now);
    // Forgets every channel and issue whose key begins with `keyPrefix` (a receiver's
    // identifier text), held issues included, and its offline record.
    void removeReceiver(const std::string& keyPrefix, Date now);

    // Raised and held issues: dropouts first, then not responding, low signal and low
    // battery; within a kind by name in character-code order.
    std::vector<MicIssue> issues(Date now) const;
    // The distinct non-empty names of every channel seen, in the order a file browser
    // lists names (case folded, numbers by value).
    const std::vector<std::string>& channelNames() const;

private:
    struct Channel {
        MicChannelReport report;
        bool everHadSignal = false;
    };
    struct Offline {
        std::string name;
        Date since;
    };
    struct Listed {
        MicIssue issue;
        std::optional<Date> clearedAt;
    };

    void refresh(Date now);
    bool isListed(const Listed& listed, Date now) const;

    std::unordered_map<std::string, Channel> channels_;
    std::unordered_map<std::string, Offline> offlineReceivers_;
    // By issue id.
    std::unordered_map<std::string, Listed> current_;

    // Sorting names with the locale's collation is the costly part of a publish, which runs
    // after every report: the sorted list is kept until a name comes, goes or changes.
    mutable std::vector<std::string> sortedNames_;
    mutable bool namesChanged_ = false;
};

} // namespace viruro
