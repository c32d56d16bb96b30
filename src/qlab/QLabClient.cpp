#include "qlab/QLabClient.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include <QTcpSocket>

#include "qlab/QLabMessage.h"
#include "qlab/QLabProtocol.h"
#include "qlab/SLIP.h"

namespace viruro {

namespace {

// QLab's largest answers (long cue lists) stay far below this; anything bigger is garbage.
constexpr std::size_t kMaximumPacketSize = 4 * 1024 * 1024;
constexpr qint64 kReceiveChunkSize = 65536;
// The poll refreshes the values of this many of the newest cues per tick.
constexpr std::size_t kPolledCueCount = 8;
const QString kLoopbackHost = QStringLiteral("localhost");

constexpr std::array kStateNames{
    std::pair{QLabClient::State::off, std::string_view("off")},
    std::pair{QLabClient::State::connecting, std::string_view("connecting")},
    std::pair{QLabClient::State::connected, std::string_view("connected")},
    std::pair{QLabClient::State::noWorkspace, std::string_view("noWorkspace")},
    std::pair{QLabClient::State::passcodeRequired, std::string_view("passcodeRequired")},
    std::pair{QLabClient::State::disconnected, std::string_view("disconnected")},
};

// Spaces and tabs only: a line break in a host is the user's and makes the host unreachable.
QString trimmedHost(const QString& host)
{
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = host.size();
    while (begin < end && isBlank(host[begin]))
        ++begin;
    while (end > begin && isBlank(host[end - 1]))
        --end;
    return host.mid(begin, end - begin);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool endsWithTimecodeProperty(std::string_view address)
{
    return std::any_of(QLabProtocol::timecodeValueKeys.begin(), QLabProtocol::timecodeValueKeys.end(),
        [&](std::string_view key) {
            return endsWith(address, key) && address.size() > key.size()
                && address[address.size() - key.size() - 1] == '/';
        });
}

QLabCues::iterator findCue(QLabCues& cues, std::string_view id)
{
    return std::find_if(cues.begin(), cues.end(), [&](const QLabCue& cue) { return cue.id == id; });
}

bool containsCue(const QLabCues& cues, std::string_view id)
{
    return std::any_of(cues.begin(), cues.end(), [&](const QLabCue& cue) { return cue.id == id; });
}

// The answers that carry lists (workspaces, running cues) are used only when they hold a
// list: anything else is a garbled answer, which must not pass for "nothing open" or
// "nothing running" and end every cue run.
bool isListOfObjects(const std::optional<Json>& data)
{
    return data && data->is_array()
        && std::all_of(data->begin(), data->end(), [](const Json& entry) { return entry.is_object(); });
}

template <class... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

QString QLabClient::title(State state)
{
    switch (state) {
    case State::off:
        return QStringLiteral("Off");
    case State::connecting:
        return QStringLiteral("Connecting\u2026");
    case State::connected:
        return QStringLiteral("Connected");
    case State::noWorkspace:
        return QStringLiteral("No Workspace Open");
    case State::passcodeRequired:
        return QStringLiteral("Passcode Required");
    case State::disconnected:
        break;
    }
    return QStringLiteral("Not Connected");
}

std::string_view QLabClient::name(State state)
{
    for (const auto& [candidate, text] : kStateNames) {
        if (candidate == state)
            return text;
    }
    return "disconnected";
}

std::optional<QLabClient::State> QLabClient::stateNamed(std::string_view name)
{
    for (const auto& [state, text] : kStateNames) {
        if (text == name)
            return state;
    }
    return std::nullopt;
}

Json QLabClient::toJson(State state)
{
    return Json(std::string(name(state)));
}

QLabClient::State QLabClient::stateFromJson(const Json& json)
{
    auto text = json::as<std::string>(json);
    auto state = stateNamed(text);
    if (!state)
        throw JsonDecodingError("Unknown QLab connection state: " + text);
    return *state;
}

QLabClient::QLabClient(QLabClientTiming timing, const Clock& clock, QObject* parent)
    : QObject(parent)
    , timing_(timing)
    , clock_(clock)
    , host_(kLoopbackHost)
    , decoder_(kMaximumPacketSize)
{
    for (QTimer* timer : {&reconnectTimer_, &connectTimeoutTimer_, &heartbeatTimer_, &pollTimer_, &refreshTimer_})
        timer->setTimerType(Qt::PreciseTimer);
    reconnectTimer_.setSingleShot(true);
    connectTimeoutTimer_.setSingleShot(true);
    refreshTimer_.setSingleShot(true);

    connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
        if (isEnabled_)
            openConnection();
    });
    connect(&connectTimeoutTimer_, &QTimer::timeout, this, [this] {
        if (socket_ != nullptr && !isReady_)
            connectionLost();
    });
    connect(&heartbeatTimer_, &QTimer::timeout, this, &QLabClient::heartbeat);
    connect(&pollTimer_, &QTimer::timeout, this, &QLabClient::poll);
    connect(&refreshTimer_, &QTimer::timeout, this, &QLabClient::refresh);
}

QLabClient::~QLabClient()
{
    if (socket_ != nullptr) {
        QObject::disconnect(socket_, nullptr, this, nullptr);
        delete socket_;
    }
}

OptionalQLabCue QLabClient::currentCue() const
{
    if (runningCues_.empty())
        return std::nullopt;
    return runningCues_.front();
}

void QLabClient::configure(
    bool enabled, const QString& host, qint64 port, const QString& passcode, const QString& workspace)
{
    QString trimmed = trimmedHost(host);
    auto clampedPort = static_cast<quint16>(std::clamp<qint64>(port, 0, 65535));
    bool changed = enabled != isEnabled_ || trimmed != host_ || clampedPort != port_ || passcode != passcode_
        || workspace != preferredWorkspace_;

    isEnabled_ = enabled;
    host_ = trimmed.isEmpty() ? kLoopbackHost : trimmed;
    port_ = clampedPort;
    passcode_ = passcode;
    preferredWorkspace_ = workspace;

    if (!enabled) {
        closeConnection();
        setState(State::off);
    } else if (changed) {
        // The current link stays up until the delayed connect replaces it.
        scheduleReconnect(timing_.configureDelay);
    }
}

void QLabClient::reconnect()
{
    if (isEnabled_)
        openConnection();
}

void QLabClient::simulate(State state, const OptionalString& workspace, const QLabCues& cues)
{
    // No empty list is published on the way, so a cue in both lists keeps running for the
    // cue tracker.
    stopTraffic();
    knownCues_.clear();
    pendingParentLookups_.clear();
    isEnabled_ = false;
    setState(state);
    setWorkspaceName(workspace);
    publish(cues);
}

// Connection

void QLabClient::openConnection()
{
    closeConnection();
    // Port 0 names no service; connecting to it is refused before any packet is sent.
    if (port_ == 0) {
        setState(State::disconnected);
        return;
    }
    setState(State::connecting);

    std::uint64_t generation = ++generation_;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, [this, generation] { connectionReady(generation); });
    connect(socket_, &QTcpSocket::readyRead, this, [this, generation] { receive(generation); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this, generation] { socketFailed(generation); });
    connect(socket_, &QTcpSocket::disconnected, this, [this, generation] { socketFailed(generation); });
    connectTimeoutTimer_.start(timing_.connectTimeout);
    socket_->connectToHost(host_, port_);
}

