#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sessions/Recording.h"
#include "sessions/RecordingFrames.h"

namespace viruro {

class AacFileReader;

// A recording's files opened for replay: the measurement frames checked and the audio's
// frames indexed. Opening reads every frame of both files, a matter of tenths of a second
// for a long show, so the replay opens them on a worker and never on the window's thread.
struct ReplayFiles {
    // None when the measurements file is missing, unreadable or not of this format.
    std::optional<RecordingFrames> frames;
    // None when the recording has no audio or it failed to open; then `audioError` says why.
    std::shared_ptr<AacFileReader> audio;
    std::optional<std::string> audioError;

    // Any thread.
    static ReplayFiles open(const Recording& recording);
    // Opens the files on a worker and hands them to `done` on the main thread; `done` is
    // dropped with the files when the application has gone.
    static void openInBackground(Recording recording, std::function<void(ReplayFiles)> done);
};

} // namespace viruro
