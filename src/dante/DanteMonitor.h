#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "common/Clock.h"
#include "dante/DanteMonitorTiming.h"
#include "dante/DanteRoster.h"
#include "network/DnsSd.h"

namespace viruro {

// Watches the local network for Dante devices: browses their DNS-SD service, keeps one
// resolver open per advertised device for its TXT record and address, and feeds every
// appearance, change and withdrawal into the roster. It never sends anything to a device and
// stores nothing. Main thread only.
class DanteMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceType = "_netaudio-arc._udp";
    static constexpr const char* domain = "local";

    DanteMonitor(DnsSd& dnsSd, const Clock& clock, DanteMonitorTiming timing = {}, QObject* parent = nullptr);
    ~DanteMonitor() override;

    // Begins browsing unless it already browses.
    void start();
    // Ends browsing, every resolution and a pending retry; the roster stays.
    void stop();
    void setEnabled(bool enabled);
    // Shows `roster` instead of the network's devices (the demo, a crew secondary's mirror):
    // stops browsing first.
    void simulate(DanteRoster roster);
    void removeOfflineDevices();

    const DanteRoster& roster() const { return roster_; }
    // Offline devices first, then by name.
    std::vector<DanteDevice> devices() const { return roster_.sortedDevices(); }
    // Newest first.
    const std::vector<DanteEvent>& events() const { return roster_.events(); }
    std::vector<DanteDevice> offlineDevices() const { return roster_.offlineDevices(); }
    bool isRunning() const { return browser_ != nullptr; }

signals:
    // Every change of the roster through the monitor, also one that leaves it as it was.
    void rosterChanged();
    void isRunningChanged(bool isRunning);

private:
    void apply(const std::vector<DnsSdBrowser::Change>& batch);
    void found(const std::string& name, Date date);
    void resolved(const std::string& name, const DnsSdResolver::Resolution& resolution);
    // By value: the resolver that reports it, and the name it holds, go away here.
    void resolverFailed(std::string name);
    void browserFailed(std::string error);
    void stopBrowsing();
    void setRunning(bool running, bool wasRunning);

    // The address text of a resolution: the numeric address without an IPv6 zone ("%eth0"),
    // else the host name.
    static std::string describe(const DnsSdResolver::Resolution& resolution);

    DnsSd& dnsSd_;
    const Clock& clock_;
    DanteRoster roster_;
    std::unique_ptr<DnsSdBrowser> browser_;
    std::map<std::string, std::unique_ptr<DnsSdResolver>, std::less<>> resolvers_;
    QTimer retry_;
    // One log line per run of failures.
    bool failureLogged_ = false;
};

} // namespace viruro
