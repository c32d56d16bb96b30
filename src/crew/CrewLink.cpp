/*
 * Runs the crew link by owning either a CrewHub (primary) or a CrewClient (secondary), which
 * configure() creates for the chosen role and stop() tears down. The link mirrors the owned side's
 * signals into its own fields through assign(), which emits a change signal only when a value
 * really differs. otherStations() is derived from the roster, the browsed primaries, the name
 * clash and, for a while after a rename, the former stations. A timer drops those former stations
 * later. Chat and acknowledgements are applied to the local chat first, then go out through the
 * hub or the client.
 */
#include "crew/CrewLink.h"

#include <algorithm>
#include <utility>

#include <QFile>
#include <QSysInfo>

#include "crew/CrewClient.h"
#include "crew/CrewFraming.h"
#include "crew/CrewHub.h"

namespace viruro {

namespace {

// Trims white space and line breaks from both ends.
std::string trimmed(const std::string& text)
{
    // Goes through QString, so white space is trimmed as QString::trimmed defines it; the text is
    // decoded and re-encoded as UTF-8.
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
    formerStationsCheck_.setInterval(options_.watchdogInterval);
    connect(&formerStationsCheck_, &QTimer::timeout, this, &CrewLink::checkFormerStations);
    // Recomputes otherStations whenever one of its inputs changes; former stations call
    // updateOtherStations directly instead.
    for (auto changed : {&CrewLink::stationsChanged, &CrewLink::availablePrimariesChanged,
             &CrewLink::stationNameChanged, &CrewLink::nameClashChanged})
        connect(this, changed, this, &CrewLink::updateOtherStations);
}

// Connections go without running their close handling.
CrewLink::~CrewLink() = default;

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
    // A missing or unreadable file falls through to the host name.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Shell-style assignments; the value may be quoted.
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("PRETTY_HOSTNAME=")))
                continue;
            // Drops the 16 characters of "PRETTY_HOSTNAME=".
            QString value = line.mid(16);
            // Strips quotes only when both ends carry the same one: "Desk A" in double quotes
            // becomes Desk A, but 'Desk A" is kept whole.
            if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            value.replace(QLatin1String("\\\""), QLatin1String("\""));
            value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            // A blank value keeps the search going through later lines, then falls back to the
            // host name.
            if (!isBlankName(value.toStdString()))
                return value.toStdString();
        }
    }
    const QString host = QSysInfo::machineHostName();
    // A host name of only white space counts as none, but a non-blank one is returned untrimmed.
    if (!host.trimmed().isEmpty())
        return host.toStdString();
    return "Viruro Live";
}

// Configuration.

void CrewLink::configure(CrewRole role, const std::string& stationName, const std::string& preferredPrimary)
{
    // A blank name resolves again on every call, so repeating it stays unchanged unless the
    // computer's name changed.
    std::string name = isBlankName(stationName) ? computerName(options_.machineInfoPath) : stationName;
    const bool changed = role != role_ || name != stationName_;
    preferredPrimary_ = preferredPrimary;

    if (changed) {
        // A new name restarts the link with a crew of one; the others take a while to find
        // this station again, and meanwhile their names are still taken.
        StationNames former = role == role_ && isInCrew() ? otherStations_ : StationNames{};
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
        // Standalone empties the roster; a primary copies the new hub's roster and count.
        updateStations();
        // Comes last, so the freshly filled roster and the former names together make up
        // otherStations.
        rememberFormerStations(std::move(former));
    } else if (client_) {
        // With the role and name unchanged, only the preferred primary can differ. A primary just
        // stores it for a later switch to secondary.
        client_->setPreferredPrimary(preferredPrimary_);
    }
}

void CrewLink::stop()
{
    // Each side's own teardown runs while the role is still the one it served: a primary's
    // remaining secondaries hear a shorter roster as the others go.
    if (hub_)
        hub_->stop();
    hub_.reset();
    if (client_)
        client_->stop();
    client_.reset();
    // Clears every mirrored field so that nothing from the torn-down side lingers.
    setAvailablePrimaries({});
    setReceiving(false);
    setPrimaryName(std::nullopt);
    setNameClash(std::nullopt);
    setStatus(CrewLinkStatus::off());
    rememberFormerStations({});
}

void CrewLink::startSharing()
{
    hub_ = std::make_unique<CrewHub>(dnsSd_, clock_, *chat_, options_, stationName_);
    connect(hub_.get(), &CrewHub::stationsChanged, this, &CrewLink::updateStations);
    // Reads hub_ when the signal fires; the hub is reset only after its own stop() has run.
    connect(hub_.get(), &CrewHub::nameClashChanged, this, [this] { setNameClash(hub_->nameClash()); });
    // Starts at zero; updateStations replaces the count from the hub's roster.
    setStatus(CrewLinkStatus::sharing(0));
    hub_->start();
}

