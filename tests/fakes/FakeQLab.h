#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "common/Json.h"
#include "qlab/OSCMessage.h"
#include "qlab/SLIPDecoder.h"

namespace viruro::test {

// A scriptable stand-in for QLab's OSC interface on a loopback port of its own. It answers
// the requests the QLab client makes the way QLab does (OSC in SLIP frames, replies at
// "/reply" + the request's address carrying one JSON object), records every message it
// receives, and can push events and notices, go silent, close the link, split its frames
// across writes or send arbitrary bytes.
class FakeQLab final : public QObject {
    Q_OBJECT

public:
    struct Workspace {
        std::string id;
        std::string name;
    };
    // How a connect request is answered: data "ok", data "badpass", status "denied" without
    // data, or data "error".
    enum class ConnectAnswer { ok, badpass, denied, other };

    FakeQLab();
    ~FakeQLab() override;

    // Listens on 127.0.0.1; port 0 picks a free port. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return server_.serverPort(); }
    // Stops accepting; the port then refuses connections.
    void stopListening() { server_.close(); }

    // The script.
    std::vector<Workspace> workspaces{{"W1", "Show"}};
    ConnectAnswer connectAnswer = ConnectAnswer::ok;
    // The data of every running-cue answer: QLab's cue objects ("uniqueID", "number", …).
    Json runningCues = Json::array();
    // Answers to valuesForKeys by cue id; a cue without an entry gets no answer.
    std::map<std::string, Json> cueValues;
    // Status of the valuesForKeys answer by cue id, "ok" when not given.
    std::map<std::string, std::string> cueValueStatus;
    // Answers to single-property reads by "<cue id>/<key>".
    std::map<std::string, Json> cueProperties;
    // False: still reads and records, but answers nothing.
    bool answers = true;
    // Above 0: everything sent goes out in pieces of this many bytes, one write per pass of
    // the event loop, so frames reach the client cut at every point.
    std::size_t writeChunkSize = 0;

    // What the client sent, in order, over every connection.
    const std::vector<OSCMessage>& received() const { return received_; }
    std::vector<std::string> receivedAddresses() const;
    std::size_t count(std::string_view address) const;
    void clearReceived() { received_.clear(); }
    int acceptedConnections() const { return accepted_; }
    bool hasClient() const;

    // Waits (running the event loop) until `predicate` holds; false on timeout.
    template <class Predicate> static bool waitFor(Predicate predicate, int timeoutMs = 10000);
    static bool waitUntil(const std::function<bool()>& predicate, int timeoutMs);
    // Waits until `count` messages have been received in all.
    bool waitForMessages(std::size_t count, int timeoutMs = 10000);
    // Waits until a message at `address` has been received `times` times in all.
    bool waitForAddress(std::string_view address, std::size_t times = 1, int timeoutMs = 10000);
    // Waits until nothing has arrived for `quietMs`, so the client has sent all it will.
    bool waitForQuiet(int quietMs = 50, int timeoutMs = 10000);

    // Pushing to the connected client.
    void send(const OSCMessage& message);
    // A reply at "/reply" + `address` whose argument is `body` as JSON text; the body gets
    // "address" and "status" ("ok") unless it has them.
    void reply(std::string_view address, Json body);
    // A cue start or stop event: number, name, unique id and type, as QLab sends them.
    void startCue(std::string_view id, std::string_view number = "1", std::string_view type = "Audio");
    void stopCue(std::string_view id);
    // An update notice at `address` ("/update/workspace/W/…"), no arguments.
    void notify(std::string_view address);
    void sendRaw(const QByteArray& bytes);
    // Closes the link from QLab's side.
    void closeClient();

signals:
    void messageReceived();

private:
    void accept();
    void read();
    void answer(const OSCMessage& message);
    void write(const QByteArray& bytes);
    void writeNextChunk();

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    SLIPDecoder decoder_{1 << 24};
    std::vector<OSCMessage> received_;
    int accepted_ = 0;
    QElapsedTimer sinceLastMessage_;
    QByteArray pending_;
    QTimer chunkTimer_;
};

template <class Predicate> bool FakeQLab::waitFor(Predicate predicate, int timeoutMs)
{
    return waitUntil([&] { return static_cast<bool>(predicate()); }, timeoutMs);
}

} // namespace viruro::test
