#include "crew/CrewHub.h"

#include <utility>

#include <QTcpServer>
#include <QTcpSocket>

#include "crew/CrewChat.h"
#include "crew/CrewConnection.h"
#include "crew/CrewLog.h"
#include "crew/CrewRole.h"
#include "crew/CrewService.h"
#include "platform/LocalizedOrder.h"
#include "platform/OutsideText.h"

namespace viruro {

namespace {

// A name from another station, for a log line.
QString logged(const std::string& name)
{
    return OutsideText::withoutBidiControls(QString::fromStdString(name));
}

} // namespace

CrewHub::CrewHub(DnsSd& dnsSd, const Clock& clock, CrewChat& chat, const CrewLinkOptions& options,
    std::string stationName, QObject* parent)
    : QObject(parent),
      dnsSd_(dnsSd),
      clock_(clock),
      chat_(chat),
      options_(options),
      stationName_(std::move(stationName)),
      stations_{stationName_}
{
    restartTimer_.setTimerType(Qt::PreciseTimer);
    restartTimer_.setSingleShot(true);
    restartTimer_.setInterval(options_.restartDelay);
    connect(&restartTimer_, &QTimer::timeout, this, &CrewHub::restart);
    helloCheck_.setInterval(options_.watchdogInterval);
    connect(&helloCheck_, &QTimer::timeout, this, &CrewHub::closeSilentConnections);
}

CrewHub::~CrewHub()
{
    // Connections go without running their close handling.
    secondaries_.clear();
}

void CrewHub::start()
{
    listen();
}

void CrewHub::stop()
{
    listener_.reset();
    publisher_.reset();
    restartTimer_.stop();
    helloCheck_.stop();
    // Each close runs the usual handling, so the others get a shorter roster first. Those kept
    // out go first, so that none takes a name over on the way.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, secondary] : secondaries_)
        if (secondary.keptOut())
            ids.push_back(id);
    for (const auto& [id, secondary] : secondaries_)
        if (!secondary.keptOut())
            ids.push_back(id);
    for (std::uint64_t id : ids)
        if (auto found = secondaries_.find(id); found != secondaries_.end())
            found->second.connection->close();
    secondaries_.clear();
}

void CrewHub::restart()
{
    if (!listener_)
        listen();
    else if (!publisher_)
        advertise();
}

void CrewHub::listen()
{
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(options_.listenAddress, options_.listenPort)) {
        qCCritical(crewLog).noquote() << "Couldn't start sharing:" << listener->errorString();
        restartTimer_.start();
        return;
    }
    connect(listener.get(), &QTcpServer::newConnection, this, &CrewHub::accept);
    connect(listener.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        qCCritical(crewLog).noquote() << "Crew listener failed:" << (listener_ ? listener_->errorString() : QString());
        // The signal's sender goes later; the connections it accepted stay.
        listener_.release()->deleteLater();
        publisher_.reset();
        restartTimer_.start();
    });
    listener_ = std::move(listener);
    advertise();
}

void CrewHub::advertise()
{
    publisher_ = dnsSd_.publish(CrewService::advertisedName(stationName_), CrewService::type, listeningPort(), {});
    publisher_->onRegistered = [this](const std::string&) { advertisingFailureLogged_ = false; };
    publisher_->onFailed = [this](const std::string& error) {
        // Secondaries that are connected stay; advertising is tried again.
        if (!std::exchange(advertisingFailureLogged_, true))
            qCWarning(crewLog).noquote() << "Couldn't advertise the crew service:" << QString::fromStdString(error);
        // The publisher may be inside its own call.
        DnsSdPublisher* failed = publisher_.get();
        QMetaObject::invokeMethod(
            this,
            [this, failed] {
                if (publisher_.get() == failed)
                    publisher_.reset();
            },
            Qt::QueuedConnection);
        restartTimer_.start();
    };
}

quint16 CrewHub::listeningPort() const
{
    return listener_ ? listener_->serverPort() : 0;
}

