#include "dante/DanteMonitor.h"

#include "dante/DanteLog.h"

namespace viruro {

DanteMonitor::DanteMonitor(DnsSd& dnsSd, const Clock& clock, DanteMonitorTiming timing, QObject* parent)
    : QObject(parent),
      dnsSd_(dnsSd),
      clock_(clock)
{
    retry_.setSingleShot(true);
    retry_.setInterval(timing.retryDelay);
    connect(&retry_, &QTimer::timeout, this, &DanteMonitor::start);
}

DanteMonitor::~DanteMonitor()
{
    resolvers_.clear();
    browser_.reset();
}

void DanteMonitor::start()
{
    if (browser_)
        return;
    retry_.stop();
    browser_ = dnsSd_.browse(serviceType, domain);
    browser_->onChanges = [this](const std::vector<DnsSdBrowser::Change>& batch) { apply(batch); };
    browser_->onFailed = [this](const std::string& error) { browserFailed(error); };
    setRunning(true, false);
}

void DanteMonitor::stop()
{
    // A retry of a failed browser would otherwise start browsing again after monitoring was
    // switched off or the roster was replaced.
    retry_.stop();
    failureLogged_ = false;
    stopBrowsing();
}

void DanteMonitor::setEnabled(bool enabled)
{
    if (enabled)
        start();
    else
        stop();
}

void DanteMonitor::simulate(DanteRoster roster)
{
    stop();
    roster_ = std::move(roster);
    emit rosterChanged();
}

void DanteMonitor::removeOfflineDevices()
{
    roster_.removeOffline();
    emit rosterChanged();
}

void DanteMonitor::apply(const std::vector<DnsSdBrowser::Change>& batch)
{
    if (batch.empty())
        return;
    failureLogged_ = false;
    const Date now = clock_.now();
    for (const auto& change : batch) {
        switch (change.kind) {
        case DnsSdBrowser::Change::Kind::added:
            found(change.name, now);
            break;
        case DnsSdBrowser::Change::Kind::removed:
            roster_.lost(change.name, now);
            resolvers_.erase(change.name);
            break;
        }
    }
    emit rosterChanged();
}

void DanteMonitor::found(const std::string& name, Date date)
{
    roster_.seen(name, {}, date);
    if (resolvers_.contains(name))
        return;
    // The resolver stays open while the device is advertised: it reports the TXT record and
    // the address again whenever they change.
    auto resolver = browser_->resolve(name);
    resolver->onResolved = [this, name](const DnsSdResolver::Resolution& resolution) { resolved(name, resolution); };
    resolver->onFailed = [this, name](const std::string&) { resolverFailed(name); };
    resolvers_.emplace(name, std::move(resolver));
}

void DanteMonitor::resolved(const std::string& name, const DnsSdResolver::Resolution& resolution)
{
    roster_.seen(name, resolution.txt, clock_.now());
    auto address = describe(resolution);
    auto it = roster_.devices().find(name);
    if (!address.empty() && it != roster_.devices().end() && it->second.address != address)
        roster_.setAddress(std::move(address), name);
    emit rosterChanged();
}

void DanteMonitor::resolverFailed(std::string name)
{
    // The device keeps the address it had; its next advertisement tries again.
    resolvers_.erase(name);
}

void DanteMonitor::browserFailed(std::string error)
{
    if (!failureLogged_) {
        qCWarning(danteLog).nospace() << "Browsing for Dante devices failed (" << error.c_str() << "); trying again every "
                                      << retry_.interval() / 1000.0 << " s";
        failureLogged_ = true;
    }
    stopBrowsing();
    retry_.start();
}

void DanteMonitor::stopBrowsing()
{
    const bool wasRunning = isRunning();
    resolvers_.clear();
    browser_.reset();
    setRunning(false, wasRunning);
}

void DanteMonitor::setRunning(bool running, bool wasRunning)
{
    if (running != wasRunning)
        emit isRunningChanged(running);
}

std::string DanteMonitor::describe(const DnsSdResolver::Resolution& resolution)
{
    if (resolution.address && !resolution.address->empty())
        return resolution.address->substr(0, resolution.address->find('%'));
    return resolution.hostName;
}

} // namespace viruro
