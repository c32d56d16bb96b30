/*
 * Reports reach the main thread through MainThread::post and run only while the shared open flag
 * is true; the destructor clears it, dropping reports still queued. fail() posts at most once per
 * handle.
 */
#include "network/AvahiReports.h"

#include "platform/MainThread.h"

namespace viruro {

void AvahiReports::Sender::post(std::function<void()> report) const
{
    MainThread::post([open = open_, report = std::move(report)] {
        if (*open)
            report();
    });
}

AvahiReports::AvahiReports() : open_(std::make_shared<bool>(true)) {}

AvahiReports::~AvahiReports()
{
    *open_ = false;
}

void AvahiReports::fail(const std::function<void(const std::string&)>& onFailed, const std::string& error)
{
    if (failed_)
        return;
    failed_ = true;
    post([&onFailed, error] {
        if (onFailed)
            onFailed(error);
    });
}

} // namespace viruro
