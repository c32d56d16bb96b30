#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/Clock.h"
#include "common/Uuid.h"
#include "mics/CertificatePins.h"
#include "mics/EWDXReceiverClient.h"
#include "mics/G4ReceiverClient.h"
#include "mics/MicIssue.h"
#include "mics/MicReceiver.h"
#include "mics/MicRoster.h"

namespace viruro {

class SecretStore;
class SettingsFile;

using MicIssues = std::vector<MicIssue>;
using MicReceivers = std::vector<MicReceiver>;
using MicChannelNames = std::vector<std::string>;
// A sentence per receiver identifier.
using MicProblems = std::map<Uuid, std::string>;

// Every interval and port of microphone monitoring; tests shorten and move them.
struct MicMonitorOptions {
    std::chrono::milliseconds publishInterval{1000};
    G4ClientTiming g4Timing;
    G4Ports g4Ports;
    EWDXClientTiming ewdxTiming;
};

// The one observable model of wireless-microphone monitoring. It keeps the configured
// receivers (in the settings file) and the EW-DX receivers' passwords (in the secret store),
// runs one client per receiver while monitoring is on, feeds their reports into a roster and
// publishes the issues and channel names it gives, after every change and once a second so
// that held issues expire on time. On a crew secondary and in demo mode it is switched off
// and its lists are set from outside (simulate). Main thread only.
//
// Passwords: a password given to addReceiver is kept for this run and written to the secret
// store. When no store is given or none answers, it lasts only for the run, and on the next
// start the receiver asks for it again; it is never written anywhere else.
class MicMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::MicIssues issues READ issues NOTIFY issuesChanged)
    Q_PROPERTY(viruro::MicReceivers receivers READ receivers NOTIFY receiversChanged)
    Q_PROPERTY(viruro::MicChannelNames channelNames READ channelNames NOTIFY channelNamesChanged)
    Q_PROPERTY(viruro::MicProblems problems READ problems NOTIFY problemsChanged)
    Q_PROPERTY(bool warnsAboutLowBattery READ warnsAboutLowBattery WRITE setWarnsAboutLowBattery NOTIFY
            warnsAboutLowBatteryChanged)

public:
    // The settings key of the receivers list (JSON data).
    static constexpr const char* kReceiversKey = "micReceivers";
    // The secret store's service of the EW-DX passwords; the account is the receiver's
    // identifier text.
    static constexpr const char* kSecretService = "com.veskarn.viruro.ewdx";
    static constexpr const char* kPasswordMissing = "Enter the 3rd Party Access password.";
    // For a receiver that has not answered since it was added or the program started, once
    // its first attempt has failed. It raises no issue: a receiver switched off for the
    // night is no alarm, but a mistyped address must not look watched.
    static constexpr const char* kNoAnswerYet =
        "No answer from this receiver yet. Check its address and that it is switched on.";

    // Loads the receivers from `defaults` (none: nothing is loaded or stored; receivers and
    // certificate pins last for the run). `secrets` may be none. Nothing starts.
    MicMonitor(std::shared_ptr<SettingsFile> defaults, std::shared_ptr<SecretStore> secrets, const Clock& clock,
        MicMonitorOptions options = {}, QObject* parent = nullptr);
    ~MicMonitor() override;

    const MicIssues& issues() const { return issues_; }
    const MicReceivers& receivers() const { return receivers_; }
    const MicChannelNames& channelNames() const { return channelNames_; }
    const MicProblems& problems() const { return problems_; }
    bool warnsAboutLowBattery() const { return warnsAboutLowBattery_; }
    bool isEnabled() const { return isEnabled_; }

    // Also republishes, even when the value is unchanged.
    void setWarnsAboutLowBattery(bool warns);
    // On: a client per receiver and the publishing tick. Off: clients stopped, roster reset,
    // lists emptied. The current state again does nothing.
    void setEnabled(bool enabled);
    // Appends and stores the receiver; an EW-DX receiver's password (an empty one too) goes
    // to the secret store. Starts its client while monitoring is on.
    void addReceiver(const MicReceiver& receiver, const std::optional<QString>& password);
    // Stops its client and forgets the receiver, its password, its problem, its issues (at
    // once, without the hold) and its certificate pin unless another receiver uses its host.
    void removeReceiver(const Uuid& id);
    // Switches monitoring off and shows `issues` (and `channelNames`, when given) instead:
    // the demo's sample issue, or what a crew primary sent.
    void simulate(const MicIssues& issues, const std::optional<MicChannelNames>& channelNames = std::nullopt);

signals:
    void issuesChanged();
    void receiversChanged();
    void channelNamesChanged();
    void problemsChanged();
    void warnsAboutLowBatteryChanged();

private:
    void load();
    void save();
    void publish();
    void startClient(const MicReceiver& receiver);
    void startEWDXClient(const MicReceiver& receiver, const QString& password);
    // Reports and reachability of `client` reach the roster while it is the receiver's client.
    template <class Client> void wire(Client& client, const Uuid& id);
    void stopClient(const Uuid& id);
    bool isCurrent(const QObject* client, const Uuid& id) const;
    void ingest(const MicChannelReport& report);
    void reachabilityChanged(const Uuid& id, bool reachable, const std::string& name);
    void answerChanged(const Uuid& id, bool answered);
    void setProblem(const Uuid& id, const std::optional<std::string>& problem);
    void setIssues(const MicIssues& issues);
    void setChannelNames(const MicChannelNames& names);
    const MicReceiver* receiver(const Uuid& id) const;

    std::shared_ptr<SettingsFile> defaults_;
    std::shared_ptr<SecretStore> secrets_;
    MicMonitorOptions options_;
    const Clock& clock_;
    CertificatePins pins_;

    MicIssues issues_;
    MicReceivers receivers_;
    MicChannelNames channelNames_;
    MicProblems problems_;
    bool warnsAboutLowBattery_ = true;

    MicRoster roster_;
    // Owned; a stopped client is deleted from the event loop, as it may be inside its own call.
    std::map<Uuid, G4ReceiverClient*> g4Clients_;
    std::map<Uuid, EWDXReceiverClient*> ewdxClients_;
    QTimer ticker_;
    bool isEnabled_ = false;
    // Counts the times monitoring was switched on, so a password that arrives from the
    // secret store after monitoring went off (or off and on again) starts nothing.
    std::uint64_t enabledEpoch_ = 0;
    // Passwords given this run, by receiver.
    std::map<Uuid, QString> passwords_;
    // The receivers that have answered this run, by any of their clients.
    std::set<Uuid> answered_;
};

} // namespace viruro
