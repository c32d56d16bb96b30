#pragma once

#include <functional>
#include <string>

#include <QObject>

namespace viruro {

// Hands a handle's reports to its owner from the event loop, so the owner never hears of
// anything inside Avahi's callbacks or inside its own calls; reports still pending when the
// handle goes are dropped with it.
class AvahiReports {
public:
    void post(std::function<void()> report);
    // Posts `onFailed(error)` the first time only: a handle fails once.
    void fail(const std::function<void(const std::string&)>& onFailed, const std::string& error);
    bool failed() const { return failed_; }

private:
    QObject context_;
    bool failed_ = false;
};

} // namespace viruro
