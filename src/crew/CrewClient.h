#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "common/Clock.h"
#include "crew/CrewLinkOptions.h"
#include "crew/CrewLinkStatus.h"
#include "crew/CrewMessage.h"
#include "crew/MirrorState.h"
#include "measurement/MeasurementInterval.h"
#include "network/DnsSd.h"

namespace viruro {

class CrewChat;
class CrewConnection;

using StationNames = std::vector<std::string>;

// A secondary's side of the crew link: it browses for primaries, resolves and connects to the
// preferred one (or the first found), says hello before anything else, keeps the chat the
// primary relays, and once the primary has taken it into its crew hands on the intervals and
// snapshots that arrive and watches whether intervals keep coming. A primary sends no roster
// after its history until it has handled this station's hello; the first one that lists this
// station's name once takes it in. A primary whose hello gives this station's own name is a
// clash: nothing from it is taken, and the connection stays open, so both stations show the
// clash until one of them is renamed. A primary that keeps this station out, as another
// secondary of its name is in its crew, lists the name twice in its roster without having
// listed it once since this station's hello: that is a clash too, until the primary takes it
// in. That it tells by a second history on the connection, which a primary sends only as it
// takes a waiting station in, with what the station missed; the roster cannot tell, as it
// still lists the name twice while other stations of the name wait. A lost primary and a
// failed resolution are tried again after the reconnect delay, a failed browser after the
// restart delay, each on a timer of its own.
//
// Main thread only.
class CrewClient final : public QObject {
    Q_OBJECT

public:
    // `dnsSd`, `clock`, `chat` and `options` outlive the client. Nothing starts until start().
    CrewClient(DnsSd& dnsSd, const Clock& clock, CrewChat& chat, const CrewLinkOptions& options,
        std::string stationName, QObject* parent = nullptr);
    // Drops the connection without its close handling.
    ~CrewClient() override;

    // Browses, connects to `preferredPrimary` once found (any primary while it is empty or not
    // found) and watches the intervals.
    void start(std::string preferredPrimary);
    // Moves over to the new preference at once.
    void setPreferredPrimary(std::string preferredPrimary);
    // Stops browsing, closes the connection and cancels every timer.
    void stop();
    // To the primary, while there is a connection (also while it opens); otherwise nowhere.
    void send(const CrewMessage& message);

    // Run for every interval and snapshot from the primary.
    std::function<void(const MeasurementInterval&)> onInterval;
    std::function<void(const MirrorState&)> onState;

    const CrewLinkStatus& status() const { return status_; }
    // The primaries browsing finds, sorted.
    const StationNames& availablePrimaries() const { return availablePrimaries_; }
    // The primary's roster, or this station's name alone while there is no connection.
    const StationNames& stations() const { return stations_; }
    bool isReceiving() const { return isReceiving_; }
    const std::optional<std::string>& primaryName() const { return primaryName_; }
    // This station's name while another station of the crew has it too: the primary, or
    // another secondary that keeps this one out.
    const std::optional<std::string>& nameClash() const { return nameClash_; }

    // The watchdog's turn: receiving while the last interval is younger than the limit.
    void checkReceiving();

    bool isRestartPending() const { return restartTimer_.isActive(); }
    bool isReconnectPending() const { return reconnectTimer_.isActive(); }

signals:
    void statusChanged();
    void availablePrimariesChanged();
    void stationsChanged();
    void isReceivingChanged();
    void primaryNameChanged();
    void nameClashChanged();

private:
    struct Primary {
        std::unique_ptr<DnsSdResolver> resolver;
        std::optional<DnsSdResolver::Resolution> endpoint;
    };

    void browse();
    void restart();
    void found(const std::vector<DnsSdBrowser::Change>& changes);
    void resolve(const std::string& name);
    void resolutionFailed(const std::string& name);
    void connectIfNeeded();
    void reconnect();
    void handle(const CrewMessage& message);
    void upstreamClosed();
    void forgetPrimary();
    void updateStanding();

    void setStatus(CrewLinkStatus status);
    void setAvailablePrimaries(StationNames names);
    void setStations(StationNames stations);
    void setReceiving(bool receiving);
    void setPrimaryName(std::optional<std::string> name);
    void setNameClash(std::optional<std::string> name);

    DnsSd& dnsSd_;
    const Clock& clock_;
    CrewChat& chat_;
    const CrewLinkOptions& options_;
    const std::string stationName_;
    std::string preferredPrimary_;

    CrewLinkStatus status_ = CrewLinkStatus::searching();
    StationNames availablePrimaries_;
    StationNames stations_;
    bool isReceiving_ = false;
    std::optional<std::string> primaryName_;
    std::optional<std::string> nameClash_;

    std::unique_ptr<DnsSdBrowser> browser_;
    std::map<std::string, Primary, std::less<>> endpoints_;
    std::unique_ptr<CrewConnection> upstream_;
    // The primary `upstream_` goes to.
    std::string target_;
    std::optional<Date> lastIntervalDate_;
    // The primary's name from its hello, when it is not this station's own.
    std::optional<std::string> greetedBy_;
    // The primary's hello gave this station's name.
    bool primaryHasThisName_ = false;
    // Histories from the primary on this connection. After the first, which greets it, a
    // roster follows this station's hello ...
    int histories_ = 0;
    // ... and one of those listed this station's name once, or a second history came: the
    // primary took it into the crew.
    bool takenIn_ = false;
    // The newest roster lists this station's name more than once.
    bool nameStandsTwice_ = false;

    QTimer watchdog_;
    // Starting the browser again after a failure ...
    QTimer restartTimer_;
    // ... and connecting again after a lost primary or a failed resolution wait apart, so
    // neither cancels the other.
    QTimer reconnectTimer_;
};

} // namespace viruro
