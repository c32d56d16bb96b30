/*
 * Follows QLab's running and paused cues for the workspace the Link has open. workspaceOpened
 * subscribes to updates and to cue start and stop events and asks for the running list; events and
 * update notices then schedule one delayed refresh of that list, and replies come back through
 * handle. Each change builds a new raw list that publish stores, picking the first timecode cue,
 * dropping timecode cues, collapsing children into learnt parent groups and emitting change
 * signals. Parent groups are learnt through value queries tracked in pendingParentLookups_. A poll
 * timer runs only while cues exist and the workspace is open; it refreshes the newest cues' values
 * and, every few ticks, the whole list.
 */
#include "qlab/QLabCueFollower.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "qlab/QLabProtocol.h"

namespace viruro {

namespace {

// The poll refreshes the values of this many of the newest cues per tick.
constexpr std::size_t kPolledCueCount = 8;

bool endsWithTimecodeProperty(std::string_view address)
{
    // Matches only a whole last path segment: for a key "x", "/cue/1/x" qualifies, "/cue/1/ax"
    // does not, and "x" alone does not, because a '/' must come before the key.
    return std::any_of(QLabProtocol::timecodeValueKeys.begin(), QLabProtocol::timecodeValueKeys.end(),
        [&](std::string_view key) {
            return address.ends_with(key) && address.size() > key.size()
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

} // namespace

QLabCueFollower::QLabCueFollower(Link& link, QLabClientTiming timing, const Clock& clock, QObject* parent)
    : QObject(parent), link_(link), timing_(timing), clock_(clock)
{
    pollTimer_.setTimerType(Qt::PreciseTimer);
    refreshTimer_.setTimerType(Qt::PreciseTimer);
    refreshTimer_.setSingleShot(true);
    connect(&pollTimer_, &QTimer::timeout, this, &QLabCueFollower::poll);
    connect(&refreshTimer_, &QTimer::timeout, this, &QLabCueFollower::refresh);
}

void QLabCueFollower::workspaceOpened()
{
    // Dereferenced without a check: callers must have a workspace chosen, as workspaceConnected
    // ensures before calling.
    const std::string workspace = *link_.workspaceID();
    link_.send(QLabProtocol::subscribeToUpdates());
    link_.send(QLabProtocol::listen(workspace, "cue/start"));
    link_.send(QLabProtocol::listen(workspace, "cue/stop"));
    link_.send(QLabProtocol::runningCues(workspace));
}

void QLabCueFollower::cueStarted(const QLabCue& cue)
{
    // The event's cue carries no timing; the refresh brings the cue itself.
    firstSeen_.try_emplace(cue.id, clock_.now());
    scheduleRefresh(timing_.cueStartRefreshDelay);
}

void QLabCueFollower::cueStopped(const std::string& id)
{
    // The stopped cue leaves the published list at once; the delayed refresh then brings the rest
    // up to date.
    QLabCues remaining;
    std::copy_if(rawCues_.begin(), rawCues_.end(), std::back_inserter(remaining),
        [&](const QLabCue& cue) { return cue.id != id; });
    publish(std::move(remaining));
    // Erased after publishing, so a later start of the same cue counts from its new first
    // sighting.
    firstSeen_.erase(id);
    scheduleRefresh(timing_.cueStopRefreshDelay);
}

void QLabCueFollower::workspaceChanged()
{
    // Several notices within updateRefreshDelay lead to one request, because restarting the
    // single-shot timer postpones it.
    scheduleRefresh(timing_.updateRefreshDelay);
}

void QLabCueFollower::handle(const QLabReply& reply)
{
    const std::string& address = reply.address;
    // Any address containing /runningOrPausedCues replaces the list; a failed reply or data that
    // is not a list of objects is ignored.
    if (address.find("/runningOrPausedCues") != std::string::npos) {
        if (reply.isOK() && QLabProtocol::isListOfObjects(reply.data))
            applyRunningCues(QLabProtocol::parseCues(reply.data, clock_.now()));
    } else if (QLabProtocol::cueIDFromAddress(address) && endsWithTimecodeProperty(address)) {
        applyCueProperty(reply);
    } else if (std::string_view(address).ends_with("/valuesForKeys")) {
        applyCueValues(reply);
    }
}

void QLabCueFollower::stop()
{
    // Known parents survive a stop; only forgetParents, directly or through an empty publish,
    // clears them.
    pollTimer_.stop();
    pollExists_ = false;
    refreshTimer_.stop();
    firstSeen_.clear();
}

void QLabCueFollower::forgetParents()
{
    knownCues_.clear();
    pendingParentLookups_.clear();
}

void QLabCueFollower::scheduleRefresh(QLabClientTiming::Duration delay)
{
    refreshTimer_.start(delay);
}

void QLabCueFollower::refresh()
{
    if (link_.workspaceID())
        link_.send(QLabProtocol::runningCues(*link_.workspaceID()));
}

void QLabCueFollower::applyRunningCues(QLabCues cues)
{
    // Cues new in this reply share this arrival date, unless a start event recorded an earlier
    // first-seen date for them.
    Date arrival = clock_.now();
    std::unordered_set<std::string> listed;
    std::vector<std::string> newIDs;
    for (QLabCue& cue : cues) {
        listed.insert(cue.id);
        auto previous = findCue(rawCues_, cue.id);
        if (previous != rawCues_.end()) {
            // A cue already listed keeps its start date and timing; the fresh copy contributes
            // only what adoptTiming leaves to it.
            cue.adoptTiming(*previous);
        } else {
            newIDs.push_back(cue.id);
            auto seen = firstSeen_.find(cue.id);
            cue.startedAt = seen != firstSeen_.end() ? seen->second : arrival;
        }
        // firstSeen_ mirrors each listed cue's start, and entries for cues no longer listed are
        // dropped next, so a cue that leaves and returns starts anew.
        firstSeen_[cue.id] = cue.startedAt;
    }
    std::erase_if(firstSeen_, [&](const auto& entry) { return !listed.contains(entry.first); });

    // Newest first; equal starts keep QLab's order.
    std::stable_sort(cues.begin(), cues.end(),
        [](const QLabCue& a, const QLabCue& b) { return a.startedAt > b.startedAt; });
    // Collected before publish moves the list away; only new cues whose type contains "timecode"
    // qualify.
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
        // Checked before each cue, so requests stop once no workspace is chosen.
        if (!link_.workspaceID())
            return;
        link_.send(QLabProtocol::cueValues(*link_.workspaceID(), id, QLabProtocol::cueValueKeys));
        if (std::find(newTimecodeIDs.begin(), newTimecodeIDs.end(), id) != newTimecodeIDs.end())
            requestTimecodeSettings(id, true);
    }
}

void QLabCueFollower::applyCueValues(const QLabReply& reply)
{
    auto id = QLabProtocol::cueIDFromAddress(reply.address);
    if (!reply.isOK() || !id)
        return;
    Date now = clock_.now();
    // Works on a copy, so publish replaces the list in one step and emits only if the result
    // differs.
    QLabCues cues = rawCues_;
    auto cue = findCue(cues, *id);
    // A reply for a listed cue updates it; otherwise it is stored only if it answers a pending
    // parent lookup, and the erase both checks for and clears that entry. Replies for any other ID
    // are dropped.
    if (cue != cues.end()) {
        QLabProtocol::applyValues(reply.data, *cue, now);
        publish(std::move(cues));
    } else if (pendingParentLookups_.erase(*id) > 0) {
        // A group above a running cue: known from now on, so its children collapse into it
        // and its own parent is looked up in turn.
        QLabCue parent{.id = *id, .startedAt = now};
        QLabProtocol::applyValues(reply.data, parent, now);
        knownCues_.insert_or_assign(*id, std::move(parent));
        // Publishing the unchanged raw list reruns collapsing with the new group and lets
        // lookUpUnknownParents ask for that group's own parent.
        publish(std::move(cues));
    }
}

void QLabCueFollower::applyCueProperty(const QLabReply& reply)
{
    auto id = QLabProtocol::cueIDFromAddress(reply.address);
    if (!reply.isOK() || !id)
        return;
    QLabCues cues = rawCues_;
    auto cue = findCue(cues, *id);
    // applyProperty reports whether it used the reply; otherwise nothing is published.
    if (cue != cues.end() && QLabProtocol::applyProperty(reply.address, reply.data, *cue))
        publish(std::move(cues));
}

void QLabCueFollower::requestTimecodeSettings(const std::string& cueID, bool includingPropertyReads)
{
    const std::optional<std::string>& workspace = link_.workspaceID();
    if (!workspace)
        return;
    link_.send(QLabProtocol::cueValues(*workspace, cueID, QLabProtocol::timecodeFallbackKeys));
    // The poll passes false and asks only for the fallback keys.
    if (!includingPropertyReads)
        return;
    for (std::string_view key : QLabProtocol::timecodeValueKeys)
        link_.send(QLabProtocol::cueProperty(*workspace, cueID, key));
}

void QLabCueFollower::publish(QLabCues cues)
{
    rawCues_ = std::move(cues);
    // An empty list also drops learnt parents and pending lookups, so later cues are not collapsed
    // into groups from before.
    if (rawCues_.empty())
        forgetParents();
    // Runs on every publish, but sends at most one lookup per parent ID until it is answered or
    // forgotten.
    lookUpUnknownParents();

    auto timecode = std::find_if(rawCues_.begin(), rawCues_.end(), [](const QLabCue& cue) { return cue.isTimecodeCue(); });
    OptionalQLabCue newTimecodeCue = timecode != rawCues_.end() ? OptionalQLabCue(*timecode) : std::nullopt;
    // Whole cues are compared, so a change to any field of the timecode cue emits.
    if (newTimecodeCue != timecodeCue_) {
        timecodeCue_ = std::move(newTimecodeCue);
        emit timecodeCueChanged();
    }

    // Only the first timecode cue is shown, and none of them runs as an ordinary cue.
    QLabCues ordinary;
    std::copy_if(rawCues_.begin(), rawCues_.end(), std::back_inserter(ordinary),
        [](const QLabCue& cue) { return !cue.isTimecodeCue(); });
    QLabCues collapsed = QLabProtocol::collapseGroups(ordinary, knownCues_);

    // Runs before the equality check, because the raw list can change while the collapsed list
    // stays the same.
    updatePolling();

    if (collapsed == runningCues_)
        return;
    runningCues_ = std::move(collapsed);
    emit runningCuesChanged();
}

void QLabCueFollower::lookUpUnknownParents()
{
    const std::optional<std::string>& workspace = link_.workspaceID();
    if (!workspace)
        return;
    std::vector<std::string> parents;
    // Parents of running cues and of learnt groups are both gathered, so a chain of nested groups
    // is climbed one level per reply.
    for (const QLabCue& cue : rawCues_) {
        if (cue.parentID)
            parents.push_back(*cue.parentID);
    }
    for (const auto& [id, cue] : knownCues_) {
        if (cue.isGroup() && cue.parentID)
            parents.push_back(*cue.parentID);
    }
    for (const std::string& parent : parents) {
        // A parent that is running, learnt or already awaited is not asked for again; a repeated
        // ID in parents is skipped by the pending check after its first insert.
        if (containsCue(rawCues_, parent) || knownCues_.contains(parent) || pendingParentLookups_.contains(parent))
            continue;
        pendingParentLookups_.insert(parent);
        link_.send(QLabProtocol::cueValues(*workspace, parent, QLabProtocol::parentValueKeys));
    }
}

void QLabCueFollower::updatePolling()
{
    if (!rawCues_.empty() && link_.isWorkspaceOpen()) {
        // pollTicks_ resets only when the poll starts, so publishes during polling do not delay
        // the full-list request.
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

void QLabCueFollower::poll()
{
    // The poll stops itself once no workspace is chosen.
    if (!link_.workspaceID()) {
        pollTimer_.stop();
        return;
    }
    std::string workspace = *link_.workspaceID();
    std::vector<std::pair<std::string, bool>> polled; // id, needs its timecode start
    // The first kPolledCueCount cues of the newest-first list, so at most 8, each get a value
    // request; a timecode cue still without a start also gets the fallback keys.
    for (std::size_t i = 0; i < std::min(kPolledCueCount, rawCues_.size()); ++i)
        polled.emplace_back(rawCues_[i].id, rawCues_[i].isTimecodeCue() && !rawCues_[i].timecodeStart);
    for (const auto& [id, needsTimecodeStart] : polled) {
        link_.send(QLabProtocol::cueValues(workspace, id, QLabProtocol::cueValueKeys));
        if (needsTimecodeStart)
            requestTimecodeSettings(id, false);
    }
    ++pollTicks_;
    // With fullListEveryTicks 5 and pollInterval 1000 ms, the whole list is requested on every
    // fifth tick, once every 5 s; a value of zero or less turns this off.
    if (timing_.fullListEveryTicks > 0 && pollTicks_ % timing_.fullListEveryTicks == 0)
        link_.send(QLabProtocol::runningCues(workspace));
}

} // namespace viruro