bool QLabClient::isCurrent(std::uint64_t generation) const
{
    return socket_ != nullptr && generation == generation_;
}

void QLabClient::connectionReady(std::uint64_t generation)
{
    if (!isCurrent(generation))
        return;
    connectTimeoutTimer_.stop();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    isReady_ = true;
    decoder_.reset();
    lastMessageTime_ = std::chrono::steady_clock::now();
    send(QLabProtocol::workspaces());
    heartbeatTimer_.start(timing_.heartbeatInterval);
}

void QLabClient::receive(std::uint64_t generation)
{
    while (isCurrent(generation) && socket_->bytesAvailable() > 0) {
        QByteArray chunk = socket_->read(kReceiveChunkSize);
        if (chunk.isEmpty())
            return;
        auto packets = decoder_.feed(ByteView(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
            static_cast<std::size_t>(chunk.size())));
        for (const Bytes& packet : packets) {
            // A message may have closed this connection; the rest of its data is stale.
            if (!isCurrent(generation))
                return;
            if (auto message = OSCMessage::decode(packet))
                handle(*message);
        }
    }
}

void QLabClient::socketFailed(std::uint64_t generation)
{
    if (!isCurrent(generation))
        return;
    // Data that came with the end of the stream is still QLab's last word.
    receive(generation);
    if (!isCurrent(generation))
        return;
    // A failed or closed link is no longer ready: nothing more is said on it.
    isReady_ = false;
    connectionLost();
}