void CrewHub::accept()
{
    while (listener_ && listener_->hasPendingConnections()) {
        std::unique_ptr<QTcpSocket> socket(listener_->nextPendingConnection());
        const QString address = socket->peerAddress().toString();
        if (secondaries_.size() >= maximumConnections) {
            // Once per address: a station that tries again every few seconds would fill the log.
            if (refusedAddresses_.insert(address).second)
                qCWarning(crewLog).noquote() << "Closed a crew connection from" << address
                                             << "at once: this station already holds" << maximumConnections;
            socket->abort();
            continue;
        }
        refusedAddresses_.erase(address);
        const std::uint64_t id = nextConnectionID_++;
        CrewConnection* connection
            = secondaries_.emplace(id, Secondary{std::make_unique<CrewConnection>(std::move(socket)), clock_.now(), false, std::nullopt})
                  .first->second.connection.get();
        if (!helloCheck_.isActive())
            helloCheck_.start();
        connection->onReady = [this, connection] {
            connection->send({CrewMessage::Hello{stationName_, CrewRole::primary}});
            connection->send({CrewMessage::History{chat_.newest(options_.historyCount, options_.historyBytes)}});
        };
        connection->onMessage = [this, id](const CrewMessage& message) { handle(message, id); };
        connection->onClose = [this, id] { closed(id); };
        connection->start();
        updateStations();
        // The roster goes out before the hello: the connection sends in order once ready. It
        // is the last one the connection hears before its own hello has been handled.
        if (auto found = secondaries_.find(id); found != secondaries_.end())
            found->second.connection->send({CrewMessage::Roster{stations_}});
    }
}

void CrewHub::handle(const CrewMessage& message, std::uint64_t id)
{
    auto found = secondaries_.find(id);
    if (found == secondaries_.end())
        return;
    const CrewConnection& connection = *found->second.connection;
    if (const auto* greeting = std::get_if<CrewMessage::Hello>(&message.payload)) {
        hello(*greeting, id);
    } else if (const auto* chat = std::get_if<CrewMessage::Chat>(&message.payload)) {
        // Only in the name the connection said hello with.
        if (connection.station != chat->message.sender)
            return;
        chat_.receive(chat->message, true);
        broadcast(message, id);
    } else if (const auto* acknowledgement = std::get_if<CrewMessage::Acknowledge>(&message.payload)) {
        if (connection.station != acknowledgement->station)
            return;
        chat_.applyAcknowledgement(acknowledgement->messageID, acknowledgement->station);
        broadcast(message, id);
    }
}

void CrewHub::hello(const CrewMessage::Hello& hello, std::uint64_t id)
{
    Secondary& secondary = secondaries_.at(id);
    secondary.silentSince.reset();
    const bool wasOwnName = secondary.ownName;
    const bool wasWaiting = secondary.waiting && secondary.waiting->station == hello.station;
    secondary.connection->station.reset();
    secondary.connection->role.reset();
    secondary.waiting.reset();
    secondary.ownName = false;
    if (hello.station == stationName_) {
        // Two stations of one name would each take the other's messages for their own. The
        // secondary hears the clash from this station's hello; both say so until one of them
        // is renamed, and this connection stays open, unheard, so that it does not come back
        // every few seconds.
        if (!wasOwnName)
            qCWarning(crewLog).noquote() << "Kept a secondary out of the crew: it is called" << logged(hello.station)
                                         << "like this station";
        secondary.ownName = true;
    } else if (holds(hello.station, id)) {
        // Another station of that name, or this one come back while its older connection has
        // not closed yet: neither may take the other's place, and the roster shows the name
        // twice, so both stations say so. A program that ends closes its connection at once,
        // and one whose computer vanished is closed by the connection's own timeouts.
        if (!wasWaiting)
            qCWarning(crewLog).noquote() << "Kept a secondary out of the crew: another one is called"
                                         << logged(hello.station);
        secondary.waiting = hello;
    } else {
        secondary.connection->station = hello.station;
        secondary.connection->role = hello.role;
    }
    // The name this connection held before may be free now.
    admitWaiting();
    updateStations();
}

