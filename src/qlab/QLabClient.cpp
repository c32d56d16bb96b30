/*
 * Runs the TCP link to QLab. configure stores the settings and schedules a delayed connect.
 * openConnection makes a fresh socket tagged with a generation number, and its callbacks feed
 * received bytes through the SLIP decoder into OSC decoding and handle. Once connected, the client
 * asks for the workspace list; chooseWorkspace picks one and sends a connect request, and a
 * successful connect reply moves the state to connected and lets the cue follower subscribe. A
 * repeating heartbeat checks silence and either thumps the open workspace or asks for the list
 * again. Timeouts, socket failures, silence and Disconnect notices go through connectionLost,
 * which tears the socket down, publishes an empty cue list and reconnects while enabled.
 */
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
// receive reads at most this many bytes per pass and loops until the socket has none left, so a
// large answer reaches the decoder in pieces.
constexpr qint64 kReceiveChunkSize = 65536;
// Used both as the initial host and whenever configure gets a host that trims to empty.
const QString kLoopbackHost = QStringLiteral("localhost");

// name and stateNamed both search this table, so each state and each name must appear exactly
// once, and changing an entry changes what the crew link sends and accepts.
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
    // Two indices close in from both ends: for "  host\t" begin stops at 2 and end at 6, giving
    // "host". An all-blank host yields an empty string, which configure turns into localhost.
    while (begin < end && isBlank(host[begin]))
        ++begin;
    while (end > begin && isBlank(host[end - 1]))
        --end;
    return host.mid(begin, end - begin);
}

// Builds one visitor out of several lambdas, so std::visit in handle sends each alternative of a
// parsed message to its own lambda; the deduction guide below lets Overloaded{...} be written
// without template arguments.
template <class... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

QString QLabClient::title(State state)
{
    // disconnected falls out of the switch to the shared "Not Connected" return, which also covers
    // any value outside the six enumerators.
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
    // Reached only for a value the table does not list.
    return "disconnected";
}

std::optional<QLabClient::State> QLabClient::stateNamed(std::string_view name)
{
    // Exact, case-sensitive match: "Connected" finds nothing, "connected" finds State::connected.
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
    // Any string the table lacks, a differently cased name included, becomes a JsonDecodingError
    // that names the text.
    if (!state)
        throw JsonDecodingError("Unknown QLab connection state: " + text);
    return *state;
}

// The follower gets this object as its Link, so it sends through send and reads workspaceID and
// isWorkspaceOpen from here; the decoder is built with kMaximumPacketSize as its limit.
QLabClient::QLabClient(const Clock& clock, QLabClientTiming timing, QObject* parent)
    : QObject(parent)
    , timing_(timing)
    , clock_(clock)
    , host_(kLoopbackHost)
    , decoder_(kMaximumPacketSize)
    , follower_(*this, timing, clock)
{
    for (QTimer* timer : {&reconnectTimer_, &connectTimeoutTimer_, &heartbeatTimer_})
        timer->setTimerType(Qt::PreciseTimer);
    // Reconnect and connect timeout fire once per start; the heartbeat repeats until stopTraffic
    // stops it.
    reconnectTimer_.setSingleShot(true);
    connectTimeoutTimer_.setSingleShot(true);

    connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
        // Checked again when the timer fires, so a reconnect scheduled before monitoring was
        // turned off opens nothing.
        if (isEnabled_)
            openConnection();
    });
    connect(&connectTimeoutTimer_, &QTimer::timeout, this, [this] {
        // Matters only while a socket exists and its handshake has not completed; a ready link
        // ignores a late timeout.
        if (socket_ != nullptr && !isReady_)
            connectionLost();
    });
    connect(&heartbeatTimer_, &QTimer::timeout, this, &QLabClient::heartbeat);
    connect(&follower_, &QLabCueFollower::timecodeCueChanged, this, &QLabClient::timecodeCueChanged);
    connect(&follower_, &QLabCueFollower::runningCuesChanged, this, [this] {
        emit runningCuesChanged();
        if (onRunningCuesChanged) {
            // The owner's callback gets a copy taken after the signal, so it sees the list as it
            // stands at that moment.
            QLabCues published = runningCues();
            onRunningCuesChanged(published);
        }
    });
}

QLabClient::~QLabClient()
{
    if (socket_ != nullptr) {
        // Cut before deleting, so no signal the socket emits while it is destroyed reaches this
        // object's slots.
        QObject::disconnect(socket_, nullptr, this, nullptr);
        delete socket_;
    }
}

OptionalQLabCue QLabClient::currentCue() const
{
    // The follower keeps the list newest first, so this is the most recently started running cue.
    if (runningCues().empty())
        return std::nullopt;
    return runningCues().front();
}

