/*
 * Serves one TCP client on loopback and answers it the way the client under test expects. `accept`
 * makes each new connection the only client and resets the SLIP decoder and unsent bytes. `read`
 * feeds incoming bytes to the decoder and decodes each complete frame as an OSC message. It then
 * records the message, restarts the quiet timer and, if `answers` is set, lets `answer` pick a
 * JSON reply by address pattern. Outgoing messages pass through `framed` (OSC encoding, then SLIP)
 * to `write`. `write` sends at once or queues into `pending_`, which a zero-interval timer drains
 * in `writeChunkSize` pieces. The waits run the event loop so socket signals fire while a test
 * blocks.
 */
#include "fakes/FakeQLab.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>

#include "qlab/QLabProtocol.h"
#include "qlab/SLIP.h"

namespace viruro::test {

namespace {

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The workspace id of a "/workspace/<id>/…" address.
std::string workspaceOf(std::string_view address)
{
    // Example: "/workspace/W1/cue_id/7/name" gives "W1". With no slash after the id, the rest of
    // the address is returned. Any other address gives an empty string.
    constexpr std::string_view prefix = "/workspace/";
    if (address.substr(0, prefix.size()) != prefix)
        return {};
    address.remove_prefix(prefix.size());
    return std::string(address.substr(0, address.find('/')));
}

QByteArray framed(const OSCMessage& message)
{
    auto packet = message.encoded();
    // A message that fails to encode yields an empty array, so nothing is written for it.
    if (!packet)
        return {};
    Bytes frame = SLIP::encode(*packet);
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

} // namespace

FakeQLab::FakeQLab()
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeQLab::accept);
    // A zero interval fires once per pass of the event loop, which yields one chunk per pass.
    chunkTimer_.setInterval(0);
    connect(&chunkTimer_, &QTimer::timeout, this, &FakeQLab::writeNextChunk);
}

FakeQLab::~FakeQLab()
{
    // `abort` drops the link at once, without sending buffered data. `client_` is null here if the
    // socket was already deleted.
    if (client_)
        client_->abort();
}

bool FakeQLab::listen(quint16 port)
{
    return server_.listen(QHostAddress::LocalHost, port);
}

std::vector<std::string> FakeQLab::receivedAddresses() const
{
    std::vector<std::string> addresses;
    for (const OSCMessage& message : received_)
        addresses.push_back(message.address);
    return addresses;
}

std::size_t FakeQLab::count(std::string_view address) const
{
    return static_cast<std::size_t>(std::count_if(received_.begin(), received_.end(),
        [&](const OSCMessage& message) { return message.address == address; }));
}