bool CrewHub::holds(const std::string& name, std::uint64_t except) const
{
    for (const auto& [id, secondary] : secondaries_)
        if (id != except && secondary.connection->station == name)
            return true;
    return false;
}

void CrewHub::admitWaiting()
{
    for (auto& [id, secondary] : secondaries_) {
        if (!secondary.waiting || holds(secondary.waiting->station, id))
            continue;
        qCInfo(crewLog).noquote() << "Took the waiting crew connection of" << logged(secondary.waiting->station)
                                  << "into the crew: its name is free now";
        secondary.connection->station = secondary.waiting->station;
        secondary.connection->role = secondary.waiting->role;
        secondary.waiting.reset();
        // What it missed while it waited; a second history also tells the station it is in.
        secondary.connection->send({CrewMessage::History{chat_.newest(options_.historyCount, options_.historyBytes)}});
    }
}

void CrewHub::closeSilentConnections()
{
    const Date now = clock_.now();
    std::vector<std::uint64_t> overdue;
    bool waiting = false;
    for (const auto& [id, secondary] : secondaries_) {
        if (!secondary.silentSince)
            continue;
        if (now - *secondary.silentSince >= options_.helloLimit)
            overdue.push_back(id);
        else
            waiting = true;
    }
    if (!waiting)
        helloCheck_.stop();
    for (std::uint64_t id : overdue) {
        auto found = secondaries_.find(id);
        if (found == secondaries_.end())
            continue;
        qCInfo(crewLog).noquote() << "Closed a crew connection that did not say hello within"
                                  << options_.helloLimit.count() << "s";
        // Its close handling removes it from the table.
        found->second.connection->close();
    }
}

void CrewHub::closed(std::uint64_t id)
{
    secondaries_.erase(id);
    admitWaiting();
    updateStations();
}

void CrewHub::broadcast(const CrewMessage& message, std::optional<std::uint64_t> except)
{
    // Stations kept out hear the roster alone, which tells them why. A station that has not
    // said hello hears no roster: the first one after its history answers its hello, so a
    // roster sent meanwhile for another station would let it believe it was taken in.
    const bool roster = std::holds_alternative<CrewMessage::Roster>(message.payload);
    // A send may close a connection, and its handling removes it from the table.
    std::vector<std::uint64_t> ids;
    ids.reserve(secondaries_.size());
    for (const auto& [id, secondary] : secondaries_)
        if (id != except && (roster ? !secondary.silentSince : !secondary.keptOut()))
            ids.push_back(id);
    for (std::uint64_t id : ids)
        if (auto found = secondaries_.find(id); found != secondaries_.end())
            found->second.connection->send(message);
}

bool CrewHub::hasSecondaries() const
{
    for (const auto& [id, secondary] : secondaries_)
        if (!secondary.keptOut())
            return true;
    return false;
}

void CrewHub::updateStations()
{
    StationNames named;
    int taken = 0;
    std::optional<std::string> clash;
    for (const auto& [id, secondary] : secondaries_) {
        if (secondary.ownName) {
            clash = stationName_;
        } else if (secondary.waiting) {
            named.push_back(secondary.waiting->station);
        } else if (secondary.connection->station) {
            named.push_back(*secondary.connection->station);
            ++taken;
        }
    }
    LocalizedOrder::sort(named);
    StationNames stations{stationName_};
    stations.insert(stations.end(), named.begin(), named.end());
    if (clash != nameClash_) {
        nameClash_ = std::move(clash);
        emit nameClashChanged();
    }
    if (stations != stations_ || taken != namedCount_) {
        stations_ = std::move(stations);
        namedCount_ = taken;
        emit stationsChanged();
    }
    broadcast({CrewMessage::Roster{stations_}});
}

} // namespace viruro