void QLabClient::configure(
    bool enabled, const QString& host, qint64 port, const QString& passcode, const QString& workspace)
{
    QString trimmed = trimmedHost(host);
    // 70000 becomes 65535 and -1 becomes 0; openConnection treats port 0 as unreachable.
    auto clampedPort = static_cast<quint16>(std::clamp<qint64>(port, 0, 65535));
    // host_ is compared before the empty-host substitution, so passing an empty host while host_
    // is localhost counts as a change and schedules a reconnect.
    bool changed = enabled != isEnabled_ || trimmed != host_ || clampedPort != port_ || passcode != passcode_
        || workspace != preferredWorkspace_;

    isEnabled_ = enabled;
    host_ = trimmed.isEmpty() ? kLoopbackHost : trimmed;
    port_ = clampedPort;
    passcode_ = passcode;
    preferredWorkspace_ = workspace;

    // Disabling acts even when nothing changed; enabling with nothing changed leaves the current
    // link and any pending reconnect alone.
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
    // Unlike configure there is no delay; openConnection closes the current link first.
    if (isEnabled_)
        openConnection();
}

void QLabClient::simulate(State state, const OptionalString& workspace, const QLabCues& cues)
{
    // No empty list is published on the way, so a cue in both lists keeps running for the
    // cue tracker.
    stopTraffic();
    // Parent groups learnt from a real workspace are cleared so they do not take part in
    // collapsing the simulated cues.
    follower_.forgetParents();
    // With monitoring off, the reconnect timer's callback and reconnect open nothing, so the
    // simulated values stay until configure enables monitoring.
    isEnabled_ = false;
    setState(state);
    setWorkspaceName(workspace);
    follower_.publish(cues);
}

// Connection

void QLabClient::openConnection()
{
    // Closing first publishes an empty cue list and drops the chosen workspace, so each attempt
    // starts from nothing.
    closeConnection();
    // Port 0 names no service; connecting to it is refused before any packet is sent.
    if (port_ == 0) {
        setState(State::disconnected);
        return;
    }
    setState(State::connecting);

    // Each socket's callbacks capture the generation current when it was made; isCurrent drops
    // callbacks from a socket that has since been replaced.
    std::uint64_t generation = ++generation_;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, [this, generation] { connectionReady(generation); });
    connect(socket_, &QTcpSocket::readyRead, this, [this, generation] { receive(generation); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this, generation] { socketFailed(generation); });
    connect(socket_, &QTcpSocket::disconnected, this, [this, generation] { socketFailed(generation); });
    // Started before connectToHost, so a host that never answers ends in connectionLost after
    // connectTimeout.
    connectTimeoutTimer_.start(timing_.connectTimeout);
    socket_->connectToHost(host_, port_);
}

bool QLabClient::isCurrent(std::uint64_t generation) const
{
    // A null socket makes every generation stale, so callbacks that arrive after stopTraffic do
    // nothing.
    return socket_ != nullptr && generation == generation_;
}

void QLabClient::connectionReady(std::uint64_t generation)
{
    if (!isCurrent(generation))
        return;
    connectTimeoutTimer_.stop();
    // Turns off TCP's batching of small writes, so each short OSC request goes out at once.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Readiness lets stopTraffic send a disconnect when closing. The decoder reset keeps bytes
    // from an older stream out of this one's first frame, and lastMessageTime_ starts now, so the
    // first heartbeat measures silence from this connect rather than from an earlier link.
    isReady_ = true;
    decoder_.reset();
    lastMessageTime_ = std::chrono::steady_clock::now();
    send(QLabProtocol::workspaces());
    heartbeatTimer_.start(timing_.heartbeatInterval);
}

void QLabClient::receive(std::uint64_t generation)
{
    // The generation is checked on every pass because handling a message can close or replace the
    // socket, leaving socket_ null.
    while (isCurrent(generation) && socket_->bytesAvailable() > 0) {
        QByteArray chunk = socket_->read(kReceiveChunkSize);
        // An empty read ends the loop rather than spinning on it.
        if (chunk.isEmpty())
            return;
        auto packets = decoder_.feed(ByteView(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
            static_cast<std::size_t>(chunk.size())));
        for (const Bytes& packet : packets) {
            // A message may have closed this connection; the rest of its data is stale.
            if (!isCurrent(generation))
                return;
            // Each packet is decoded as one OSC message; a packet that does not decode is dropped
            // without a trace.
            if (auto message = OSCMessage::decode(packet))
                handle(*message);
        }
    }
}

