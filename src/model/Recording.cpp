/*
 * Derives a recording's file paths from its folder and the format's file names; read() loads the
 * session document, then only notes whether the audio and measurements files exist and totals the
 * sizes of the folder's regular files.
 */
#include "model/Recording.h"

#include <QDir>
#include <QFileInfo>

#include "measurement/RecordingFormat.h"
#include "model/SessionArchive.h"

namespace viruro {

namespace {

QString pathIn(const QString& folder, std::string_view name)
{
    // Builds the name from the view's explicit length, so it need not be null-terminated.
    return QDir(folder).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Regular files directly inside the folder; links and subfolders add nothing.
std::int64_t sizeOfFiles(const QString& folder)
{
    std::int64_t size = 0;
    const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries)
        size += entry.size();
    return size;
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
    try {
        recording.session = SessionArchive::load(recording.sessionPath());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    recording.hasAudio = QFileInfo::exists(recording.audioPath());
    recording.hasMeasurements = QFileInfo::exists(recording.framesPath());
    recording.size = sizeOfFiles(folder);
    return recording;
}

} // namespace viruro
