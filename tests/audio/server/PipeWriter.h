#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <thread>
#include <vector>

#include <QFile>
#include <QString>

namespace viruro::test {

// Writes 32-bit float samples into the named pipe of a pipe source from a thread of its own.
class PipeWriter {
public:
    PipeWriter(const QString& path, std::vector<float> samples)
        : samples_(std::move(samples))
    {
        descriptor_ = open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    }
    ~PipeWriter()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    // True once every sample is in the pipe.
    bool isDone() const { return done_; }
    // True once every sample was read from the pipe.
    bool isDrained() const
    {
        int waiting = 0;
        return done_ && ioctl(descriptor_, FIONREAD, &waiting) == 0 && waiting == 0;
    }
    // Writes as fast as the pipe takes the samples, or, given a rate, no faster than a
    // source of that many samples a second would deliver them.
    void start(std::size_t samplesPerSecond = 0)
    {
        thread_ = std::thread([this, samplesPerSecond] {
            const auto* bytes = reinterpret_cast<const char*>(samples_.data());
            const std::size_t total = samples_.size() * sizeof(float);
            std::size_t left = total;
            const auto started = std::chrono::steady_clock::now();
            // Non-blocking with a short poll, so a source that stops reading (a failed test)
            // cannot keep the test waiting on a full pipe forever.
            while (left > 0 && !stopping_) {
                std::size_t allowed = left;
                if (samplesPerSecond > 0) {
                    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
                    const auto due = static_cast<std::size_t>(elapsed.count() * double(samplesPerSecond)) * sizeof(float);
                    allowed = std::min(left, due > total - left ? due - (total - left) : 0);
                    if (allowed == 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        continue;
                    }
                }
                pollfd writable{descriptor_, POLLOUT, 0};
                if (poll(&writable, 1, 100) <= 0)
                    continue;
                const ssize_t written = write(descriptor_, bytes, std::min<std::size_t>(allowed, 19200));
                if (written < 0 && errno == EAGAIN)
                    continue;
                if (written <= 0)
                    return;
                bytes += written;
                left -= static_cast<std::size_t>(written);
            }
            done_ = left == 0;
        });
    }

private:
    int descriptor_ = -1;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> done_ = false;
    std::vector<float> samples_;
    std::thread thread_;
};

} // namespace viruro::test
