#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QString>

namespace viruro {

// Writes whole files on a thread of its own, so no caller waits for the disk. Each write
// is atomic (QSaveFile: written beside the file, flushed to disk, renamed over it), and
// writes run in the order they were handed over. A write for a file whose earlier write
// still waits takes that one's place, so a burst of saves of one file costs one write.
//
// Any thread may hand writes over. The encoder and the completion run on the writer's
// thread, so whatever they capture must allow that.
class FileWriteQueue {
public:
    // The bytes to write, made on the writer's thread; nothing skips the write.
    using Encoder = std::function<std::optional<QByteArray>()>;
    // Whether the write was saved, with the reason when it was not.
    using Completion = std::function<void(bool saved, const QString& error)>;

    FileWriteQueue();
    // Finishes every write handed over, then stops the thread.
    ~FileWriteQueue();

    FileWriteQueue(const FileWriteQueue&) = delete;
    FileWriteQueue& operator=(const FileWriteQueue&) = delete;

    void write(QString path, Encoder encode, Completion done = {});

    // Waits until every write handed over is done (and any handed over meanwhile).
    void flush();

    // Writes `bytes` to `path` atomically, on the caller's thread; the reason on failure.
    static std::optional<QString> writeNow(const QString& path, const QByteArray& bytes);

private:
    struct Job {
        QString path;
        Encoder encode;
        Completion done;
    };

    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_; // last: started once everything it uses exists
};

} // namespace viruro
