#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Date.h"
#include "common/Json.h"
#include "qlab/OSCMessage.h"
#include "qlab/QLabCue.h"
#include "qlab/QLabMessage.h"
#include "qlab/QLabReply.h"
#include "qlab/QLabWorkspace.h"

// QLab's side of the OSC conversation: the messages sent, the meaning of the messages
// received, and how cues are read from QLab's JSON answers. Pure functions; the time of
// arrival is passed in wherever a new cue is made.
namespace viruro::QLabProtocol {

// Properties asked of every running cue.
inline constexpr std::array<std::string_view, 8> cueValueKeys{
    "number", "name", "type", "parent", "isPaused", "actionElapsed", "currentDuration", "duration"};
// Properties asked of a Timecode cue, its display name included.
inline constexpr std::array<std::string_view, 4> timecodeFallbackKeys{"displayName", "startTime", "framerate", "outputType"};
// Properties asked of a parent cue not yet known.
inline constexpr std::array<std::string_view, 4> parentValueKeys{"number", "name", "type", "parent"};
// The timecode properties that are also read one at a time.
inline constexpr std::array<std::string_view, 3> timecodeValueKeys{"startTime", "framerate", "outputType"};
// Entries of a cue list of these types never become cues.
inline constexpr std::array<std::string_view, 2> ignoredCueTypes{"Cue List", "Cart"};

// Messages sent. Workspace addresses begin "/workspace/<id>".
OSCMessage workspaces();
// The passcode is sent as its one argument only when it is not empty.
OSCMessage connect(std::string_view workspace, std::string_view passcode);
OSCMessage subscribeToUpdates();
// `event` is "cue/start" or "cue/stop".
OSCMessage listen(std::string_view workspace, std::string_view event);
OSCMessage runningCues(std::string_view workspace);
// The keys travel as one compact JSON array text.
OSCMessage cueValues(std::string_view workspace, std::string_view cueID, std::span<const std::string_view> keys);
// `key` is one of timecodeValueKeys.
OSCMessage cueProperty(std::string_view workspace, std::string_view cueID, std::string_view key);
OSCMessage thump(std::string_view workspace);
OSCMessage disconnect(std::string_view workspace);

// The meaning of a received message, or nothing for any other message. A started cue
// takes `now` as the time it was first seen.
std::optional<QLabMessage> parse(const OSCMessage& message, Date now);
// A "/reply/…" message: its first argument must be the text of a JSON object.
std::optional<QLabReply> parseReply(const OSCMessage& message);
// The answers that carry lists (workspaces, running cues) are used only when they hold a
// list of objects: anything else is a garbled answer, which must not pass for "nothing open"
// or "nothing running".
bool isListOfObjects(const std::optional<Json>& data);
// The workspaces of the reply to "/workspaces", in QLab's order; entries without a text
// "uniqueID" are skipped.
std::vector<QLabWorkspace> parseWorkspaces(const std::optional<Json>& data);
// The piece after the first "cue_id" in an address.
std::optional<std::string> cueIDFromAddress(std::string_view address);

// What the answer to a connect request means for the link.
enum class ConnectResult { connected, passcodeRequired, noWorkspace };
ConnectResult connectResult(const QLabReply& reply);

// The cues of a running-cue reply, in its order; each first seen at `now`. Anything but an
// array of objects gives none.
std::vector<QLabCue> parseCues(const std::optional<Json>& data, Date now);

// Lenient readings of QLab's JSON values, where booleans count as the numbers 1 and 0.
// nullptr stands for an absent value.
// Text itself, a number's shortest text, "" for anything else.
std::string stringValue(const Json* value);
// A finite number, or text that spells one in decimal.
std::optional<double> doubleValue(const Json* value);
// A number other than zero, or text "1", "true" or "yes" in any case (other text is false);
// nothing for null, arrays and objects.
std::optional<bool> boolValue(const Json* value);

// Applies the object of a valuesForKeys answer that arrived at `at` to `cue`. Keys that are
// missing or do not read leave their field as it was.
void applyValues(const std::optional<Json>& data, QLabCue& cue, Date at);
// Applies a single-property answer; true when the address named a timecode property.
bool applyProperty(std::string_view address, const std::optional<Json>& value, QLabCue& cue);

// Every running cue whose parents are groups stands for its outermost group: the group's
// running copy when it runs, else its known copy with the earliest start of its running
// children. Order of first appearance is kept.
std::vector<QLabCue> collapseGroups(
    const std::vector<QLabCue>& cues, const std::unordered_map<std::string, QLabCue>& knownCues);

} // namespace viruro::QLabProtocol
