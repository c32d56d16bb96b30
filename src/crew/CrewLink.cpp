#include "crew/CrewLink.h"

#include <algorithm>
#include <utility>

#include <QFile>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include "crew/CrewConnection.h"
#include "crew/CrewFraming.h"
#include "crew/CrewLog.h"
#include "platform/LocalizedOrder.h"

namespace viruro {

namespace {

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

// Trims white space and line breaks from both ends.
std::string trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

CrewLink::CrewLink(DnsSd& dnsSd, const Clock& clock, CrewLinkOptions options, QObject* parent)
    : QObject(parent),
      dnsSd_(dnsSd),
      clock_(clock),
      options_(std::move(options)),
      chat_(new CrewChat(this))
{
    watchdog_.setTimerType(Qt::PreciseTimer);
    watchdog_.setInterval(options_.watchdogInterval);
    connect(&watchdog_, &QTimer::timeout, this, &CrewLink::checkReceiving);
    for (QTimer* timer : {&restartTimer_, &reconnectTimer_}) {
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
    }
    restartTimer_.setInterval(options_.restartDelay);
    reconnectTimer_.setInterval(options_.reconnectDelay);
    connect(&restartTimer_, &QTimer::timeout, this, &CrewLink::restart);
    connect(&reconnectTimer_, &QTimer::timeout, this, &CrewLink::connectIfNeeded);
}

CrewLink::~CrewLink()
{
    // Connections go without running their close handling.
    upstream_.reset();
    secondaries_.clear();
}

// Names.

bool CrewLink::isBlankName(std::string_view name)
{
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; });
}

std::string CrewLink::computerName(const QString& machineInfoPath)
{
    QFile file(machineInfoPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Shell-style assignments; the value may be quoted.
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("PRETTY_HOSTNAME=")))
                continue;
            QString value = line.mid(16);
            if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            value.replace(QLatin1String("\\\""), QLatin1String("\""));
            value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            if (!isBlankName(value.toStdString()))
                return value.toStdString();
        }
    }
    const QString host = QSysInfo::machineHostName();
    if (!host.trimmed().isEmpty())
        return host.toStdString();
    return "Viruro Live";
}

std::string CrewLink::advertisedName(const std::string& stationName)
{
    if (stationName.size() <= maximumServiceNameBytes)
        return stationName;
    std::size_t end = maximumServiceNameBytes;
    // Back to the first byte of a character.
    while (end > 0 && (static_cast<unsigned char>(stationName[end]) & 0xC0) == 0x80)
        --end;
    return stationName.substr(0, end);
}

// Configuration.

void CrewLink::configure(CrewRole role, const std::string& stationName, const std::string& preferredPrimary)
{
    std::string name = isBlankName(stationName) ? computerName(options_.machineInfoPath) : stationName;
    const bool changed = role != role_ || name != stationName_;
    const bool preferredChanged = preferredPrimary != preferredPrimary_;
    preferredPrimary_ = preferredPrimary;

    if (changed) {
        stop();
        setRole(role);
        setStationName(std::move(name));
        switch (role) {
        case CrewRole::standalone:
            setStatus(CrewLinkStatus::off());
            break;
        case CrewRole::primary:
            startSharing();
            break;
        case CrewRole::secondary:
            startSearching();
            break;
        }
        updateStations();
    } else if (preferredChanged && role_ == CrewRole::secondary) {
        reconnect();
    }
}

void CrewLink::stop()
{
    listener_.reset();
    publisher_.reset();

    // Each close runs the usual handling, so the others get a shorter roster first.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, connection] : secondaries_)
        ids.push_back(id);
    for (std::uint64_t id : ids)
        if (auto found = secondaries_.find(id); found != secondaries_.end())
            found->second->close();
    secondaries_.clear();

    browser_.reset();
    endpoints_.clear();
    setAvailablePrimaries({});

    if (upstream_)
        upstream_->close();
    upstream_.reset();

    watchdog_.stop();
    restartTimer_.stop();
    reconnectTimer_.stop();

    setReceiving(false);
    setPrimaryName(std::nullopt);
    setStatus(CrewLinkStatus::off());
}

void CrewLink::restart()
{
    if (role_ == CrewRole::primary) {
        if (!listener_)
            startSharing();
        else if (!publisher_)
            advertise();
    } else if (role_ == CrewRole::secondary && !browser_) {
        startSearching();
    }
}

