/*
 * Keeps the receiver list in step with the settings file and the secret store, runs one client per
 * receiver while monitoring is on, and routes each client's callbacks into the roster or the
 * problem map. Every callback passes through isCurrent, so only the client currently mapped to a
 * receiver's identifier has any effect. Roster changes and each timer tick call publish, which
 * copies the roster's issues and channel names and emits only when they differ. Problems, one
 * sentence per receiver, are kept apart from issues and change only through setProblem.
 */
#include "mics/MicMonitor.h"

#include <algorithm>

#include <QPointer>

#include "mics/MicsLog.h"
#include "platform/SecretStore.h"
#include "platform/SettingsFile.h"

namespace viruro {

MicMonitor::MicMonitor(std::shared_ptr<SettingsFile> defaults, std::shared_ptr<SecretStore> secrets, const Clock& clock,
    MicMonitorOptions options, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), secrets_(std::move(secrets)), options_(options), clock_(clock),
      pins_(defaults_)
{
    // publish also runs on each tick, so issues whose hold has passed leave the list even when no
    // report arrives; the timer runs only while monitoring is on.
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(options_.publishInterval);
    connect(&ticker_, &QTimer::timeout, this, &MicMonitor::publish);
    load();
}

MicMonitor::~MicMonitor()
{
    // Before the pins and the roster go: the clients' own ends only stop their traffic.
    for (auto& [id, client] : g4Clients_)
        delete client;
    for (auto& [id, client] : ewdxClients_)
        delete client;
}

void MicMonitor::load()
{
    if (!defaults_)
        return;
    auto stored = defaults_->value(QString::fromLatin1(kReceiversKey));
    if (!stored)
        return;
    auto data = stored->asData();
    Json list;
    try {
        // A stored value that is not data is handled like unparseable JSON: the whole list is
        // ignored with a warning.
        if (!data)
            throw JsonDecodingError("not data");
        list = json::requireArray(json::parse(std::string_view(data->constData(), static_cast<std::size_t>(data->size()))));
    } catch (const JsonDecodingError& error) {
        qCWarning(micsLog) << "The stored receivers list is unreadable and was ignored:" << error.what();
        return;
    }
    // Entry by entry: one unreadable receiver costs only itself.
    for (const Json& entry : list) {
        try {
            MicReceiver receiver = MicReceiver::fromJson(entry);
            // Two receivers with one identifier would share one client slot and one problem, so
            // only the first stored copy is kept.
            if (this->receiver(receiver.id)) {
                qCWarning(micsLog) << "A stored receiver appears twice; the second was skipped";
                continue;
            }
            receivers_.push_back(std::move(receiver));
        } catch (const JsonDecodingError& error) {
            qCWarning(micsLog) << "A stored receiver is unreadable and was skipped:" << error.what();
        }
    }
}

void MicMonitor::save()
{
    if (!defaults_)
        return;
    Json list = Json::array();
    for (const MicReceiver& receiver : receivers_)
        list.push_back(receiver.toJson());
    defaults_->setValue(QString::fromLatin1(kReceiversKey), SettingsValue::data(QByteArray::fromStdString(json::dump(list))));
}

const MicReceiver* MicMonitor::receiver(const Uuid& id) const
{
    auto it = std::find_if(receivers_.begin(), receivers_.end(), [&](const MicReceiver& r) { return r.id == id; });
    return it == receivers_.end() ? nullptr : &*it;
}

template <class Client> void MicMonitor::wire(Client& client, const Uuid& id)
{
    // Each callback keeps the client's address and the identifier and checks isCurrent when it
    // runs, so a client that was stopped but not yet deleted changes nothing.
    client.onReport = [this, &client, id](const MicChannelReport& report) {
        if (isCurrent(&client, id))
            ingest(report);
    };
    client.onReachabilityChange = [this, &client, id](bool reachable, const std::string& name) {
        if (isCurrent(&client, id))
            reachabilityChanged(id, reachable, name);
    };
    client.onAnswer = [this, &client, id](bool answered) {
        if (isCurrent(&client, id))
            answerChanged(id, answered);
    };
}

void MicMonitor::setWarnsAboutLowBattery(bool warns)
{
    bool changed = warns != warnsAboutLowBattery_;
    warnsAboutLowBattery_ = warns;
    if (changed)
        emit warnsAboutLowBatteryChanged();
    roster_.warnsAboutLowBattery = warns;
    publish();
}

void MicMonitor::setEnabled(bool enabled)
{
    if (enabled == isEnabled_)
        return;
    isEnabled_ = enabled;
    if (enabled) {
        // The epoch rises before any client starts, so a secret-store read begun while monitoring
        // was on before is recognised as stale.
        ++enabledEpoch_;
        // Loops over a copy, so a slot that changes receivers_ in answer to a signal emitted while
        // a client starts cannot invalidate this loop.
        for (const MicReceiver& receiver : MicReceivers(receivers_))
            startClient(receiver);
        ticker_.start();
        return;
    }
    for (const MicReceiver& receiver : MicReceivers(receivers_))
        stopClient(receiver.id);
    ticker_.stop();
    // A fresh roster has no channels, offline receivers or held issues, so the publish below
    // empties both lists; problems_ and answered_ stay.
    roster_ = MicRoster{};
    roster_.warnsAboutLowBattery = warnsAboutLowBattery_;
    publish();
}

void MicMonitor::addReceiver(const MicReceiver& receiver, const std::optional<QString>& password)
{
    receivers_.push_back(receiver);
    emit receiversChanged();
    // Only the ewdx kind keeps a password; an empty one is kept as well, and startEWDXClient then
    // sets kPasswordMissing instead of starting a client.
    if (password && receiver.kind == MicReceiver::Kind::ewdx) {
        passwords_[receiver.id] = *password;
        if (secrets_) {
            // passwords_ already holds the password, so startClient finds it this run whatever the
            // store reports; a failure is only logged.
            secrets_->write(QString::fromStdString(receiver.key()), *password, [](SecretStatus status) {
                if (status != SecretStatus::ok)
                    qCWarning(micsLog) << "A receiver's password could not be stored; it lasts for this run only";
            });
        }
    }
    save();
    if (isEnabled_)
        startClient(receiver);
}

void MicMonitor::removeReceiver(const Uuid& id)
{
    // Stopping first removes the client from its map, so any later call from it fails isCurrent.
    stopClient(id);
    MicReceivers removed;
    std::erase_if(receivers_, [&](const MicReceiver& r) {
        if (r.id != id)
            return false;
        removed.push_back(r);
        return true;
    });
    if (!removed.empty())
        emit receiversChanged();
    std::string key = id.toString();
    passwords_.erase(id);
    answered_.erase(id);
    if (secrets_)
        secrets_->remove(QString::fromStdString(key));
    if (problems_.erase(id) > 0)
        emit problemsChanged();
    roster_.removeReceiver(key, clock_.now());

    // Removing and adding a receiver again is how the user trusts a new certificate, so its
    // pin goes with it, unless another receiver still uses that host.
    for (const MicReceiver& gone : removed) {
        auto host = CertificatePins::hostOf(QString::fromStdString(gone.host));
        // Only the ewdx kind uses pins, and a host that hostOf cannot read has no pin to forget.
        if (gone.kind != MicReceiver::Kind::ewdx || !host)
            continue;
        bool shared = std::any_of(receivers_.begin(), receivers_.end(), [&](const MicReceiver& other) {
            return other.kind == MicReceiver::Kind::ewdx && CertificatePins::hostOf(QString::fromStdString(other.host)) == host;
        });
        if (!shared)
            pins_.forget(*host);
    }
    save();
    publish();
}

void MicMonitor::simulate(const MicIssues& issues, const std::optional<MicChannelNames>& channelNames)
{
    // Switching off first stops every client and the tick and empties the roster, so nothing
    // overwrites the lists set next.
    setEnabled(false);
    setIssues(issues);
    if (channelNames)
        setChannelNames(*channelNames);
}

void MicMonitor::startClient(const MicReceiver& receiver)
{
    const Uuid id = receiver.id;
    // Only a running client is found here; while an ewdx password is still being read nothing is
    // recorded yet, so the read's callback checks ewdxClients_ again.
    if (g4Clients_.contains(id) || ewdxClients_.contains(id))
        return;
    if (receiver.kind == MicReceiver::Kind::g4) {
        auto client = new G4ReceiverClient(receiver, clock_, options_.g4Timing, options_.g4Ports, this);
        wire(*client, id);
        g4Clients_[id] = client;
        client->start();
        return;
    }

    // A password given this run is used before the store, so a receiver just added starts without
    // waiting for a read.
    if (auto known = passwords_.find(id); known != passwords_.end()) {
        startEWDXClient(receiver, known->second);
        return;
    }
    if (!secrets_) {
        startEWDXClient(receiver, QString());
        return;
    }
    // The callback may run after this object is gone or monitoring has changed, so it holds a
    // QPointer and this start's epoch and looks the receiver up again by identifier instead of
    // keeping a reference.
    secrets_->read(QString::fromStdString(receiver.key()),
        [self = QPointer(this), id, epoch = enabledEpoch_](SecretStatus status, const QString& secret) {
            // Monitoring went off, or off and on again, or the receiver went, meanwhile.
            if (!self || !self->isEnabled_ || self->enabledEpoch_ != epoch || self->ewdxClients_.contains(id))
                return;
            const MicReceiver* receiver = self->receiver(id);
            if (receiver)
                self->startEWDXClient(*receiver, status == SecretStatus::ok ? secret : QString());
        });
}

void MicMonitor::startEWDXClient(const MicReceiver& receiver, const QString& password)
{
    const Uuid id = receiver.id;
    if (password.isEmpty()) {
        setProblem(id, std::string(kPasswordMissing));
        return;
    }
    auto client = new EWDXReceiverClient(receiver, password, pins_, options_.ewdxTiming, this);
    wire(*client, id);
    // The client's sentence replaces whatever problem the receiver had, and nullopt clears it.
    client->onProblem = [this, client, id](const std::optional<std::string>& problem) {
        if (isCurrent(client, id))
            setProblem(id, problem);
    };
    ewdxClients_[id] = client;
    client->start();
}

void MicMonitor::stopClient(const Uuid& id)
{
    if (auto it = g4Clients_.find(id); it != g4Clients_.end()) {
        G4ReceiverClient* client = it->second;
        // The entry leaves the map before stop(), so any callback that stop() triggers already
        // fails isCurrent.
        g4Clients_.erase(it);
        client->stop();
        client->deleteLater();
    }
    if (auto it = ewdxClients_.find(id); it != ewdxClients_.end()) {
        EWDXReceiverClient* client = it->second;
        ewdxClients_.erase(it);
        client->stop();
        client->deleteLater();
    }
}

bool MicMonitor::isCurrent(const QObject* client, const Uuid& id) const
{
    // A client that was stopped or replaced may still call once; it speaks for nobody.
    if (auto it = g4Clients_.find(id); it != g4Clients_.end() && it->second == client)
        return true;
    auto it = ewdxClients_.find(id);
    return it != ewdxClients_.end() && it->second == client;
}

void MicMonitor::ingest(const MicChannelReport& report)
{
    roster_.update(report, clock_.now());
    publish();
}

void MicMonitor::reachabilityChanged(const Uuid& id, bool reachable, const std::string& name)
{
    if (reachable)
        roster_.receiverCameBack(id.toString(), clock_.now());
    else
        roster_.receiverWentOffline(id.toString(), name, clock_.now());
    publish();
}

void MicMonitor::answerChanged(const Uuid& id, bool answered)
{
    const auto problem = problems_.find(id);
    if (answered) {
        answered_.insert(id);
        // An answer clears only kNoAnswerYet; a sentence the client gave stays until the client
        // clears it.
        if (problem != problems_.end() && problem->second == kNoAnswerYet)
            setProblem(id, std::nullopt);
        return;
    }
    // A sentence the client gave (an address that makes no URL, a changed certificate) says
    // more; a receiver heard before, by an earlier client, is only offline.
    if (!answered_.contains(id) && problem == problems_.end())
        setProblem(id, std::string(kNoAnswerYet));
}

void MicMonitor::setProblem(const Uuid& id, const std::optional<std::string>& problem)
{
    auto it = problems_.find(id);
    if (problem) {
        // The same sentence again, or clearing one that is absent, emits nothing.
        if (it != problems_.end() && it->second == *problem)
            return;
        problems_[id] = *problem;
    } else {
        if (it == problems_.end())
            return;
        problems_.erase(it);
    }
    emit problemsChanged();
}

void MicMonitor::publish()
{
    Date now = clock_.now();
    // issues(now) filters out expired entries without refreshing the roster; they leave the roster
    // at its next change.
    setIssues(roster_.issues(now));
    setChannelNames(roster_.channelNames());
}

void MicMonitor::setIssues(const MicIssues& issues)
{
    // The comparison includes each issue's since instant, so an issue that began anew is published
    // even when its key and kind match.
    if (issues == issues_)
        return;
    issues_ = issues;
    emit issuesChanged();
}

void MicMonitor::setChannelNames(const MicChannelNames& names)
{
    if (names == channelNames_)
        return;
    channelNames_ = names;
    emit channelNamesChanged();
}

} // namespace viruro
