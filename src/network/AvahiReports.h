#pragma once

#include <functional>
#include <memory>
#include <string>

namespace viruro {

// Hands reports to one handle on the main thread from the event loop, so that its owner never
// hears of anything inside Avahi's thread, inside Avahi's callbacks or inside its own calls.
// Reports still on their way when the handle goes are dropped. Owned by the handle, on the
// main thread.
class AvahiReports {
public:
    // What the Avahi thread posts through. Copyable; any thread.
    class Sender {
    public:
        // Runs `report` on the main thread while the handle lives. What it holds is freed on
        // either thread: plain values and the handle's address only.
        void post(std::function<void()> report) const;

    private:
        friend class AvahiReports;
        explicit Sender(std::shared_ptr<const bool> open) : open_(std::move(open)) {}

        // Read and written on the main thread only.
        std::shared_ptr<const bool> open_;
    };

    AvahiReports();
    ~AvahiReports();
    AvahiReports(const AvahiReports&) = delete;
    AvahiReports& operator=(const AvahiReports&) = delete;

    Sender sender() const { return Sender(open_); }
    void post(std::function<void()> report) const { sender().post(std::move(report)); }
    // Posts `onFailed(error)` the first time only: a handle fails once.
    void fail(const std::function<void(const std::string&)>& onFailed, const std::string& error);
    bool failed() const { return failed_; }

private:
    std::shared_ptr<bool> open_;
    bool failed_ = false;
};

} // namespace viruro