bool FakeQLab::hasClient() const
{
    // `client_` is a QPointer, so it turns null once the disconnected socket's `deleteLater` has
    // run.
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

bool FakeQLab::waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    // QTest::qWaitFor sleeps 10 ms between passes of the event loop; this wakes at least
    // every millisecond, so scaled-down timings and byte-by-byte writes stay quick.
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // The 1 ms tick makes `WaitForMoreEvents` return at least that often even when idle, so the
    // deadline is checked even if no socket event ever comes.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    QEventLoop loop;
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        // Runs pending `deleteLater` calls during the wait, so a disconnected socket is destroyed
        // and `client_` turns null, which `hasClient` depends on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool FakeQLab::waitForMessages(std::size_t count, int timeoutMs)
{
    return waitFor([&] { return received_.size() >= count; }, timeoutMs);
}

bool FakeQLab::waitForAddress(std::string_view address, std::size_t times, int timeoutMs)
{
    return waitFor([&] { return this->count(address) >= times; }, timeoutMs);
}

bool FakeQLab::waitForQuiet(int quietMs, int timeoutMs)
{
    // Restarted here and again by every received message, so quiet is measured from whichever
    // happened last.
    sinceLastMessage_.start();
    return waitFor([&] { return sinceLastMessage_.elapsed() >= quietMs; }, timeoutMs);
}

void FakeQLab::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Counts every connection, including those that later get replaced.
        ++accepted_;
        // QLab serves one controller here; a new connection replaces the old one.
        if (client_)
            client_->abort();
        client_ = socket;
        // Resetting the decoder and the queue keeps a half frame or unsent bytes from the old link
        // off the new one.
        decoder_.reset();
        pending_.clear();
        connect(socket, &QTcpSocket::readyRead, this, &FakeQLab::read);
        // After the deletion runs, the QPointer `client_` becomes null.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeQLab::read()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    // Data from a socket that has since been replaced is ignored and left unread.
    if (socket == nullptr || socket != client_)
        return;
    QByteArray bytes = socket->readAll();
    auto packets = decoder_.feed(
        ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    for (const Bytes& packet : packets) {
        auto message = OSCMessage::decode(packet);
        // Frames that do not decode as OSC are dropped unrecorded.
        if (!message)
            continue;
        received_.push_back(*message);
        sinceLastMessage_.start();
        if (answers)
            answer(*message);
        // Emitted after `answer`, so any reply has already been written or queued when listeners
        // run.
        emit messageReceived();
    }
}

void FakeQLab::answer(const OSCMessage& message)
{
    const std::string& address = message.address;
    std::string workspace = workspaceOf(address);
    std::string cue = QLabProtocol::cueIDFromAddress(address).value_or("");
    // The key is the last path segment, e.g. "name" for "/workspace/W1/cue_id/7/name", where the
    // cue is "7".
    std::string key = address.substr(address.rfind('/') + 1);

    // Branches are tried in order and only the first match replies. Addresses matching none get no
    // reply at all.
    if (address == "/workspaces") {
        Json list = Json::array();
        for (const Workspace& entry : workspaces)
            list.push_back(Json{{"uniqueID", entry.id}, {"displayName", entry.name}, {"hasPasscode", false}});
        reply(address, Json{{"status", "ok"}, {"data", list}});
    } else if (endsWith(address, "/connect")) {
        Json body{{"workspace_id", workspace}};
        switch (connectAnswer) {
        case ConnectAnswer::ok:
            body["status"] = "ok";
            body["data"] = "ok";
            break;
        case ConnectAnswer::badpass:
            body["status"] = "ok";
            body["data"] = "badpass";
            break;
        case ConnectAnswer::denied:
            body["status"] = "denied";
            // A denied answer carries no "data" field.
            break;
        case ConnectAnswer::other:
            body["status"] = "ok";
            body["data"] = "error";
            break;
        }
        reply(address, body);
    } else if (address.find("/runningOrPausedCues") != std::string::npos) {
        reply(address, Json{{"workspace_id", workspace}, {"status", "ok"}, {"data", runningCues}});
    } else if (!cue.empty() && key == "valuesForKeys") {
        auto values = cueValues.find(cue);
        // A cue without an entry gets no reply, so the client sees nothing come back.
        if (values == cueValues.end())
            return;
        auto status = cueValueStatus.find(cue);
        reply(address, Json{{"workspace_id", workspace},
                           {"status", status == cueValueStatus.end() ? std::string("ok") : status->second},
                           {"data", values->second}});
    } else if (!cue.empty() && address == "/workspace/" + workspace + "/cue_id/" + cue + "/" + key) {
        auto value = cueProperties.find(cue + "/" + key);
        if (value != cueProperties.end())
            reply(address, Json{{"workspace_id", workspace}, {"status", "ok"}, {"data", value->second}});
    } else if (address == "/updates" || endsWith(address, "/thump") || address.find("/listen/") != std::string::npos
        || endsWith(address, "/disconnect")) {
        Json body{{"status", "ok"}};
        // Addresses like "/updates" carry no workspace, so the field is left out.
        if (!workspace.empty())
            body["workspace_id"] = workspace;
        if (endsWith(address, "/thump"))
            body["data"] = "thump";
        reply(address, body);
    }
}

void FakeQLab::send(const OSCMessage& message)
{
    write(framed(message));
}

void FakeQLab::reply(std::string_view address, Json body)
{
    // Fields the caller set are kept. E.g. a body of only {"status":"denied"} for
    // "/workspace/W1/connect" goes to "/reply/workspace/W1/connect" with "address" added.
    if (!body.contains("address"))
        body["address"] = std::string(address);
    if (!body.contains("status"))
        body["status"] = "ok";
    send(OSCMessage{"/reply" + std::string(address), {OSCArgument::string(json::dump(body))}});
}

void FakeQLab::startCue(std::string_view id, std::string_view number, std::string_view type)
{
    // Arguments go in the order number, name ("Cue " + number), unique id, type.
    send(OSCMessage{"/qlab/event/workspace/cue/start",
        {OSCArgument::string(std::string(number)), OSCArgument::string("Cue " + std::string(number)),
            OSCArgument::string(std::string(id)), OSCArgument::string(std::string(type))}});
}

void FakeQLab::stopCue(std::string_view id)
{
    // Stop events carry empty number and name and a fixed "Audio" type.
    send(OSCMessage{"/qlab/event/workspace/cue/stop",
        {OSCArgument::string(""), OSCArgument::string(""), OSCArgument::string(std::string(id)),
            OSCArgument::string("Audio")}});
}

void FakeQLab::notify(std::string_view address)
{
    send(OSCMessage{std::string(address), {}});
}

void FakeQLab::sendRaw(const QByteArray& bytes)
{
    write(bytes);
}

void FakeQLab::closeClient()
{
    if (client_) {
        // Flushing pushes already written bytes to the socket before the close begins.
        client_->flush();
        client_->disconnectFromHost();
    }
}

void FakeQLab::write(const QByteArray& bytes)
{
    if (!client_)
        return;
    // With no chunk size set, the whole buffer goes out in one write.
    if (writeChunkSize == 0) {
        client_->write(bytes);
        client_->flush();
        return;
    }
    pending_.append(bytes);
    // Starting only when idle keeps appended bytes from restarting the drain.
    if (!chunkTimer_.isActive())
        chunkTimer_.start();
}

void FakeQLab::writeNextChunk()
{
    // Stops once the queue is empty or the client is gone, so the timer does not spin.
    if (!client_ || pending_.isEmpty()) {
        chunkTimer_.stop();
        return;
    }
    // Example: 10 pending bytes with a chunk size of 4 leave as 4, 4 and 2 bytes over three
    // passes.
    auto size = std::min(static_cast<qsizetype>(writeChunkSize), pending_.size());
    client_->write(pending_.left(size));
    client_->flush();
    pending_.remove(0, size);
}

} // namespace viruro::test