void CrewLink::startSearching()
{
    client_ = std::make_unique<CrewClient>(dnsSd_, clock_, *chat_, options_, stationName_);
    CrewClient* client = client_.get();
    // The callbacks are read when each interval arrives, so the owner may set onInterval and
    // onState after configure().
    client->onInterval = [this](const MeasurementInterval& interval) {
        if (onInterval)
            onInterval(interval);
    };
    client->onState = [this](const MirrorState& state) {
        if (onState)
            onState(state);
    };
    connect(client, &CrewClient::statusChanged, this, [this, client] { setStatus(client->status()); });
    connect(client, &CrewClient::availablePrimariesChanged, this,
        [this, client] { setAvailablePrimaries(client->availablePrimaries()); });
    connect(client, &CrewClient::stationsChanged, this, &CrewLink::updateStations);
    connect(client, &CrewClient::isReceivingChanged, this, [this, client] { setReceiving(client->isReceiving()); });
    connect(client, &CrewClient::primaryNameChanged, this, [this, client] { setPrimaryName(client->primaryName()); });
    connect(client, &CrewClient::nameClashChanged, this, [this, client] { setNameClash(client->nameClash()); });
    client->start(preferredPrimary_);
    // Takes the client's status once more after start(), in case start changed it.
    setStatus(client->status());
}

void CrewLink::updateStations()
{
    switch (role_) {
    case CrewRole::standalone:
        setStations({});
        return;
    case CrewRole::primary:
        if (hub_) {
            setStations(hub_->stations());
            // Counts only secondaries taken into the crew; kept-out ones are left out.
            setStatus(CrewLinkStatus::sharing(hub_->namedCount()));
        }
        return;
    case CrewRole::secondary:
        if (client_)
            setStations(client_->stations());
        return;
    }
}

void CrewLink::share(const MirrorState& state)
{
    // With nobody connected, nothing is built or encoded.
    if (hub_ && hub_->hasSecondaries())
        hub_->broadcast({CrewMessage::State{state}});
}

void CrewLink::share(const MeasurementInterval& interval)
{
    if (hub_ && hub_->hasSecondaries())
        hub_->broadcast({CrewMessage::Interval{CrewFraming::encode(interval)}});
}

void CrewLink::rememberFormerStations(StationNames names)
{
    formerStations_ = std::move(names);
    // The deadline is set even for an empty list, but then the timer stops, so it is never
    // checked.
    formerStationsUntil_ = clock_.now() + options_.formerStationsLimit;
    if (formerStations_.empty())
        formerStationsCheck_.stop();
    else
        formerStationsCheck_.start();
    updateOtherStations();
}

void CrewLink::checkFormerStations()
{
    // Checked once per watchdogInterval, so former names can outlast the limit by up to one
    // interval.
    if (clock_.now() >= formerStationsUntil_)
        rememberFormerStations({});
}

quint16 CrewLink::listeningPort() const
{
    return hub_ ? hub_->listeningPort() : 0;
}

std::size_t CrewLink::secondaryConnectionCount() const
{
    return hub_ ? hub_->connectionCount() : 0;
}

bool CrewLink::isRestartPending() const
{
    return (hub_ && hub_->isRestartPending()) || (client_ && client_->isRestartPending());
}

bool CrewLink::isReconnectPending() const
{
    return client_ && client_->isReconnectPending();
}

// Chat.

void CrewLink::send(const std::string& text, bool urgent, std::optional<QuickAlert> alert, std::optional<std::string> cue)
{
    std::string body = trimmed(text);
    // A station outside a crew, or text that trims to nothing such as "  \n", sends nothing.
    if (!isInCrew() || body.empty())
        return;
    ChatMessage message = ChatMessage::make(stationName_, std::move(body), clock_.now(), urgent, alert, std::move(cue));
    // Posted locally first. A primary broadcasts it to every secondary; a secondary sends it to
    // the primary, which relays it.
    chat_->post(message);
    deliver({CrewMessage::Chat{std::move(message)}});
}

void CrewLink::acknowledge(Uuid messageID)
{
    // Not limited to a crew: outside one, deliver finds neither side and only the local chat
    // changes.
    chat_->applyAcknowledgement(messageID, stationName_);
    deliver({CrewMessage::Acknowledge{messageID, stationName_}});
}

void CrewLink::deliver(const CrewMessage& message)
{
    if (hub_)
        hub_->broadcast(message);
    else if (client_)
        client_->send(message);
}

// Observable state.

namespace {

template <class T, class Signal> void assign(CrewLink* link, T& field, T value, Signal changed)
{
    // Compares before moving, so an equal value neither overwrites the field nor emits.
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
    // The chat is told the name even when it is unchanged.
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

void CrewLink::setNameClash(std::optional<std::string> name)
{
    assign(this, nameClash_, std::move(name), &CrewLink::nameClashChanged);
}

void CrewLink::updateOtherStations()
{
    StationNames others = stations_;
    if (auto own = std::find(others.begin(), others.end(), stationName_); own != others.end())
        others.erase(own);
    others.insert(others.end(), availablePrimaries_.begin(), availablePrimaries_.end());
    if (nameClash_)
        others.push_back(*nameClash_);
    others.insert(others.end(), formerStations_.begin(), formerStations_.end());
    std::sort(others.begin(), others.end());
    // Example: stations {A, B, B} with own name A, primaries {C} and former {B} give {B, B, C, B},
    // which sort and unique reduce to {B, C}.
    others.erase(std::unique(others.begin(), others.end()), others.end());
    assign(this, otherStations_, std::move(others), &CrewLink::otherStationsChanged);
}

} // namespace viruro
