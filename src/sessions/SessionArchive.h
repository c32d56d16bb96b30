#pragma once

#include <optional>
#include <string>

#include <QString>

#include "common/Date.h"
#include "sessions/ShowSession.h"

// Where show sessions live on disk and how their documents are written and read. Every
// function takes the library folder so tests and tools can point it elsewhere; it
// defaults to the user's.
namespace viruro::SessionArchive {

// "Sessions" in the application-data folder; reading it creates nothing.
QString folder();

// The session's start in UTC to the second with "-" for ":", "2026-12-14T19-30-05".
std::string baseName(Date date);

// The folder `name` inside the library, or nothing when the name is empty or could reach
// outside it ("/" or ".."). Creates nothing.
std::optional<QString> recordingFolder(const QString& name, const QString& library = folder());

// Creates a new recording folder for a session starting at `start` and returns its name:
// the base name, or, when that is taken (two sessions within one second), the base name
// with "-2", "-3", … A folder that exists is never reused. Nothing when no folder could be
// made; the reason is logged.
std::optional<QString> createRecordingFolder(Date start, const QString& library = folder());

// Writes the session's document: "session.json" in its recording folder, replacing an
// earlier version atomically, or, without a recording, a new file named by its start in
// the library folder. False when nothing could be written (a full disk, a removed folder, a
// number that is not finite); the reason is logged and any earlier document stays as it was.
[[nodiscard]] bool save(const ShowSession& session, const QString& library = folder());

// Reads a document. Throws std::runtime_error when the file cannot be read and
// JsonDecodingError when it is not a session document.
ShowSession load(const QString& path);

} // namespace viruro::SessionArchive
