#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "common/Clock.h"
#include "crew/CrewLinkOptions.h"
#include "crew/CrewMessage.h"
#include "network/DnsSd.h"

class QTcpServer;

namespace viruro {

class CrewChat;
class CrewConnection;

using StationNames = std::vector<std::string>;

// A primary's side of the crew link: it listens for secondaries, advertises the crew service
// under the station name, greets every connection with the roster, its hello and the chat's
// history, keeps the crew's roster, sends what it is given to every connection it took in, and
// stores and relays the chat and acknowledgements of the secondaries. A connection hears no
// further roster until its hello has been handled: the next one it hears says whether it was
// taken in.
//
// Nobody is authenticated: any host that reaches the port can join. Within that, the hub takes
// chat and acknowledgements only from a connection that said hello, and only in the name it
// said hello with. One name belongs to one connection at a time: a second hello under a name
// an open connection holds is kept out, heard in nothing and sent nothing but the roster,
// which lists its name too so that both stations see it twice; it takes the name over as soon
// as the older connection closes, the oldest waiting one first. Taking it in sends it the
// chat's history again: that second history is how the station learns it is in, as the
// roster still lists its name more than once while others of the name wait. A secondary that says hello with this station's own name
// stays outside the crew too, and the hub reports the clash while that connection is open. A
// connection that has not said hello within the options' helloLimit is closed, and the hub
// holds at most `maximumConnections` at a time.
//
// Main thread only.
class CrewHub final : public QObject {
    Q_OBJECT

public:
    // Each connection gets the history and everything shared: a bound on what one primary
    // serves to whoever connects.
    static constexpr std::size_t maximumConnections = 32;

    // `dnsSd`, `clock`, `chat` and `options` outlive the hub. Nothing starts until start().
    CrewHub(DnsSd& dnsSd, const Clock& clock, CrewChat& chat, const CrewLinkOptions& options,
        std::string stationName, QObject* parent = nullptr);
    // Drops the connections without their close handling.
    ~CrewHub() override;

    // Listens and advertises; a listener or an advertisement that fails is tried again after
    // the restart delay.
    void start();
    // Stops listening and advertising and closes every connection, each with its usual
    // handling, so the others hear a shorter roster first.
    void stop();

    // To every connection taken in, named or not, except `except`; a roster only to those
    // that said hello, kept out or not.
    void broadcast(const CrewMessage& message, std::optional<std::uint64_t> except = std::nullopt);
    // Whether anybody is there to share with.
    bool hasSecondaries() const;

    // This station's name, then the secondaries that said hello, in the localized order; a
    // secondary kept out as another one holds its name is listed too.
    const StationNames& stations() const { return stations_; }
    // How many secondaries said hello and were taken into the crew.
    int namedCount() const { return namedCount_; }
    // The name a secondary said hello with that is this station's own, while its connection
    // is open.
    const std::optional<std::string>& nameClash() const { return nameClash_; }

    // Where it accepts secondaries; 0 while it does not listen.
    quint16 listeningPort() const;
    // Connections held, named or not, kept out or not.
    std::size_t connectionCount() const { return secondaries_.size(); }
    bool isRestartPending() const { return restartTimer_.isActive(); }

signals:
    void stationsChanged();
    void nameClashChanged();

private:
    struct Secondary {
        std::unique_ptr<CrewConnection> connection;
        // When it was accepted, until it says hello: it is closed once that is too long ago.
        std::optional<Date> silentSince;
        // Said hello with this station's own name: it gets nothing and is heard in nothing.
        bool ownName = false;
        // Said hello under a name an older connection holds: it gets the roster alone and is
        // heard in nothing until that name is free.
        std::optional<CrewMessage::Hello> waiting;

        bool keptOut() const { return ownName || waiting.has_value(); }
    };

    void listen();
    void advertise();
    void restart();
    void accept();
    void handle(const CrewMessage& message, std::uint64_t id);
    void hello(const CrewMessage::Hello& hello, std::uint64_t id);
    void closed(std::uint64_t id);
    void closeSilentConnections();
    bool holds(const std::string& name, std::uint64_t except) const;
    void admitWaiting();
    void updateStations();

    DnsSd& dnsSd_;
    const Clock& clock_;
    CrewChat& chat_;
    const CrewLinkOptions& options_;
    const std::string stationName_;

    std::unique_ptr<QTcpServer> listener_;
    std::unique_ptr<DnsSdPublisher> publisher_;
    bool advertisingFailureLogged_ = false;
    // Every connection accepted, in order.
    std::map<std::uint64_t, Secondary> secondaries_;
    std::uint64_t nextConnectionID_ = 0;
    StationNames stations_;
    int namedCount_ = 0;
    std::optional<std::string> nameClash_;
    // The addresses told once that the hub is full, until one of their connections is taken.
    std::set<QString> refusedAddresses_;
    QTimer restartTimer_;
    // Looks for connections that did not say hello in time, while there are any that have not.
    QTimer helloCheck_;
};

} // namespace viruro
