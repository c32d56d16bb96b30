#include "sessions/RecordingLibrary.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>

#include "sessions/RecordingRecovery.h"
#include "platform/MainThread.h"

namespace viruro {

namespace {

// Scans run on a pool of their own, one at a time. Qt's global pool also takes the fills of
// the raster paint engine, which the window's thread waits for: a scan reading a slow disk
// there could hold up a paint.
struct ScanPool : QThreadPool {
    ScanPool()
    {
        setObjectName(QStringLiteral("Recording library scans"));
        setMaxThreadCount(1);
    }
};

QThreadPool& scanPool()
{
    static ScanPool pool;
    return pool;
}

} // namespace

RecordingLibrary::RecordingLibrary(QString folder, BackgroundRunner runner, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , runner_(std::move(runner))
{
    if (!runner_)
        runner_ = [](std::function<void()> job) { scanPool().start(std::move(job)); };
}

RecordingLibrary::~RecordingLibrary() = default;

void RecordingLibrary::refresh()
{
    const std::uint64_t number = ++scansStarted_;
    const std::uint64_t removals = removals_;
    std::weak_ptr<int> alive = alive_;
    runner_([this, folder = folder_, completeBefore = completeBefore_, number, removals, alive] {
        auto found = scan(folder, completeBefore);
        MainThread::post([this, number, removals, alive, found = std::move(found)]() mutable {
            if (alive.lock())
                finishScan(number, removals, std::move(found));
        });
    });
}

void RecordingLibrary::finishScan(std::uint64_t number, std::uint64_t removalsAtStart, std::vector<Recording> found)
{
    if (number != scansStarted_ || removalsAtStart != removals_)
        return;
    const bool changed = found != recordings_;
    recordings_ = std::move(found); // sizes and file flags may change silently
    if (changed)
        emit recordingsChanged();
    if (!hasLoaded_) {
        hasLoaded_ = true;
        emit hasLoadedChanged();
    }
}

std::optional<Recording> RecordingLibrary::recording(const QString& folderName) const
{
    for (const Recording& recording : recordings_)
        if (recording.folderName() == folderName)
            return recording;
    return std::nullopt;
}

bool RecordingLibrary::moveToTrash(const Recording& recording)
{
    // Without the user's data folder Qt cannot make the home Bin and moves the folder into
    // the working directory instead, while reporting success.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty() || !QDir().mkpath(dataFolder))
        return false;
    if (!QFile::moveToTrash(recording.folder))
        return false;
    ++removals_;
    const auto removed = std::erase_if(recordings_, [&](const Recording& r) { return r.folder == recording.folder; });
    if (removed > 0)
        emit recordingsChanged();
    return true;
}

std::optional<std::int64_t> RecordingLibrary::availableSpace() const
{
    QFileInfo location(folder_);
    while (!location.exists()) {
        const QString parent = location.absolutePath();
        if (parent == location.absoluteFilePath())
            return std::nullopt;
        location = QFileInfo(parent);
    }
    QStorageInfo storage(location.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

std::vector<Recording> RecordingLibrary::scan(const QString& folder, std::optional<Date> completeBefore)
{
    std::vector<Recording> found;
    // Loose documents of sessions without a recording are files, and links are never ours.
    const auto entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries)
        if (auto recording = Recording::read(entry.absoluteFilePath())) {
            if (completeBefore)
                RecordingRecovery::complete(*recording, *completeBefore, folder);
            found.push_back(std::move(*recording));
        }
    std::stable_sort(found.begin(), found.end(),
        [](const Recording& a, const Recording& b) { return a.session.start > b.session.start; });
    return found;
}

} // namespace viruro
