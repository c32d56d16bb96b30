#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace viruro::MainThread {

void post(std::function<void()> job)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    QMetaObject::invokeMethod(application, std::move(job), Qt::QueuedConnection);
}

} // namespace viruro::MainThread
