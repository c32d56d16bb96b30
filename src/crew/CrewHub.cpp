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

CrewHub::CrewHub(DnsSd& dnsSd, CrewChat& chat, const CrewLinkOptions& options, std::string stationName, QObject* parent)
    : QObject(parent),
      dnsSd_(dnsSd),
      chat_(chat),
      options_(options),
      stationName_(std::move(stationName)),
      stations_{stationName_}
{
    restartTimer_.setTimerType(Qt::PreciseTimer);
    restartTimer_.setSingleShot(true);
    restartTimer_.setInterval(options_.restartDelay);
    connect(&restartTimer_, &QTimer::timeout, this, &CrewHub::restart);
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
    // Each close runs the usual handling, so the others get a shorter roster first.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, secondary] : secondaries_)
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
        if (secondaries_.size() >= maximumConnections) {
            qCWarning(crewLog).noquote() << "Closed a crew connection from" << socket->peerAddress().toString()
                                         << "at once: this station already holds" << maximumConnections;
            socket->abort();
            continue;
        }
        const std::uint64_t id = nextConnectionID_++;
        CrewConnection* connection = secondaries_.emplace(id, Secondary{std::make_unique<CrewConnection>(std::move(socket))})
                                         .first->second.connection.get();
        connection->onReady = [this, connection] {
            connection->send({CrewMessage::Hello{stationName_, CrewRole::primary}});
            connection->send({CrewMessage::History{chat_.newest(options_.historyCount, options_.historyBytes)}});
        };
        connection->onMessage = [this, id](CrewMessage message) { handle(message, id); };
        connection->onClose = [this, id] { closed(id); };
        connection->start();
        // The roster goes out before the hello: the connection sends in order once ready.
        updateStations();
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
    if (hello.station == stationName_) {
        // Two stations of one name would each take the other's messages for their own. The
        // secondary hears the clash from this station's hello; both say so until one of them
        // is renamed, and this connection stays open, unheard, so that it does not come back
        // every few seconds.
        if (!secondary.keptOut)
            qCWarning(crewLog).noquote() << "Kept a secondary out of the crew: it is called" << logged(hello.station)
                                         << "like this station";
        secondary.keptOut = true;
        secondary.connection->station.reset();
        secondary.connection->role.reset();
        updateStations();
        return;
    }
    // A station that comes back replaces its own connection, which may not have died yet.
    std::vector<std::uint64_t> holders;
    for (const auto& [otherID, other] : secondaries_)
        if (otherID != id && other.connection->station == hello.station)
            holders.push_back(otherID);
    for (std::uint64_t holder : holders) {
        qCInfo(crewLog).noquote() << "Closed the older crew connection of" << logged(hello.station)
                                  << "as it connected again";
        if (auto older = secondaries_.find(holder); older != secondaries_.end())
            older->second.connection->close();
    }
    // Closing the older one may have run a close handling that changed the table.
    auto found = secondaries_.find(id);
    if (found == secondaries_.end())
        return;
    found->second.keptOut = false;
    found->second.connection->station = hello.station;
    found->second.connection->role = hello.role;
    updateStations();
}

void CrewHub::closed(std::uint64_t id)
{
    secondaries_.erase(id);
    updateStations();
}

void CrewHub::broadcast(const CrewMessage& message, std::optional<std::uint64_t> except)
{
    // A send may close a connection, and its handling removes it from the table.
    std::vector<std::uint64_t> ids;
    ids.reserve(secondaries_.size());
    for (const auto& [id, secondary] : secondaries_)
        if (id != except && !secondary.keptOut)
            ids.push_back(id);
    for (std::uint64_t id : ids)
        if (auto found = secondaries_.find(id); found != secondaries_.end())
            found->second.connection->send(message);
}

bool CrewHub::hasSecondaries() const
{
    for (const auto& [id, secondary] : secondaries_)
        if (!secondary.keptOut)
            return true;
    return false;
}

void CrewHub::updateStations()
{
    StationNames named;
    std::optional<std::string> clash;
    for (const auto& [id, secondary] : secondaries_) {
        if (secondary.keptOut)
            clash = stationName_;
        else if (secondary.connection->station)
            named.push_back(*secondary.connection->station);
    }
    LocalizedOrder::sort(named);
    StationNames stations{stationName_};
    stations.insert(stations.end(), named.begin(), named.end());
    if (clash != nameClash_) {
        nameClash_ = std::move(clash);
        emit nameClashChanged();
    }
    if (stations != stations_) {
        stations_ = std::move(stations);
        emit stationsChanged();
    }
    broadcast({CrewMessage::Roster{stations_}});
}

} // namespace viruro
