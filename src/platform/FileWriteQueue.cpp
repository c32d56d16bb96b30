/*
 * Keeps a mutex-guarded deque of pending jobs and one worker thread that takes them from the
 * front. While a job runs, the worker drops the lock and sets writing_. flush() therefore waits
 * for both an empty deque and an idle worker. The destructor sets stopping_, and the worker keeps
 * draining the deque until it is empty before it returns and is joined.
 */
#include "platform/FileWriteQueue.h"

#include <algorithm>
#include <exception>

namespace viruro {

// The thread is started in the initialiser list. The header declares worker_ last, so every member
// it uses is already built.
FileWriteQueue::FileWriteQueue() : worker_([this] { run(); }) {}

FileWriteQueue::~FileWriteQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void FileWriteQueue::write(QString path, std::function<void()> write)
{
    {
        std::lock_guard lock(mutex_);
        // Jobs match on the exact path string, so two spellings of one file stay separate jobs.
        auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& job) { return job.path == path; });
        if (waiting != waiting_.end())
            waiting->write = std::move(write); // in the waiting one's place in the order
        else
            waiting_.push_back(Job{std::move(path), std::move(write)});
    }
    changed_.notify_all();
}

void FileWriteQueue::flush()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !writing_; });
}

void FileWriteQueue::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return; // stopping, with nothing left to write
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        // The lock is released during the write, so other threads can hand over or flush
        // meanwhile.
        lock.unlock();
        try {
            job.write();
        } catch (const std::exception&) {
            // A write reports its own failures; none may end the thread.
        }
        lock.lock();
        writing_ = false;
        // This wakes flush(), which may be waiting for writing_ to clear.
        changed_.notify_all();
    }
}

} // namespace viruro
