#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "sessions/ShowSession.h"

namespace viruro {

// One recorded show: its folder in the library and the session document read from it.
// Recordings are equal when their folders and sessions are; the file flags and the size
// take no part.
//
// A folder holding recording files whose document cannot be read is a damaged recording:
// it cannot be replayed, but is listed so that it can be moved to the Bin. Its session
// stands in for the document: the folder's name, and the start its name gives (else the
// folder's last change), with a nil id and nothing measured.
struct Recording {
    QString folder;
    ShowSession session;
    bool hasAudio = false;        // something exists at audio.aac
    bool hasMeasurements = false; // something exists at measurements.viruro
    std::int64_t size = 0;        // bytes of the files directly inside the folder
    bool isDamaged = false;       // the session document could not be read

    bool operator==(const Recording& other) const { return folder == other.folder && session == other.session; }

    QString folderName() const;
    QString sessionPath() const;
    QString audioPath() const;
    QString framesPath() const;

    // The recording in `folder`; a damaged one, logged, when its session document cannot be
    // read; nothing when the folder holds neither a document, audio nor measurements.
    static std::optional<Recording> read(const QString& folder);
};

} // namespace viruro
