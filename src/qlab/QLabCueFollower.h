#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <QTimer>

#include "common/Clock.h"
#include "qlab/OSCMessage.h"
#include "qlab/QLabClientTiming.h"
#include "qlab/QLabCue.h"
#include "qlab/QLabReply.h"

namespace viruro {

// Follows the running and paused cues of the workspace that the link has open: asks for
// the list after cue events and notices (one request per burst), keeps each cue's start
// time from list to list, fetches the values of new cues and of the groups above them,
// polls the newest cues every second, and publishes the list with groups collapsed and the
// timecode cue set apart. Main thread only.
class QLabCueFollower final : public QObject {
    Q_OBJECT

public:
    // What the follower needs of the connection it rides on.
    class Link {
    public:
        virtual ~Link() = default;
        // The chosen workspace; none while none is chosen.
        virtual const std::optional<std::string>& workspaceID() const = 0;
        // The chosen workspace is open; only then is the list polled.
        virtual bool isWorkspaceOpen() const = 0;
        // Sends on the current connection; dropped while there is none.
        virtual void send(const OSCMessage& message) = 0;
    };

    QLabCueFollower(Link& link, QLabClientTiming timing, const Clock& clock, QObject* parent = nullptr);

    // Running or paused cues, newest first, groups collapsed, the timecode cue left out.
    const QLabCues& runningCues() const { return runningCues_; }
    // The first running cue whose type contains "timecode".
    const OptionalQLabCue& timecodeCue() const { return timecodeCue_; }

    // The link has just opened its workspace: subscribes to its updates and cue events and
    // asks for its running cues.
    void workspaceOpened();
    void cueStarted(const QLabCue& cue);
    void cueStopped(const std::string& id);
    // QLab changed something in the chosen workspace.
    void workspaceChanged();
    // A reply about the running cues or about one cue; any other is ignored.
    void handle(const QLabReply& reply);

    // Shows `cues` as the running cues (given as QLab lists them, timecode cue included).
    void publish(QLabCues cues);
    // The link's traffic stopped: no poll or refresh is left, and cues that start again
    // get new start times.
    void stop();
    // Forgets the groups fetched for the cues shown so far.
    void forgetParents();

signals:
    void runningCuesChanged();
    void timecodeCueChanged();

private:
    void scheduleRefresh(QLabClientTiming::Duration delay);
    void refresh();
    void applyRunningCues(QLabCues cues);
    void applyCueValues(const QLabReply& reply);
    void applyCueProperty(const QLabReply& reply);
    void requestTimecodeSettings(const std::string& cueID, bool includingPropertyReads);
    void lookUpUnknownParents();
    void updatePolling();
    void poll();

    Link& link_;
    const QLabClientTiming timing_;
    const Clock& clock_;

    QLabCues runningCues_;
    OptionalQLabCue timecodeCue_;

    std::unordered_map<std::string, Date> firstSeen_;
    // The last published list before collapsing, timecode cues included.
    QLabCues rawCues_;
    // Groups above running cues whose values were fetched, and those asked for.
    std::unordered_map<std::string, QLabCue> knownCues_;
    std::unordered_set<std::string> pendingParentLookups_;

    QTimer pollTimer_;
    QTimer refreshTimer_;
    // A poll that found no workspace stops ticking but still counts as running until it is
    // cancelled, so that no second one starts meanwhile.
    bool pollExists_ = false;
    int pollTicks_ = 0;
};

} // namespace viruro
