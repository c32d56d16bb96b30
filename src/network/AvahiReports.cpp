#include "network/AvahiReports.h"

namespace viruro {

void AvahiReports::post(std::function<void()> report)
{
    QMetaObject::invokeMethod(&context_, std::move(report), Qt::QueuedConnection);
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
