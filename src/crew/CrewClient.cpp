#include "crew/CrewClient.h"

#include <algorithm>
#include <utility>

#include "crew/CrewChat.h"
#include "crew/CrewConnection.h"
#include "crew/CrewFraming.h"
#include "crew/CrewLog.h"
#include "crew/CrewRole.h"
#include "crew/CrewService.h"
#include "platform/LocalizedOrder.h"
#include "platform/OutsideText.h"

namespace viruro {

CrewClient::CrewClient(DnsSd& dnsSd, const Clock& clock, CrewChat& chat, const CrewLinkOptions& options,
    std::string stationName, QObject* parent)
    : QObject(parent),
      dnsSd_(dnsSd),
      clock_(clock),
      chat_(chat),
      options_(options),
      stationName_(std::move(stationName)),
      stations_{stationName_}
{
    watchdog_.setTimerType(Qt::PreciseTimer);
    watchdog_.setInterval(options_.watchdogInterval);
    connect(&watchdog_, &QTimer::timeout, this, &CrewClient::checkReceiving);
    for (QTimer* timer : {&restartTimer_, &reconnectTimer_}) {
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
    }
    restartTimer_.setInterval(options_.restartDelay);
    reconnectTimer_.setInterval(options_.reconnectDelay);
    connect(&restartTimer_, &QTimer::timeout, this, &CrewClient::restart);
    connect(&reconnectTimer_, &QTimer::timeout, this, &CrewClient::connectIfNeeded);
}

CrewClient::~CrewClient()
{
    // The connection goes without running its close handling.
    upstream_.reset();
}

void CrewClient::start(std::string preferredPrimary)
{
    preferredPrimary_ = std::move(preferredPrimary);
    setStatus(CrewLinkStatus::searching());
    browse();
    watchdog_.start();
}

void CrewClient::setPreferredPrimary(std::string preferredPrimary)
{
    if (preferredPrimary == preferredPrimary_)
        return;
    preferredPrimary_ = std::move(preferredPrimary);
    reconnect();
}

void CrewClient::stop()
{
    browser_.reset();
    endpoints_.clear();
    setAvailablePrimaries({});
    if (upstream_)
        upstream_->close();
    upstream_.reset();
    watchdog_.stop();
    restartTimer_.stop();
    reconnectTimer_.stop();
    forgetPrimary();
}

void CrewClient::send(const CrewMessage& message)
{
    // A primary of this station's name, or one that keeps it out, hears nothing from it.
    if (upstream_ && !nameClash_)
        upstream_->send(message);
}

// Finding the primary.

void CrewClient::browse()
{
    browser_ = dnsSd_.browse(CrewService::type, CrewService::domain);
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
}

void CrewClient::restart()
{
    if (!browser_)
        browse();
}

void CrewClient::found(const std::vector<DnsSdBrowser::Change>& changes)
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

void CrewClient::resolve(const std::string& name)
{
    if (!browser_)
        return;
    Primary& primary = endpoints_[name];
    primary.resolver = browser_->resolve(name);
    if (!primary.resolver)
        return;
    primary.resolver->onResolved = [this, name](const DnsSdResolver::Resolution& resolution) {
        auto found = endpoints_.find(name);
        if (found == endpoints_.end())
            return;
        found->second.endpoint = resolution;
        connectIfNeeded();
    };
    primary.resolver->onFailed = [this, name](const std::string&) {
        // The resolver may be inside its own call.
        QMetaObject::invokeMethod(this, [this, name] { resolutionFailed(name); }, Qt::QueuedConnection);
    };
}

void CrewClient::resolutionFailed(const std::string& name)
{
    auto found = endpoints_.find(name);
    if (found == endpoints_.end() || found->second.endpoint)
        return;
    found->second.resolver.reset();
    // Resolved again on the next attempt to connect, which comes while the primary is listed.
    reconnectTimer_.start();
}

void CrewClient::connectIfNeeded()
{
    if (upstream_)
        return;
    if (availablePrimaries_.empty()) {
        setStatus(CrewLinkStatus::searching());
        return;
    }
    const auto preferred = std::find(availablePrimaries_.begin(), availablePrimaries_.end(), preferredPrimary_);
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
    target_ = target;
    upstream_ = std::make_unique<CrewConnection>(
        QString::fromStdString(endpoint.address.value_or(endpoint.hostName)), endpoint.port);
    CrewConnection* connection = upstream_.get();
    // The hello leads whatever this station sends while the connection opens: the primary
    // hears nothing from a station that has not said who it is.
    connection->send({CrewMessage::Hello{stationName_, CrewRole::secondary}});
    connection->onMessage = [this](const CrewMessage& message) { handle(message); };
    connection->onClose = [this, connection] {
        if (upstream_.get() == connection)
            upstreamClosed();
    };
    connection->start();
}

void CrewClient::upstreamClosed()
{
    upstream_.reset();
    forgetPrimary();
    setStatus(CrewLinkStatus::searching());
    setStations({stationName_});
    reconnectTimer_.start();
}

void CrewClient::reconnect()
{
    if (upstream_) {
        // Forgotten before it closes, so its close handling schedules nothing.
        std::unique_ptr<CrewConnection> old = std::move(upstream_);
        old->close();
        forgetPrimary();
    }
    connectIfNeeded();
    if (!upstream_)
        setStations({stationName_});
}

void CrewClient::forgetPrimary()
{
    greetedBy_.reset();
    primaryHasThisName_ = false;
    histories_ = 0;
    takenIn_ = false;
    nameStandsTwice_ = false;
    setPrimaryName(std::nullopt);
    setNameClash(std::nullopt);
    lastIntervalDate_.reset();
    setReceiving(false);
}

void CrewClient::updateStanding()
{
    if (!upstream_ || primaryHasThisName_)
        return;
    // The primary lists its crew again after each hello it takes: one that took this
    // station's lists its name once. Another station of the name that comes later does not
    // put this one out.
    const bool keptOut = nameStandsTwice_ && !takenIn_;
    setNameClash(keptOut ? std::optional(stationName_) : std::nullopt);
    if (keptOut) {
        lastIntervalDate_.reset();
        setReceiving(false);
        setStatus(CrewLinkStatus::connecting(target_));
    } else if (greetedBy_) {
        setStatus(CrewLinkStatus::connected(*greetedBy_));
    }
}

// What the primary sends.

void CrewClient::handle(const CrewMessage& message)
{
    if (const auto* hello = std::get_if<CrewMessage::Hello>(&message.payload)) {
        if (hello->station == stationName_) {
            if (!primaryHasThisName_)
                qCWarning(crewLog).noquote()
                    << "Stayed out of the crew of"
                    << OutsideText::withoutBidiControls(QString::fromStdString(hello->station))
                    << "as this station has the same name";
            // Whatever came before the hello goes too.
            forgetPrimary();
            primaryHasThisName_ = true;
            setNameClash(hello->station);
            setStations({stationName_});
            setStatus(CrewLinkStatus::connecting(target_));
            return;
        }
        primaryHasThisName_ = false;
        greetedBy_ = hello->station;
        setPrimaryName(hello->station);
        updateStanding();
        return;
    }
    if (primaryHasThisName_)
        return;
    std::visit(
        [this](const auto& payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, CrewMessage::Interval>) {
                // A primary shares with every connection, also with one it has not taken in
                // yet or keeps out: what this station shows must come from a crew it is in.
                if (!takenIn_)
                    return;
                std::optional<MeasurementInterval> interval = CrewFraming::decodeInterval(payload.frame);
                if (!interval)
                    return;
                lastIntervalDate_ = clock_.now();
                setReceiving(true);
                if (onInterval)
                    onInterval(*interval);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::State>) {
                if (!takenIn_)
                    return;
                setPrimaryName(payload.state.station);
                if (onState)
                    onState(payload.state);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::Chat>) {
                chat_.receive(payload.message, true);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::Acknowledge>) {
                chat_.applyAcknowledgement(payload.messageID, payload.station);
            } else if constexpr (std::is_same_v<Payload, CrewMessage::History>) {
                for (const ChatMessage& entry : payload.messages)
                    chat_.receiveHistory(entry);
                // The first greets the connection; another one comes only as the primary
                // takes this station in after it waited for its name, while other stations
                // of the name may still wait and the roster lists it more than once.
                histories_ = std::min(histories_ + 1, 2);
                if (histories_ == 2 && !takenIn_) {
                    takenIn_ = true;
                    updateStanding();
                }
            } else if constexpr (std::is_same_v<Payload, CrewMessage::Roster>) {
                const auto times = std::count(payload.stations.begin(), payload.stations.end(), stationName_);
                nameStandsTwice_ = times > 1;
                // The roster that comes with the connection, before the hello and the history,
                // may list another station of this name. After the history, the primary sends
                // none until it has handled this station's hello.
                if (times == 1 && histories_ > 0)
                    takenIn_ = true;
                setStations(payload.stations);
                updateStanding();
            }
        },
        message.payload);
}

