#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Json.h"
#include "dante/DanteDevice.h"
#include "dante/DanteEvent.h"
#include "measurement/LevelStatistics.h"
#include "mics/MicIssue.h"
#include "qlab/QLabClient.h"
#include "qlab/QLabCue.h"

namespace viruro {

// The primary's display state that every secondary shows instead of its own, sent twice a
// second. Its JSON keys are the field names; only the workspace is optional.
struct MirrorState {
    std::string station;      // the primary's station name
    std::string meterSetting; // "A / Fast"
    bool isCalibrated = false;
    LevelStatistics statistics;
    QLabClient::State qlabState = QLabClient::State::off;
    std::optional<std::string> workspace;
    std::vector<QLabCue> cues;              // the timecode cue, when there is one, first
    std::int64_t timecodeFallbackRate = 1;  // a TimecodeRate raw value; any integer travels
    bool showsDante = false;
    std::vector<DanteDevice> danteDevices;  // in display order
    std::vector<DanteEvent> danteEvents;    // newest first
    bool showsMics = false;
    std::vector<MicIssue> micIssues;
    std::vector<std::string> micNames;

    bool operator==(const MirrorState&) const = default;

    // The cues a snapshot carries: the timecode cue first, then the running cues in order.
    static std::vector<QLabCue> mirroredCues(const std::optional<QLabCue>& timecodeCue,
        const std::vector<QLabCue>& runningCues);

    Json toJson() const;
    // Throws JsonDecodingError on a missing or null required key, a wrong type or a fault
    // in any nested record.
    static MirrorState fromJson(const Json& json);
};

} // namespace viruro
