#include "sessions/ReplayFiles.h"

#include <QThreadPool>

#include "platform/AacFileReader.h"
#include "platform/MainThread.h"

namespace viruro {

namespace {

// Openings run on a pool of their own: Qt's global pool also takes the fills of the raster
// paint engine, which the window's thread waits for. Two at a time, so a replay chosen
// while an earlier one still opens does not wait for it.
struct OpeningPool : QThreadPool {
    OpeningPool()
    {
        setObjectName(QStringLiteral("Replay openings"));
        setMaxThreadCount(2);
    }
};

} // namespace

ReplayFiles ReplayFiles::open(const Recording& recording)
{
    ReplayFiles files;
    try {
        files.frames.emplace(recording.framesPath(), recording.session.start, recording.session.end);
    } catch (const std::exception&) {
        // The player tells of it as its problem.
    }
    if (recording.hasAudio) {
        try {
            files.audio = std::make_shared<AacFileReader>(recording.audioPath());
        } catch (const std::exception& error) {
            files.audioError = error.what();
        }
    }
    return files;
}

void ReplayFiles::openInBackground(Recording recording, std::function<void(ReplayFiles)> done)
{
    static OpeningPool pool;
    pool.start([recording = std::move(recording), done = std::move(done)]() mutable {
        MainThread::post([files = open(recording), done = std::move(done)]() mutable { done(std::move(files)); });
    });
}

} // namespace viruro
