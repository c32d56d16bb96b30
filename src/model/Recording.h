#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "model/ShowSession.h"

namespace viruro {

// One recorded show: its folder in the library and the session document read from it.
// Recordings are equal when their folders and sessions are; the file flags and the size
// take no part.
struct Recording {
    QString folder;
    ShowSession session;
    bool hasAudio = false;        // something exists at audio.aac
    bool hasMeasurements = false; // something exists at measurements.viruro
    std::int64_t size = 0;        // bytes of the files directly inside the folder

    bool operator==(const Recording& other) const { return folder == other.folder && session == other.session; }

    QString folderName() const;
    QString sessionPath() const;
    QString audioPath() const;
    QString framesPath() const;

    // The recording in `folder`, or nothing when it holds no readable session document.
    static std::optional<Recording> read(const QString& folder);
};

} // namespace viruro
