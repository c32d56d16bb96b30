#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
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
// appearance, change and withdrawal into the roster; a device's details show as soon as its TXT
// record is known, before its address. It never sends anything to a device and stores nothing.
// While the daemon is gone or not answering the roster stays as it was, marked interrupted;
// when browsing begins again, devices that are no longer advertised drop out. Main thread only.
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
    // Why browsing stopped working ("Daemon connection failed", "Daemon not answering"), from
    // its failure until it runs again; nothing while it runs, and while monitoring is off or
    // simulated. The roster then shows the devices as they were last seen, not as they are.
    const std::optional<std::string>& interruption() const { return interruption_; }

signals:
    // Every change of the roster through the monitor, also one that leaves it as it was.
    void rosterChanged();
    void isRunningChanged(bool isRunning);
    void interruptionChanged();

private:
    void apply(const std::vector<DnsSdBrowser::Change>& batch);
    void found(const std::string& name, Date date);
    void resolve(const std::string& name);
    void described(const std::string& name, const TxtRecord& txt);
    void resolved(const std::string& name, const DnsSdResolver::Resolution& resolution);
    // By value: the resolver that reports it, and the name it holds, go away here.
    void resolverFailed(std::string name);
    void resolveAgain(const std::string& name);
    void browsingBegan();
    void browserFailed(std::string error);
    // Devices listed online that this browser has not reported drop out.
    void dropUnadvertised();
    void stopBrowsing();
    void setRunning(bool running, bool wasRunning);
    void setInterruption(std::optional<std::string> interruption);

    // The address text of a resolution: the numeric address without an IPv6 zone ("%eth0"),
    // else the host name.
    static std::string describe(const DnsSdResolver::Resolution& resolution);

    DnsSd& dnsSd_;
    const Clock& clock_;
    DanteRoster roster_;
    DanteMonitorTiming timing_;
    std::unique_ptr<DnsSdBrowser> browser_;
    // The names the browser reports as advertised now.
    std::set<std::string, std::less<>> advertised_;
    std::map<std::string, std::unique_ptr<DnsSdResolver>, std::less<>> resolvers_;
    // The devices whose resolution failed, each waiting to be resolved again.
    std::map<std::string, std::unique_ptr<QTimer>, std::less<>> resolveRetries_;
    QTimer retry_;
    QTimer rediscovery_;
    std::optional<std::string> interruption_;
    // One log line per run of failures.
    bool failureLogged_ = false;
};

} // namespace viruro