void CrewClient::checkReceiving()
{
    setReceiving(lastIntervalDate_ && clock_.now() - *lastIntervalDate_ < options_.receiveLimit);
}

// Observable state.

namespace {

template <class T, class Signal> void assign(CrewClient* client, T& field, T value, Signal changed)
{
    if (field == value)
        return;
    field = std::move(value);
    emit(client->*changed)();
}

} // namespace

void CrewClient::setStatus(CrewLinkStatus status)
{
    assign(this, status_, std::move(status), &CrewClient::statusChanged);
}

void CrewClient::setAvailablePrimaries(StationNames names)
{
    assign(this, availablePrimaries_, std::move(names), &CrewClient::availablePrimariesChanged);
}

void CrewClient::setStations(StationNames stations)
{
    assign(this, stations_, std::move(stations), &CrewClient::stationsChanged);
}

void CrewClient::setReceiving(bool receiving)
{
    assign(this, isReceiving_, receiving, &CrewClient::isReceivingChanged);
}

void CrewClient::setPrimaryName(std::optional<std::string> name)
{
    assign(this, primaryName_, std::move(name), &CrewClient::primaryNameChanged);
}

void CrewClient::setNameClash(std::optional<std::string> name)
{
    assign(this, nameClash_, std::move(name), &CrewClient::nameClashChanged);
}

} // namespace viruro