void QLabClient::handle(const OSCMessage& message)
{
    // Any decoded message is a sign of life, understood or not.
    lastMessageTime_ = std::chrono::steady_clock::now();
    auto parsed = QLabProtocol::parse(message, clock_.now());
    if (!parsed)
        return;
    auto isChosen = [this](const std::string& workspaceID) { return workspaceID_ && *workspaceID_ == workspaceID; };
    std::visit(Overloaded{
                   [&](const QLabReply& reply) { handle(reply); },
                   [&](const QLabMessage::CueStarted& event) { cueStarted(event.cue); },
                   [&](const QLabMessage::CueStopped& event) { cueStopped(event.id); },
                   [&](const QLabMessage::WorkspaceUpdated& notice) {
                       if (isChosen(notice.workspaceID))
                           scheduleRefresh(timing_.updateRefreshDelay);
                   },
                   [&](const QLabMessage::CueUpdated& notice) {
                       if (isChosen(notice.workspaceID))
                           scheduleRefresh(timing_.updateRefreshDelay);
                   },
                   [&](const QLabMessage::PlaybackPositionChanged& notice) {
                       if (isChosen(notice.workspaceID))
                           scheduleRefresh(timing_.updateRefreshDelay);
                   },
                   [&](const QLabMessage::Disconnect& notice) {
                       if (isChosen(notice.workspaceID))
                           connectionLost();
                   },
               },
        parsed->value);
}

void QLabClient::handle(const QLabReply& reply)
{
    // Replies are told apart by the request they answer, not by their workspace.
    const std::string& address = reply.address;
    if (address == "/workspaces") {
        if (isListOfObjects(reply.data))
            chooseWorkspace(QLabProtocol::parseWorkspaces(reply.data));
    } else if (endsWith(address, "/connect")) {
        switch (QLabProtocol::connectResult(reply)) {
        case QLabProtocol::ConnectResult::connected:
            workspaceConnected();
            break;
        case QLabProtocol::ConnectResult::passcodeRequired:
            setState(State::passcodeRequired);
            break;
        case QLabProtocol::ConnectResult::noWorkspace:
            setState(State::noWorkspace);
            break;
        }
    } else if (address.find("/runningOrPausedCues") != std::string::npos) {
        if (reply.isOK() && isListOfObjects(reply.data))
            applyRunningCues(QLabProtocol::parseCues(reply.data, clock_.now()));
    } else if (QLabProtocol::cueIDFromAddress(address) && endsWithTimecodeProperty(address)) {
        applyCueProperty(reply);
    } else if (endsWith(address, "/valuesForKeys")) {
        applyCueValues(reply);
    }
}

void QLabClient::chooseWorkspace(const std::vector<QLabWorkspace>& workspaces)
{
    if (workspaces.empty()) {
        setState(State::noWorkspace);
        return;
    }
    const QLabWorkspace* chosen = &workspaces.front();
    if (!preferredWorkspace_.isEmpty()) {
        auto match = std::find_if(workspaces.begin(), workspaces.end(), [&](const QLabWorkspace& workspace) {
            return QString::fromStdString(workspace.name).contains(preferredWorkspace_, Qt::CaseInsensitive);
        });
        if (match != workspaces.end())
            chosen = &*match;
    }
    QLabWorkspace workspace = *chosen;
    workspaceID_ = workspace.id;
    setWorkspaceName(QString::fromStdString(workspace.name));
    send(QLabProtocol::connect(workspace.id, passcode_.toStdString()));
}

void QLabClient::heartbeat()
{
    auto now = std::chrono::steady_clock::now();
    if (!lastMessageTime_ || now - *lastMessageTime_ > timing_.silenceLimit) {
        connectionLost();
        return;
    }
    // While no workspace is open the list is asked again, so a workspace QLab opens later,
    // or a passcode QLab now accepts, is picked up by itself.
    if (workspaceID_ && state_ == State::connected)
        send(QLabProtocol::thump(*workspaceID_));
    else
        send(QLabProtocol::workspaces());
}

void QLabClient::send(const OSCMessage& message)
{
    if (socket_ == nullptr)
        return;
    auto packet = message.encoded();
    if (!packet)
        return;
    Bytes frame = SLIP::encode(*packet);
    socket_->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
}

void QLabClient::connectionLost()
{
    closeConnection();
    setState(State::disconnected);
    if (isEnabled_)
        scheduleReconnect(timing_.reconnectDelay);
}

