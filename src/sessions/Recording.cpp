#include "sessions/Recording.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "measurement/RecordingFormat.h"
#include "sessions/RecordingLog.h"
#include "sessions/SessionArchive.h"

namespace viruro {

namespace {

QString pathIn(const QString& folder, std::string_view name)
{
    // A string_view need not end in a null, so its data and size are passed together.
    return QDir(folder).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Regular files directly inside the folder; links and subfolders add nothing.
std::int64_t sizeOfFiles(const QString& folder)
{
    std::int64_t size = 0;
    // Files only, with hidden ones and without links, so subfolders add nothing to the sum; the
    // order does not matter.
    const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries)
        size += entry.size();
    return size;
}

// What stands in for an unreadable document: the folder's name, and its start from the
// name the recorder gave it ("2026-12-14T19-30-05", perhaps with "-2") or else the folder's
// last change.
ShowSession damagedSession(const QString& folder)
{
    const QFileInfo info(folder);
    ShowSession session;
    session.name = info.fileName().toStdString();
    // On a name shorter than 19 characters, substr returns the whole name, and the size check then
    // refuses it; a suffix past 19 characters is dropped.
    std::string stamp = session.name.substr(0, 19);
    // Only the time part's hyphens become colons, so "HH-MM-SS" reads as ISO 8601 while the date
    // keeps its hyphens; the added "Z" reads the stamp as UTC.
    if (stamp.size() == 19 && stamp[13] == '-' && stamp[16] == '-') {
        stamp[13] = ':';
        stamp[16] = ':';
        if (auto start = DateText::parseIso8601(stamp + "Z")) {
            session.start = *start;
            return session;
        }
    }
    // Milliseconds since the epoch, divided down to the seconds fromUnixSeconds takes.
    session.start = DateText::fromUnixSeconds(double(info.lastModified().toMSecsSinceEpoch()) / 1000.0);
    return session;
}

} // namespace

QString Recording::folderName() const
{
    return QFileInfo(folder).fileName();
}

QString Recording::sessionPath() const
{
    return pathIn(folder, RecordingFormat::sessionFileName);
}

QString Recording::audioPath() const
{
    return pathIn(folder, RecordingFormat::audioFileName);
}

QString Recording::framesPath() const
{
    return pathIn(folder, RecordingFormat::framesFileName);
}

std::optional<Recording> Recording::read(const QString& folder)
{
    Recording recording;
    recording.folder = folder;
    recording.hasAudio = QFileInfo::exists(recording.audioPath());
    recording.hasMeasurements = QFileInfo::exists(recording.framesPath());
    const bool hasDocument = QFileInfo::exists(recording.sessionPath());
    if (!hasDocument && !recording.hasAudio && !recording.hasMeasurements)
        return std::nullopt; // not a recording at all
    try {
        // Whatever load throws turns this folder into a damaged entry instead of ending the
        // listing.
        recording.session = SessionArchive::load(recording.sessionPath());
    } catch (const std::exception& error) {
        qCWarning(recordingLog).noquote() << "Listing" << folder << "as a damaged recording:" << error.what();
        recording.isDamaged = true;
        recording.session = damagedSession(folder);
    }
    // Measured in both branches, so damaged recordings show their size too.
    recording.size = sizeOfFiles(folder);
    return recording;
}

} // namespace viruro
