#pragma once

#include <string>
#include <variant>

#include "qlab/QLabCue.h"
#include "qlab/QLabReply.h"

namespace viruro {

// What one message from QLab means.
struct QLabMessage {
    // "/qlab/event/workspace/cue/start": a cue began; its timing is not known yet.
    struct CueStarted {
        QLabCue cue;
        bool operator==(const CueStarted&) const = default;
    };
    // "/qlab/event/workspace/cue/stop".
    struct CueStopped {
        std::string id;
        bool operator==(const CueStopped&) const = default;
    };
    // "/update/workspace/W": something in the workspace changed.
    struct WorkspaceUpdated {
        std::string workspaceID;
        bool operator==(const WorkspaceUpdated&) const = default;
    };
    // "/update/workspace/W/cue_id/C…".
    struct CueUpdated {
        std::string workspaceID;
        std::string cueID;
        bool operator==(const CueUpdated&) const = default;
    };
    // "/update/workspace/W/cueList/…/playbackPosition".
    struct PlaybackPositionChanged {
        std::string workspaceID;
        bool operator==(const PlaybackPositionChanged&) const = default;
    };
    // "/update/workspace/W/disconnect": QLab closed the workspace for us.
    struct Disconnect {
        std::string workspaceID;
        bool operator==(const Disconnect&) const = default;
    };

    std::variant<QLabReply, CueStarted, CueStopped, WorkspaceUpdated, CueUpdated, PlaybackPositionChanged, Disconnect>
        value;

    bool operator==(const QLabMessage&) const = default;
};

} // namespace viruro