// Primary.

void CrewLink::startSharing()
{
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(options_.listenAddress, options_.listenPort)) {
        qCCritical(crewLog).noquote() << "Couldn't start sharing:" << listener->errorString();
        restartTimer_.start();
        return;
    }
    connect(listener.get(), &QTcpServer::newConnection, this, &CrewLink::accept);
    connect(listener.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        qCCritical(crewLog).noquote() << "Crew listener failed:" << (listener_ ? listener_->errorString() : QString());
        // The signal's sender goes later; the connections it accepted stay.
        listener_.release()->deleteLater();
        publisher_.reset();
        restartTimer_.start();
    });
    listener_ = std::move(listener);
    setStatus(CrewLinkStatus::sharing(0));
    advertise();
}

void CrewLink::advertise()
{
    publisher_ = dnsSd_.publish(advertisedName(stationName_), serviceType, listeningPort(), {});
    publisher_->onRegistered = [this](const std::string&) { advertisingFailureLogged_ = false; };
    publisher_->onFailed = [this](const std::string& error) {
        // Secondaries that are connected stay; advertising is tried again.
        if (!std::exchange(advertisingFailureLogged_, true))
            qCWarning(crewLog).noquote() << "Couldn't advertise the crew service:" << qtext(error);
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

quint16 CrewLink::listeningPort() const
{
    return listener_ ? listener_->serverPort() : 0;
}

void CrewLink::accept()
{
    while (listener_ && listener_->hasPendingConnections()) {
        std::unique_ptr<QTcpSocket> socket(listener_->nextPendingConnection());
        const std::uint64_t id = nextConnectionID_++;
        CrewConnection* connection
            = secondaries_.emplace(id, std::make_unique<CrewConnection>(std::move(socket))).first->second.get();
        connection->onReady = [this, connection] {
            connection->send({CrewMessage::Hello{stationName_, CrewRole::primary}});
            connection->send({CrewMessage::History{chat_->newest(options_.historyCount, options_.historyBytes)}});
        };
        connection->onMessage = [this, id](CrewMessage message) { handleFromSecondary(message, id); };
        connection->onClose = [this, id] {
            secondaries_.erase(id);
            updateStations();
        };
        connection->start();
        // The roster goes out before the hello: the connection sends in order once ready.
        updateStations();
    }
}

void CrewLink::handleFromSecondary(const CrewMessage& message, std::uint64_t id)
{
    auto found = secondaries_.find(id);
    if (found == secondaries_.end())
        return;
    CrewConnection& connection = *found->second;
    if (const auto* hello = std::get_if<CrewMessage::Hello>(&message.payload)) {
        // A station that comes back replaces its own connection, which may not have died yet.
        std::vector<std::uint64_t> holders;
        for (const auto& [otherID, other] : secondaries_)
            if (otherID != id && other->station == hello->station)
                holders.push_back(otherID);
        for (std::uint64_t holder : holders) {
            qCInfo(crewLog).noquote() << "Closed the older crew connection of" << qtext(hello->station)
                                      << "as it connected again";
            if (auto older = secondaries_.find(holder); older != secondaries_.end())
                older->second->close();
        }
        connection.station = hello->station;
        connection.role = hello->role;
        updateStations();
    } else if (const auto* chat = std::get_if<CrewMessage::Chat>(&message.payload)) {
        // Only in the name the connection said hello with.
        if (connection.station != chat->message.sender)
            return;
        chat_->receive(chat->message, true);
        broadcast(message, id);
    } else if (const auto* acknowledgement = std::get_if<CrewMessage::Acknowledge>(&message.payload)) {
        if (connection.station != acknowledgement->station)
            return;
        chat_->applyAcknowledgement(acknowledgement->messageID, acknowledgement->station);
        broadcast(message, id);
    }
}

void CrewLink::broadcast(const CrewMessage& message, std::optional<std::uint64_t> except)
{
    // A send may close a connection, and its handling removes it from the table.
    std::vector<std::uint64_t> ids;
    ids.reserve(secondaries_.size());
    for (const auto& [id, connection] : secondaries_)
        if (id != except)
            ids.push_back(id);
    for (std::uint64_t id : ids)
        if (auto found = secondaries_.find(id); found != secondaries_.end())
            found->second->send(message);
}

void CrewLink::updateStations()
{
    switch (role_) {
    case CrewRole::standalone:
        setStations({});
        return;
    case CrewRole::primary: {
        StationNames named;
        for (const auto& [id, connection] : secondaries_)
            if (connection->station)
                named.push_back(*connection->station);
        LocalizedOrder::sort(named);
        StationNames stations{stationName_};
        stations.insert(stations.end(), named.begin(), named.end());
        setStations(std::move(stations));
        setStatus(CrewLinkStatus::sharing(static_cast<int>(named.size())));
        broadcast({CrewMessage::Roster{stations_}});
        return;
    }
    case CrewRole::secondary:
        if (!upstream_)
            setStations({stationName_});
        return;
    }
}

void CrewLink::share(const MirrorState& state)
{
    if (role_ == CrewRole::primary && !secondaries_.empty())
        broadcast({CrewMessage::State{state}});
}

void CrewLink::share(const MeasurementInterval& interval)
{
    if (role_ == CrewRole::primary && !secondaries_.empty())
        broadcast({CrewMessage::Interval{CrewFraming::encode(interval)}});
}

// Secondary.

void CrewLink::startSearching()
{
    setStatus(CrewLinkStatus::searching());
    browser_ = dnsSd_.browse(serviceType, domain);
    browser_->onChanges = [this](const std::vector<DnsSdBrowser::Change>& changes) { found(changes); };
    browser_->onFailed = [this](const std::string&) {
        // The browser may be inside its own call.
        DnsSdBrowser* failed = browser_.get();
        QMetaObject::invokeMethod(
            this,
            [this, failed] {
                if (browser_.get() == failed)
                    browser_.reset();
            },
            Qt::QueuedConnection);
        restartTimer_.start();
    };
    watchdog_.start();
}

void CrewLink::found(const std::vector<DnsSdBrowser::Change>& changes)
{
    for (const DnsSdBrowser::Change& change : changes) {
        if (change.kind == DnsSdBrowser::Change::Kind::added)
            endpoints_.try_emplace(change.name);
        else
            endpoints_.erase(change.name);
    }
    StationNames names;
    for (const auto& [name, primary] : endpoints_)
        names.push_back(name);
    LocalizedOrder::sort(names);
    setAvailablePrimaries(std::move(names));
    for (auto& [name, primary] : endpoints_)
        if (!primary.resolver && !primary.endpoint)
            resolve(name);
    connectIfNeeded();
}

void CrewLink::resolve(const std::string& name)
{
    if (!browser_)
        return;
    Primary& primary = endpoints_[name];
    primary.resolver = browser_->resolve(name);
    primary.resolver->onResolved = [this, name](const DnsSdResolver::Resolution& resolution) {
        auto found = endpoints_.find(name);
        if (found == endpoints_.end())
            return;
        found->second.endpoint = resolution;
        connectIfNeeded();
    };
    primary.resolver->onFailed = [this, name](const std::string&) {
        // Resolved again at the next attempt to connect.
        QMetaObject::invokeMethod(
            this,
            [this, name] {
                if (auto found = endpoints_.find(name); found != endpoints_.end() && !found->second.endpoint)
                    found->second.resolver.reset();
            },
            Qt::QueuedConnection);
    };
}

void CrewLink::connectIfNeeded()
{
    if (role_ != CrewRole::secondary || upstream_)
        return;
    const auto preferred = std::find(availablePrimaries_.begin(), availablePrimaries_.end(), preferredPrimary_);
    if (availablePrimaries_.empty()) {
        setStatus(CrewLinkStatus::searching());
        return;
    }
    const std::string target = preferred != availablePrimaries_.end() ? *preferred : availablePrimaries_.front();
    auto found = endpoints_.find(target);
    if (found == endpoints_.end() || !found->second.endpoint || found->second.endpoint->port == 0) {
        if (found != endpoints_.end() && !found->second.resolver)
            resolve(target);
        setStatus(CrewLinkStatus::searching());
        return;
    }
    const DnsSdResolver::Resolution& endpoint = *found->second.endpoint;
    setStatus(CrewLinkStatus::connecting(target));
    upstream_ = std::make_unique<CrewConnection>(
        qtext(endpoint.address.value_or(endpoint.hostName)), endpoint.port);
    CrewConnection* connection = upstream_.get();
    connection->onReady = [this, connection] {
        connection->send({CrewMessage::Hello{stationName_, CrewRole::secondary}});
    };
    connection->onMessage = [this](CrewMessage message) { handleFromPrimary(message); };
    connection->onClose = [this, connection] {
        if (upstream_.get() == connection)
            upstreamClosed();
    };
    connection->start();
}

void CrewLink::upstreamClosed()
{
    upstream_.reset();
    setPrimaryName(std::nullopt);
    lastIntervalDate_.reset();
    setReceiving(false);
    setStatus(CrewLinkStatus::searching());
    updateStations();
    reconnectTimer_.start();
}

void CrewLink::reconnect()
{
    if (upstream_) {
        // Forgotten before it closes, so its close handling schedules nothing.
        std::unique_ptr<CrewConnection> old = std::move(upstream_);
        old->close();
        setPrimaryName(std::nullopt);
        lastIntervalDate_.reset();
        setReceiving(false);
    }
    connectIfNeeded();
    updateStations();
}

void CrewLink::handleFromPrimary(const CrewMessage& message)
{
    std::visit(
        [this](const auto& payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, CrewMessage::Hello>) {
                setPrimaryName(payload.station);
                setStatus(CrewLinkStatus::connected(payload.station));
            } else if constexpr (std::is_same_v<Payload, CrewMessage::Interval>) {
                std::optional<MeasurementInterval> interval = CrewFraming::decodeInterval(payload.frame);
                if (!interval)
                    return;
                lastIntervalDate_ = clock_.now();
                setReceiving(true);
                if (onInterval)
                    onInterval(*interval);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::State>) {
                setPrimaryName(payload.state.station);
                if (onState)
                    onState(payload.state);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::Chat>) {
                chat_->receive(payload.message, true);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::Acknowledge>) {
                chat_->applyAcknowledgement(payload.messageID, payload.station);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::History>) {
                for (const ChatMessage& entry : payload.messages)
                    chat_->receive(entry, false);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::Roster>) {
                setStations(payload.stations);
            }
        },
        message.payload);
}

void CrewLink::checkReceiving()
{
    setReceiving(lastIntervalDate_ && clock_.now() - *lastIntervalDate_ < options_.receiveLimit);
}

// Chat.

void CrewLink::send(const std::string& text, bool urgent, std::optional<QuickAlert> alert, std::optional<std::string> cue)
{
    std::string body = trimmed(text);
    if (!isInCrew() || body.empty())
        return;
    ChatMessage message = ChatMessage::make(stationName_, std::move(body), clock_.now(), urgent, alert, std::move(cue));
    chat_->receive(message, false);
    deliver({CrewMessage::Chat{std::move(message)}});
}

void CrewLink::acknowledge(const Uuid& messageID)
{
    chat_->applyAcknowledgement(messageID, stationName_);
    deliver({CrewMessage::Acknowledge{messageID, stationName_}});
}

void CrewLink::deliver(const CrewMessage& message)
{
    switch (role_) {
    case CrewRole::standalone:
        return;
    case CrewRole::primary:
        broadcast(message);
        return;
    case CrewRole::secondary:
        if (upstream_)
            upstream_->send(message);
        return;
    }
}

// Observable state.

namespace {

template <class T, class Signal> void assign(CrewLink* link, T& field, T value, Signal changed)
{
    if (field == value)
        return;
    field = std::move(value);
    emit(link->*changed)();
}

} // namespace

void CrewLink::setRole(CrewRole role)
{
    assign(this, role_, role, &CrewLink::roleChanged);
}

void CrewLink::setStatus(CrewLinkStatus status)
{
    assign(this, status_, std::move(status), &CrewLink::statusChanged);
}

void CrewLink::setStationName(std::string name)
{
    chat_->setStationName(name);
    assign(this, stationName_, std::move(name), &CrewLink::stationNameChanged);
}

void CrewLink::setStations(StationNames stations)
{
    assign(this, stations_, std::move(stations), &CrewLink::stationsChanged);
}

void CrewLink::setAvailablePrimaries(StationNames names)
{
    assign(this, availablePrimaries_, std::move(names), &CrewLink::availablePrimariesChanged);
}

void CrewLink::setReceiving(bool receiving)
{
    assign(this, isReceiving_, receiving, &CrewLink::isReceivingChanged);
}

void CrewLink::setPrimaryName(std::optional<std::string> name)
{
    assign(this, primaryName_, std::move(name), &CrewLink::primaryNameChanged);
}

} // namespace viruro
