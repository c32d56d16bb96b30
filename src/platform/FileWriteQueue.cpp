#include "platform/FileWriteQueue.h"

#include <algorithm>

#include <QSaveFile>

namespace viruro {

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

void FileWriteQueue::write(QString path, Encoder encode, Completion done)
{
    {
        std::lock_guard lock(mutex_);
        auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& job) { return job.path == path; });
        if (waiting != waiting_.end()) {
            // The newer write takes the waiting one's place in the order.
            waiting->encode = std::move(encode);
            waiting->done = std::move(done);
        } else {
            waiting_.push_back(Job{std::move(path), std::move(encode), std::move(done)});
        }
    }
    changed_.notify_all();
}

void FileWriteQueue::flush()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !writing_; });
}

std::optional<QString> FileWriteQueue::writeNow(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return std::nullopt;
    return file.errorString();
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
        lock.unlock();

        std::optional<QString> error;
        bool attempted = false;
        try {
            if (std::optional<QByteArray> bytes = job.encode()) {
                attempted = true;
                error = writeNow(job.path, *bytes);
            }
        } catch (const std::exception& failure) {
            attempted = true;
            error = QString::fromUtf8(failure.what());
        }
        if (job.done && attempted)
            job.done(!error, error.value_or(QString()));

        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

} // namespace viruro