void QLabClient::stopTraffic()
{
    reconnectTimer_.stop();
    heartbeatTimer_.stop();
    pollTimer_.stop();
    pollExists_ = false;
    refreshTimer_.stop();
    connectTimeoutTimer_.stop();

    if (socket_ != nullptr) {
        if (workspaceID_ && isReady_ && socket_->state() == QAbstractSocket::ConnectedState) {
            send(QLabProtocol::disconnect(*workspaceID_));
            socket_->flush();
        }
        QTcpSocket* socket = std::exchange(socket_, nullptr);
        // Its closing is ours, not news.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    isReady_ = false;
    workspaceID_.reset();
    setWorkspaceName(std::nullopt);
    firstSeen_.clear();
}

void QLabClient::closeConnection()
{
    stopTraffic();
    publish({});
}

void QLabClient::scheduleReconnect(QLabClientTiming::Duration delay)
{
    reconnectTimer_.start(delay);
}

// Running cues

void QLabClient::workspaceConnected()
{
    if (!workspaceID_)
        return;
    setState(State::connected);
    std::string workspace = *workspaceID_;
    send(QLabProtocol::subscribeToUpdates());
    send(QLabProtocol::listen(workspace, "cue/start"));
    send(QLabProtocol::listen(workspace, "cue/stop"));
    send(QLabProtocol::runningCues(workspace));
}

void QLabClient::cueStarted(const QLabCue& cue)
{
    // The event's cue carries no timing; the refresh brings the cue itself.
    firstSeen_.try_emplace(cue.id, clock_.now());
    scheduleRefresh(timing_.cueStartRefreshDelay);
}

void QLabClient::cueStopped(const std::string& id)
{
    QLabCues remaining;
    std::copy_if(rawCues_.begin(), rawCues_.end(), std::back_inserter(remaining),
        [&](const QLabCue& cue) { return cue.id != id; });
    publish(std::move(remaining));
    firstSeen_.erase(id);
    scheduleRefresh(timing_.cueStopRefreshDelay);
}

void QLabClient::scheduleRefresh(QLabClientTiming::Duration delay)
{
    refreshTimer_.start(delay);
}

void QLabClient::refresh()
{
    if (workspaceID_)
        send(QLabProtocol::runningCues(*workspaceID_));
}

void QLabClient::applyRunningCues(QLabCues cues)
{
    Date arrival = clock_.now();
    std::unordered_set<std::string> listed;
    std::vector<std::string> newIDs;
    for (QLabCue& cue : cues) {
        listed.insert(cue.id);
        auto previous = findCue(rawCues_, cue.id);
        if (previous != rawCues_.end()) {
            cue.adoptTiming(*previous);
        } else {
            newIDs.push_back(cue.id);
            auto seen = firstSeen_.find(cue.id);
            cue.startedAt = seen != firstSeen_.end() ? seen->second : arrival;
        }
        firstSeen_[cue.id] = cue.startedAt;
    }
    std::erase_if(firstSeen_, [&](const auto& entry) { return !listed.contains(entry.first); });

    // Newest first; equal starts keep QLab's order.
    std::stable_sort(cues.begin(), cues.end(),
        [](const QLabCue& a, const QLabCue& b) { return a.startedAt > b.startedAt; });
    std::vector<std::string> newTimecodeIDs;
    for (const std::string& id : newIDs) {
        auto cue = findCue(cues, id);
        if (cue != cues.end() && cue->isTimecodeCue())
            newTimecodeIDs.push_back(id);
    }
    publish(std::move(cues));

    // A cue listed for the first time is asked for its values at once, whether or not the
    // poll will reach it.
    for (const std::string& id : newIDs) {
        if (!workspaceID_)
            return;
        send(QLabProtocol::cueValues(*workspaceID_, id, QLabProtocol::cueValueKeys));
        if (std::find(newTimecodeIDs.begin(), newTimecodeIDs.end(), id) != newTimecodeIDs.end())
            requestTimecodeSettings(id, true);
    }
}

void QLabClient::applyCueValues(const QLabReply& reply)
{
    auto id = QLabProtocol::cueIDFromAddress(reply.address);
    if (!reply.isOK() || !id)
        return;
    Date now = clock_.now();
    QLabCues cues = rawCues_;
    auto cue = findCue(cues, *id);
    if (cue != cues.end()) {
        QLabProtocol::applyValues(reply.data, *cue, now);
        publish(std::move(cues));
    } else if (pendingParentLookups_.erase(*id) > 0) {
        // A group above a running cue: known from now on, so its children collapse into it
        // and its own parent is looked up in turn.
        QLabCue parent{.id = *id, .startedAt = now};
        QLabProtocol::applyValues(reply.data, parent, now);
        knownCues_.insert_or_assign(*id, std::move(parent));
        publish(std::move(cues));
    }
}

void QLabClient::applyCueProperty(const QLabReply& reply)
{
    auto id = QLabProtocol::cueIDFromAddress(reply.address);
    if (!reply.isOK() || !id)
        return;
    QLabCues cues = rawCues_;
    auto cue = findCue(cues, *id);
    if (cue != cues.end() && QLabProtocol::applyProperty(reply.address, reply.data, *cue))
        publish(std::move(cues));
}

void QLabClient::requestTimecodeSettings(const std::string& cueID, bool includingPropertyReads)
{
    if (!workspaceID_)
        return;
    send(QLabProtocol::cueValues(*workspaceID_, cueID, QLabProtocol::timecodeFallbackKeys));
    if (!includingPropertyReads)
        return;
    for (std::string_view key : QLabProtocol::timecodeValueKeys)
        send(QLabProtocol::cueProperty(*workspaceID_, cueID, key));
}

void QLabClient::publish(QLabCues cues)
{
    rawCues_ = std::move(cues);
    if (rawCues_.empty()) {
        knownCues_.clear();
        pendingParentLookups_.clear();
    }
    lookUpUnknownParents();

    auto timecode = std::find_if(rawCues_.begin(), rawCues_.end(), [](const QLabCue& cue) { return cue.isTimecodeCue(); });
    OptionalQLabCue newTimecodeCue = timecode != rawCues_.end() ? OptionalQLabCue(*timecode) : std::nullopt;
    if (newTimecodeCue != timecodeCue_) {
        timecodeCue_ = std::move(newTimecodeCue);
        emit timecodeCueChanged();
    }

    // Only the first timecode cue is shown, and none of them runs as an ordinary cue.
    QLabCues ordinary;
    std::copy_if(rawCues_.begin(), rawCues_.end(), std::back_inserter(ordinary),
        [](const QLabCue& cue) { return !cue.isTimecodeCue(); });
    QLabCues collapsed = QLabProtocol::collapseGroups(ordinary, knownCues_);

    updatePolling();

    if (collapsed == runningCues_)
        return;
    runningCues_ = std::move(collapsed);
    emit runningCuesChanged();
    if (onRunningCuesChanged) {
        QLabCues published = runningCues_;
        onRunningCuesChanged(published);
    }
}

void QLabClient::lookUpUnknownParents()
{
    if (!workspaceID_)
        return;
    std::vector<std::string> parents;
    for (const QLabCue& cue : rawCues_) {
        if (cue.parentID)
            parents.push_back(*cue.parentID);
    }
    for (const auto& [id, cue] : knownCues_) {
        if (cue.isGroup() && cue.parentID)
            parents.push_back(*cue.parentID);
    }
    for (const std::string& parent : parents) {
        if (containsCue(rawCues_, parent) || knownCues_.contains(parent) || pendingParentLookups_.contains(parent))
            continue;
        pendingParentLookups_.insert(parent);
        send(QLabProtocol::cueValues(*workspaceID_, parent, QLabProtocol::parentValueKeys));
    }
}

void QLabClient::updatePolling()
{
    if (!rawCues_.empty() && state_ == State::connected) {
        if (pollExists_)
            return;
        pollExists_ = true;
        pollTicks_ = 0;
        pollTimer_.start(timing_.pollInterval);
    } else {
        pollTimer_.stop();
        pollExists_ = false;
    }
}

void QLabClient::poll()
{
    if (!workspaceID_) {
        pollTimer_.stop();
        return;
    }
    std::string workspace = *workspaceID_;
    std::vector<std::pair<std::string, bool>> polled; // id, needs its timecode start
    for (std::size_t i = 0; i < std::min(kPolledCueCount, rawCues_.size()); ++i)
        polled.emplace_back(rawCues_[i].id, rawCues_[i].isTimecodeCue() && !rawCues_[i].timecodeStart);
    for (const auto& [id, needsTimecodeStart] : polled) {
        send(QLabProtocol::cueValues(workspace, id, QLabProtocol::cueValueKeys));
        if (needsTimecodeStart)
            requestTimecodeSettings(id, false);
    }
    ++pollTicks_;
    if (timing_.fullListEveryTicks > 0 && pollTicks_ % timing_.fullListEveryTicks == 0)
        send(QLabProtocol::runningCues(workspace));
}

void QLabClient::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged();
}

void QLabClient::setWorkspaceName(const OptionalString& name)
{
    if (name == workspaceName_)
        return;
    workspaceName_ = name;
    emit workspaceNameChanged();
}

} // namespace viruro
