#include "dante/DanteMonitor.h"

#include "dante/DanteLog.h"

namespace viruro {

DanteMonitor::DanteMonitor(DnsSd& dnsSd, const Clock& clock, DanteMonitorTiming timing, QObject* parent)
    : QObject(parent),
      dnsSd_(dnsSd),
      clock_(clock),
      timing_(timing)
{
    retry_.setSingleShot(true);
    retry_.setInterval(timing.retryDelay);
    connect(&retry_, &QTimer::timeout, this, &DanteMonitor::start);
    rediscovery_.setSingleShot(true);
    rediscovery_.setInterval(timing.rediscoveryWindow);
    connect(&rediscovery_, &QTimer::timeout, this, &DanteMonitor::dropUnadvertised);
}

DanteMonitor::~DanteMonitor()
{
    resolveRetries_.clear();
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
    browser_->onReady = [this] { browsingBegan(); };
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
    setInterruption(std::nullopt);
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
    const Date now = clock_.now();
    for (const auto& change : batch) {
        switch (change.kind) {
        case DnsSdBrowser::Change::Kind::added:
            advertised_.insert(change.name);
            found(change.name, now);
            break;
        case DnsSdBrowser::Change::Kind::removed:
            advertised_.erase(change.name);
            roster_.lost(change.name, now);
            resolvers_.erase(change.name);
            resolveRetries_.erase(change.name);
            break;
        }
    }
    emit rosterChanged();
}

void DanteMonitor::found(const std::string& name, Date date)
{
    roster_.seen(name, {}, date);
    if (!resolvers_.contains(name) && !resolveRetries_.contains(name))
        resolve(name);
}

void DanteMonitor::resolve(const std::string& name)
{
    // The resolver stays open while the device is advertised: it reports the TXT record and
    // the address again whenever they change.
    auto resolver = browser_->resolve(name);
    // The details come from the TXT record, whatever becomes of the address.
    resolver->onTxt = [this, name](const DnsSdResolver::Resolution& resolution) { described(name, resolution.txt); };
    resolver->onResolved = [this, name](const DnsSdResolver::Resolution& resolution) { resolved(name, resolution); };
    resolver->onFailed = [this, name](const std::string&) { resolverFailed(name); };
    resolvers_.emplace(name, std::move(resolver));
}

void DanteMonitor::described(const std::string& name, const TxtRecord& txt)
{
    roster_.seen(name, txt, clock_.now());
    emit rosterChanged();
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
    // The device keeps the address it had. The daemon reports a name once, when it appears,
    // so a device that could not be resolved (while it boots, say) is tried again on a timer
    // for as long as it stays advertised.
    resolvers_.erase(name);
    if (!advertised_.contains(name))
        return;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(timing_.resolveRetryDelay);
    connect(timer.get(), &QTimer::timeout, this, [this, name] { resolveAgain(name); });
    timer->start();
    resolveRetries_.insert_or_assign(std::move(name), std::move(timer));
}

void DanteMonitor::resolveAgain(const std::string& name)
{
    auto retry = resolveRetries_.find(name);
    if (retry == resolveRetries_.end())
        return;
    // Its own signal is still on the stack.
    retry->second.release()->deleteLater();
    resolveRetries_.erase(retry);
    if (browser_ && advertised_.contains(name) && !resolvers_.contains(name))
        resolve(name);
}

void DanteMonitor::browsingBegan()
{
    if (interruption_)
        qCInfo(danteLog) << "Browsing for Dante devices works again";
    failureLogged_ = false;
    setInterruption(std::nullopt);
    // The daemon knows nothing of what went while nobody browsed (the daemon was gone, or
    // monitoring was off): a device listed from before that it does not report again soon
    // has gone meanwhile.
    rediscovery_.start();
}

void DanteMonitor::dropUnadvertised()
{
    if (!browser_)
        return;
    std::vector<std::string> gone;
    for (const auto& [name, device] : roster_.devices())
        if (device.isOnline && !advertised_.contains(name))
            gone.push_back(name);
    if (gone.empty())
        return;
    const Date now = clock_.now();
    for (const std::string& name : gone)
        roster_.lost(name, now);
    emit rosterChanged();
}

void DanteMonitor::browserFailed(std::string error)
{
    if (!failureLogged_) {
        qCWarning(danteLog).nospace() << "Browsing for Dante devices failed (" << error.c_str() << "); trying again every "
                                      << retry_.interval() / 1000.0 << " s";
        failureLogged_ = true;
    }
    stopBrowsing();
    setInterruption(std::move(error));
    retry_.start();
}

void DanteMonitor::stopBrowsing()
{
    const bool wasRunning = isRunning();
    rediscovery_.stop();
    resolveRetries_.clear();
    resolvers_.clear();
    advertised_.clear();
    browser_.reset();
    setRunning(false, wasRunning);
}

void DanteMonitor::setRunning(bool running, bool wasRunning)
{
    if (running != wasRunning)
        emit isRunningChanged(running);
}

void DanteMonitor::setInterruption(std::optional<std::string> interruption)
{
    if (interruption == interruption_)
        return;
    interruption_ = std::move(interruption);
    emit interruptionChanged();
}

std::string DanteMonitor::describe(const DnsSdResolver::Resolution& resolution)
{
    if (resolution.address && !resolution.address->empty())
        return resolution.address->substr(0, resolution.address->find('%'));
    return resolution.hostName;
}

} // namespace viruro
