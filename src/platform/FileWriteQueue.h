#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QString>

namespace viruro {

// Runs file writes on a thread of its own, so no caller waits for the disk. Writes run in
// the order they were handed over; a write for a file whose earlier write still waits takes
// that one's place, so a burst of saves of one file costs one write.
//
// Any thread may hand writes over. A write runs on the queue's thread, so whatever it
// captures must allow that; it reports its own failures (an exception is caught and lost).
class FileWriteQueue {
public:
    FileWriteQueue();
    // Runs every write handed over, then stops the thread.
    ~FileWriteQueue();

    FileWriteQueue(const FileWriteQueue&) = delete;
    FileWriteQueue& operator=(const FileWriteQueue&) = delete;

    // `write` writes the file at `path` (AtomicFile::write, as a rule).
    void write(QString path, std::function<void()> write);

    // Waits until every write handed over is done (and any handed over meanwhile).
    void flush();

private:
    struct Job {
        QString path;
        std::function<void()> write;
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
