#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/Clock.h"
#include "common/Json.h"
#include "qlab/OSCMessage.h"
#include "qlab/QLabClientTiming.h"
#include "qlab/QLabCue.h"
#include "qlab/QLabCueFollower.h"
#include "qlab/QLabReply.h"
#include "qlab/QLabWorkspace.h"
#include "qlab/SLIPDecoder.h"

class QTcpSocket;

namespace viruro {

struct QLabMessage;

using OptionalString = std::optional<QString>;

// The one link to QLab's OSC interface over TCP (OSC messages in SLIP frames). It chooses
// and opens a workspace, keeps the link alive with a heartbeat and reconnects by itself;
// its cue follower follows the running and paused cues of the open workspace over it.
// Main thread only.
class QLabClient final : public QObject, private QLabCueFollower::Link {
    Q_OBJECT
    Q_PROPERTY(viruro::QLabClient::State state READ state NOTIFY stateChanged)
    Q_PROPERTY(viruro::OptionalString workspaceName READ workspaceName NOTIFY workspaceNameChanged)
    Q_PROPERTY(viruro::QLabCues runningCues READ runningCues NOTIFY runningCuesChanged)
    Q_PROPERTY(viruro::OptionalQLabCue timecodeCue READ timecodeCue NOTIFY timecodeCueChanged)
    Q_PROPERTY(viruro::OptionalQLabCue currentCue READ currentCue NOTIFY runningCuesChanged)

public:
    // The crew link carries the case name as a JSON string, so the names are a wire format.
    enum class State { off, connecting, connected, noWorkspace, passcodeRequired, disconnected };
    Q_ENUM(State)

    // The status word the views show ("Connecting…" ends in U+2026).
    static QString title(State state);
    static std::string_view name(State state);
    static std::optional<State> stateNamed(std::string_view name);
    static Json toJson(State state);
    // Throws JsonDecodingError for anything but one of the six names.
    static State stateFromJson(const Json& json);

    // Cue dates (first seen, start, sample time) come from `clock`.
    explicit QLabClient(const Clock& clock, QLabClientTiming timing = {}, QObject* parent = nullptr);
    ~QLabClient() override;

    State state() const { return state_; }
    // The chosen workspace; absent while none is chosen.
    const OptionalString& workspaceName() const { return workspaceName_; }
    // Running or paused cues, newest first, groups collapsed, the timecode cue left out.
    const QLabCues& runningCues() const { return follower_.runningCues(); }
    // The first running cue whose type contains "timecode".
    const OptionalQLabCue& timecodeCue() const { return follower_.timecodeCue(); }
    OptionalQLabCue currentCue() const;

    // Called with the new runningCues whenever they change; set once by the owner.
    std::function<void(const QLabCues&)> onRunningCuesChanged;

    // Applies the QLab settings. Disabled: closes the link and goes off, every time.
    // Enabled with something changed: connects configureDelay after the last such call.
    // The port is clamped to 0…65535; an empty host means this machine.
    void configure(bool enabled, const QString& host, qint64 port, const QString& passcode, const QString& workspace);
    // Opens a new connection at once while monitoring is on.
    void reconnect();
    // Stops all QLab traffic and shows the given values instead (demo, crew secondary).
    // Monitoring stays off until configure turns it on again.
    void simulate(State state, const OptionalString& workspace, const QLabCues& cues);

signals:
    void stateChanged();
    void workspaceNameChanged();
    void runningCuesChanged();
    void timecodeCueChanged();

private:
    // The link the cue follower rides on.
    const std::optional<std::string>& workspaceID() const override { return workspaceID_; }
    bool isWorkspaceOpen() const override { return state_ == State::connected; }
    void send(const OSCMessage& message) override;

    void openConnection();
    void connectionReady(std::uint64_t generation);
    void receive(std::uint64_t generation);
    void socketFailed(std::uint64_t generation);
    bool isCurrent(std::uint64_t generation) const;
    void handle(const OSCMessage& message);
    void handle(const QLabReply& reply);
    void chooseWorkspace(const std::vector<QLabWorkspace>& workspaces);
    void workspaceConnected();
    void heartbeat();
    void connectionLost();
    void stopTraffic();
    void closeConnection();
    void scheduleReconnect(QLabClientTiming::Duration delay);

    void setState(State state);
    void setWorkspaceName(const OptionalString& name);

    QLabClientTiming timing_;
    const Clock& clock_;

    State state_ = State::disconnected;
    OptionalString workspaceName_;

    QString host_;
    quint16 port_ = 53000;
    QString passcode_;
    QString preferredWorkspace_;
    bool isEnabled_ = false;

    QTcpSocket* socket_ = nullptr;
    // Tells the callbacks of a replaced connection from those of the current one.
    std::uint64_t generation_ = 0;
    bool isReady_ = false;
    SLIPDecoder decoder_;
    std::optional<std::string> workspaceID_;
    // Monotonic, so a step of the wall clock neither drops a healthy link nor hides a dead one.
    std::optional<std::chrono::steady_clock::time_point> lastMessageTime_;

    QTimer reconnectTimer_;
    QTimer connectTimeoutTimer_;
    QTimer heartbeatTimer_;

    QLabCueFollower follower_;
};

} // namespace viruro
