#pragma once

#include <QString>

#include "common/Date.h"
#include "sessions/Recording.h"

// Completing a recording whose session never ended: the program stopped (a crash, a power
// cut, kill -9) while it ran, so its document holds what the last save held but no end.
namespace viruro::RecordingRecovery {

// When the recording's session has no end and started before `startedBefore` (so it is
// not one this run is still recording), gives it the end of its last whole measurement
// frame and the statistics of all its frames, ends the cues its document left running at
// that end with the statistics of their frames, rebuilds its level log from the frames
// after the last saved entry, keeps every other cue and level of the document, and saves
// the document in `library` again. The end is never later than the last change of the
// measurements file; a recording without frames keeps its statistics and ends, with its
// running cues, at its last saved cue end or level, else at its start. True when the
// session was completed (in `recording`, whether or not it could be saved). Any thread.
bool complete(Recording& recording, Date startedBefore, const QString& library);

} // namespace viruro::RecordingRecovery
