#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "common/Date.h"
#include "sessions/Recording.h"
#include "measurement/RecordingFormat.h"

namespace viruro {

// The recorded shows in the library folder, newest first. Scans run off the main thread
// and hand their result back to it; only the newest scan's result is taken, and only when
// no recording was moved to the Bin after it started, so a scan never brings back a
// recording that was just removed. Main thread only.
class RecordingLibrary final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<viruro::Recording> recordings READ recordings NOTIFY recordingsChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)

public:
    // Runs a job on some other thread.
    using BackgroundRunner = std::function<void(std::function<void()>)>;

    // Ten measurement frames a second and 64 kbit/s of audio, for one hour.
    static constexpr std::int64_t bytesPerHour = (std::int64_t(RecordingFormat::frameSize) * 10 + 8000) * 3600;

    // `folder` is the library folder ("Sessions"); `runner` runs scans (a thread pool of the
    // library's own when empty).
    explicit RecordingLibrary(QString folder, BackgroundRunner runner = {}, QObject* parent = nullptr);
    ~RecordingLibrary() override;

    const QString& folder() const { return folder_; }
    const std::vector<Recording>& recordings() const { return recordings_; }
    bool hasLoaded() const { return hasLoaded_; }

    // Starts a scan and returns at once.
    void refresh();

    // From now on every scan completes the recordings whose sessions started before
    // `startedBefore` and never ended (RecordingRecovery): the program stopped while they
    // ran. Sessions of this run start later, so the running one is never touched.
    void completeUnfinished(Date startedBefore) { completeBefore_ = startedBefore; }

    // The listed recording whose folder has exactly this name.
    std::optional<Recording> recording(const QString& folderName) const;

    // Moves the recording's folder to the Bin and drops it from the list. False, with the
    // list unchanged, when it could not be moved.
    [[nodiscard]] bool moveToTrash(const Recording& recording);

    // Bytes free for new recordings on the volume of the library folder (of its nearest
    // existing parent before the first recording); nothing when that cannot be read.
    std::optional<std::int64_t> availableSpace() const;

    // Every recording folder in `folder` (damaged ones included), newest start first;
    // recordings that started together keep the listing's order. Unfinished ones that
    // started before `completeBefore` are completed first. Any thread.
    static std::vector<Recording> scan(const QString& folder, std::optional<Date> completeBefore = std::nullopt);

signals:
    void recordingsChanged();
    void hasLoadedChanged();

private:
    void finishScan(std::uint64_t number, std::uint64_t removalsAtStart, std::vector<Recording> found);

    const QString folder_;
    BackgroundRunner runner_;
    std::optional<Date> completeBefore_;
    std::vector<Recording> recordings_;
    bool hasLoaded_ = false;
    std::uint64_t scansStarted_ = 0;
    std::uint64_t removals_ = 0;
    // Results posted to the main thread check that the library still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};

} // namespace viruro