void QLabClient::socketFailed(std::uint64_t generation)
{
    // Both errorOccurred and disconnected lead here; once the first call reaches connectionLost
    // the socket is null, so the second fails this check.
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
    // A message the protocol layer does not recognise stops here, having still refreshed
    // lastMessageTime_.
    auto parsed = QLabProtocol::parse(message, clock_.now());
    if (!parsed)
        return;
    // Notices about another workspace are ignored, and a Disconnect notice drops the link only
    // when it names the chosen workspace.
    auto isChosen = [this](const std::string& workspaceID) { return workspaceID_ && *workspaceID_ == workspaceID; };
    std::visit(Overloaded{
                   [&](const QLabReply& reply) { handle(reply); },
                   [&](const QLabMessage::CueStarted& event) { follower_.cueStarted(event.cue); },
                   [&](const QLabMessage::CueStopped& event) { follower_.cueStopped(event.id); },
                   [&](const QLabMessage::WorkspaceUpdated& notice) {
                       if (isChosen(notice.workspaceID))
                           follower_.workspaceChanged();
                   },
                   [&](const QLabMessage::CueUpdated& notice) {
                       if (isChosen(notice.workspaceID))
                           follower_.workspaceChanged();
                   },
                   [&](const QLabMessage::PlaybackPositionChanged& notice) {
                       if (isChosen(notice.workspaceID))
                           follower_.workspaceChanged();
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
        // Used only when data is a list of objects; anything else leaves the state as it is, and
        // the next heartbeat asks again.
        if (QLabProtocol::isListOfObjects(reply.data))
            chooseWorkspace(QLabProtocol::parseWorkspaces(reply.data));
    } else if (std::string_view(address).ends_with("/connect")) {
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
    } else {
        // Everything else, such as running-cue lists, cue values and properties, goes to the
        // follower.
        follower_.handle(reply);
    }
}

void QLabClient::chooseWorkspace(const std::vector<QLabWorkspace>& workspaces)
{
    // With no workspace open, the heartbeat keeps asking for the list, since the state is not
    // connected.
    if (workspaces.empty()) {
        setState(State::noWorkspace);
        return;
    }
    // Without a preference, or when none matches, the first listed workspace is taken. A
    // preference "show" picks "Main Show" regardless of case; with several matches the first wins.
    const QLabWorkspace* chosen = &workspaces.front();
    if (!preferredWorkspace_.isEmpty()) {
        auto match = std::find_if(workspaces.begin(), workspaces.end(), [&](const QLabWorkspace& workspace) {
            return QString::fromStdString(workspace.name).contains(preferredWorkspace_, Qt::CaseInsensitive);
        });
        if (match != workspaces.end())
            chosen = &*match;
    }
    QLabWorkspace workspace = *chosen;
    // Set before the connect reply arrives, because workspaceConnected ignores a reply when no
    // workspace is chosen.
    workspaceID_ = workspace.id;
    setWorkspaceName(QString::fromStdString(workspace.name));
    // The passcode is sent even when empty; the reply decides between connected, passcodeRequired
    // and noWorkspace.
    send(QLabProtocol::connect(workspace.id, passcode_.toStdString()));
}

void QLabClient::heartbeat()
{
    auto now = std::chrono::steady_clock::now();
    // With the defaults, checked every 10 s against a 30 s limit, a link whose last message came
    // at t is dropped at the first heartbeat after t+30 s, so by t+40 s.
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
    // Nothing is sent without a socket or when encoding fails, for example an oversized blob;
    // otherwise the OSC packet goes out as one SLIP frame.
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
    // Reconnects after reconnectDelay only while enabled; a disabled client stays disconnected.
    if (isEnabled_)
        scheduleReconnect(timing_.reconnectDelay);
}

void QLabClient::stopTraffic()
{
    // The timers stop first so none fires into a half-closed link.
    reconnectTimer_.stop();
    heartbeatTimer_.stop();
    follower_.stop();
    connectTimeoutTimer_.stop();

    if (socket_ != nullptr) {
        // A disconnect is sent only when a workspace is chosen and the link is ready and still
        // connected; flush pushes it out before abort throws away the write buffer.
        if (workspaceID_ && isReady_ && socket_->state() == QAbstractSocket::ConnectedState) {
            send(QLabProtocol::disconnect(*workspaceID_));
            socket_->flush();
        }
        QTcpSocket* socket = std::exchange(socket_, nullptr);
        // Its closing is ours, not news.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        // deleteLater rather than delete, since this can run inside one of the socket's own signal
        // handlers, such as readyRead through handle and connectionLost.
        socket->deleteLater();
    }
    isReady_ = false;
    // With the workspace cleared, the follower's refresh and poll send nothing.
    workspaceID_.reset();
    setWorkspaceName(std::nullopt);
}

void QLabClient::closeConnection()
{
    stopTraffic();
    // Unlike stopTraffic alone, this also empties the published cue list; simulate calls
    // stopTraffic so that its own list replaces the old one directly.
    follower_.publish({});
}

void QLabClient::scheduleReconnect(QLabClientTiming::Duration delay)
{
    // QTimer::start restarts a running timer, so repeated calls push the single connect back:
    // calls at 0 and 400 ms with a 600 ms delay connect at 1000 ms.
    reconnectTimer_.start(delay);
}

void QLabClient::workspaceConnected()
{
    // A connect reply that arrives with no workspace chosen is ignored.
    if (!workspaceID_)
        return;
    setState(State::connected);
    follower_.workspaceOpened();
}

void QLabClient::setState(State state)
{
    // Signals only on a real change, so repeated failed attempts that each set disconnected emit
    // once.
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged();
}

void QLabClient::setWorkspaceName(const OptionalString& name)
{
    // Compares optionals, so going from no name to an empty name still counts as a change.
    if (name == workspaceName_)
        return;
    workspaceName_ = name;
    emit workspaceNameChanged();
}

} // namespace viruro
