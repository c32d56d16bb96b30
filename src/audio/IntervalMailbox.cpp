#include "audio/IntervalMailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "audio/AudioLog.h"

namespace viruro {

IntervalMailbox::IntervalMailbox(std::function<void(const MeasurementInterval&)> receiver, std::size_t capacity)
    : receiver_(std::move(receiver)), ring_(capacity)
{
    eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0) {
        qCCritical(audioLog).noquote() << "Measurement delivery unavailable:" << qt_error_string(errno);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { deliver(); });
}

IntervalMailbox::~IntervalMailbox()
{
    notifier_.reset();
    if (eventFd_ >= 0)
        close(eventFd_);
}

bool IntervalMailbox::post(const MeasurementInterval& interval)
{
    if (ring_.write(&interval, 1) == 0) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(eventFd_, &one, sizeof one);
    return true;
}

void IntervalMailbox::deliver()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(eventFd_, &count, sizeof count);
    if (const std::uint64_t dropped = dropped_.exchange(0, std::memory_order_relaxed); dropped > 0)
        qCWarning(audioLog) << "Dropped" << dropped << "measurement intervals while the main thread was busy";
    MeasurementInterval interval;
    while (ring_.read(&interval, 1) == 1) {
        if (receiver_)
            receiver_(interval);
    }
}

} // namespace viruro
