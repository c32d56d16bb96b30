#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/Clock.h"
#include "common/Uuid.h"
#include "crew/ChatMessage.h"
#include "crew/CrewChat.h"
#include "crew/CrewLinkOptions.h"
#include "crew/CrewLinkStatus.h"
#include "crew/CrewMessage.h"
#include "crew/CrewRole.h"
#include "crew/MirrorState.h"
#include "crew/QuickAlert.h"
#include "measurement/MeasurementInterval.h"
#include "network/DnsSd.h"

namespace viruro {

class CrewClient;
class CrewHub;

using StationNames = std::vector<std::string>;

// Joins the stations of a sound crew on the local network. A primary listens on a TCP port,
// advertises "_viruro._tcp" under its station name and sends every connected secondary each
// measurement interval and snapshot it is given (CrewHub); a secondary browses for
// primaries, connects to the preferred one (or the first found), hands on what arrives and
// watches whether intervals keep coming (CrewClient). Every station takes part in the chat,
// with the primary as the hub that relays between secondaries. Two stations of one name,
// primary and secondary, stay apart and both report the clash.
//
// Main thread only: connections, discovery and timers all report on the main thread.
class CrewLink final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::CrewRole role READ role NOTIFY roleChanged)
    Q_PROPERTY(viruro::CrewLinkStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isReceiving READ isReceiving NOTIFY isReceivingChanged)

public:
    // Nothing starts until configure(). `dnsSd` and `clock` outlive the link.
    CrewLink(DnsSd& dnsSd, const Clock& clock, CrewLinkOptions options = {}, QObject* parent = nullptr);
    ~CrewLink() override;

    // Applies the crew settings. A blank station name (only spaces and tabs) stands for the
    // computer's name; any other is used as it is. A new role or name stops the link and
    // starts it again in that role; a new preferred primary moves a secondary over at once.
    // After a new name, the other stations it knew count among otherStations() for the
    // options' formerStationsLimit, while they find it again.
    void configure(CrewRole role, const std::string& stationName, const std::string& preferredPrimary);
    // Tears the link down; the role stays. Pending retries end too.
    void stop();

    // A primary with at least one secondary in its crew (named or not) sends it to every
    // secondary; otherwise nothing.
    void share(const MirrorState& state);
    void share(const MeasurementInterval& interval);

    // Set once by the owner; run for every interval and snapshot from the primary.
    std::function<void(const MeasurementInterval&)> onInterval;
    std::function<void(const MirrorState&)> onState;

    CrewRole role() const { return role_; }
    const CrewLinkStatus& status() const { return status_; }
    const std::string& stationName() const { return stationName_; }
    // The crew as this station knows it: on a primary its own name, then the named
    // secondaries; on a secondary the primary's roster, or its own name while unlinked.
    const StationNames& stations() const { return stations_; }
    // The primaries that browsing finds, sorted.
    const StationNames& availablePrimaries() const { return availablePrimaries_; }
    // A secondary's last interval from the primary is recent.
    bool isReceiving() const { return isReceiving_; }
    // The primary this secondary is linked to, from its hello and snapshots.
    const std::optional<std::string>& primaryName() const { return primaryName_; }
    // The other station's name while it is this station's own: a secondary that reached a
    // primary of its name, or a primary that a secondary of its name reached. Neither takes
    // the other into the crew.
    const std::optional<std::string>& nameClash() const { return nameClash_; }
    // The names the other stations go by, as far as this station knows, each once: the crew
    // but for this station's own entry, the primaries found, the clashing station's name,
    // and for a while after a new name, the ones known before it.
    const StationNames& otherStations() const { return otherStations_; }
    bool isInCrew() const { return role_ != CrewRole::standalone; }
    bool isConnectedEnoughToSend() const { return status_.isConnectedEnoughToSend(); }

    // The chat: this station's copy, its counters and the panel's visibility flag.
    CrewChat& chat() const { return *chat_; }
    // Trims the text; a station in a crew stores and sends a non-empty one, with its name,
    // the current time, the urgent flag, the alert and the cue label.
    void send(const std::string& text, bool urgent, std::optional<QuickAlert> alert, std::optional<std::string> cue);
    // Notes this station's acknowledgement and tells the crew, every time. The identity is
    // taken by value: noting it changes the chat, and with it whatever the caller read it from.
    void acknowledge(Uuid messageID);
    // Empties this station's chat only.
    void clearMessages() { chat_->clear(); }

    // The name a blank station name stands for: the pretty host name of `machineInfoPath`,
    // else the host name, else "Viruro Live".
    static std::string computerName(const QString& machineInfoPath);
    // Only spaces (of any width) and tabs, or nothing.
    static bool isBlankName(std::string_view name);

    // Where a primary accepts secondaries; 0 when it does not listen.
    quint16 listeningPort() const;
    // Connections a primary holds, named or not.
    std::size_t secondaryConnectionCount() const;
    bool isRestartPending() const;
    bool isReconnectPending() const;

signals:
    void roleChanged();
    void statusChanged();
    void stationNameChanged();
    void stationsChanged();
    void availablePrimariesChanged();
    void isReceivingChanged();
    void primaryNameChanged();
    void nameClashChanged();
    void otherStationsChanged();

private:
    void startSharing();
    void startSearching();
    void updateStations();
    void rememberFormerStations(StationNames names);
    void checkFormerStations();
    void updateOtherStations();
    void deliver(const CrewMessage& message);

    void setRole(CrewRole role);
    void setStatus(CrewLinkStatus status);
    void setStationName(std::string name);
    void setStations(StationNames stations);
    void setAvailablePrimaries(StationNames names);
    void setReceiving(bool receiving);
    void setPrimaryName(std::optional<std::string> name);
    void setNameClash(std::optional<std::string> name);

    DnsSd& dnsSd_;
    const Clock& clock_;
    const CrewLinkOptions options_;
    CrewChat* chat_;

    CrewRole role_ = CrewRole::standalone;
    CrewLinkStatus status_;
    std::string stationName_;
    StationNames stations_;
    StationNames availablePrimaries_;
    bool isReceiving_ = false;
    std::optional<std::string> primaryName_;
    std::optional<std::string> nameClash_;
    std::string preferredPrimary_;
    // The other stations known under the name before the last one, until the time given.
    StationNames formerStations_;
    Date formerStationsUntil_{};
    QTimer formerStationsCheck_;
    StationNames otherStations_;

    // The primary's side while the role is primary, the secondary's while it is secondary.
    std::unique_ptr<CrewHub> hub_;
    std::unique_ptr<CrewClient> client_;
};

} // namespace viruro
