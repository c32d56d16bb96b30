/*
 * post and postLostAudio run on the capture thread: they write to the lock-free ring or add to
 * atomic counters, then write to a nonblocking eventfd. A socket notifier sees the eventfd become
 * readable on the main thread and calls deliverPending, which clears it, logs drops and lost
 * audio, and hands each queued interval to the receiver.
 */
#include "audio/IntervalMailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "audio/AudioLog.h"
#include "common/NumberText.h"

namespace viruro {

IntervalMailbox::IntervalMailbox(std::function<void(const MeasurementInterval&)> receiver, std::size_t capacity)
    : receiver_(std::move(receiver)), ring_(capacity)
{
    // Without an eventfd there is no notifier; intervals then arrive only through explicit
    // deliverPending calls.
    eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0) {
        qCCritical(audioLog).noquote() << "Measurement delivery unavailable:" << qt_error_string(errno);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { deliverPending(); });
}

IntervalMailbox::~IntervalMailbox()
{
    // The notifier goes before the descriptor closes, so it never watches a closed one.
    notifier_.reset();
    if (eventFd_ >= 0)
        close(eventFd_);
}

bool IntervalMailbox::post(const MeasurementInterval& interval)
{
    // On a full ring only the drop is counted; the next delivery logs the total.
    if (ring_.write(&interval, 1) == 0) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    wake();
    return true;
}

void IntervalMailbox::postLostAudio(double seconds)
{
    if (!(seconds > 0))
        return;
    lostSeconds_.fetch_add(seconds, std::memory_order_relaxed);
    wake();
}

void IntervalMailbox::wake()
{
    // eventfd adds up what is written, so several posts before the main thread reads still make
    // one readable count and one delivery.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(eventFd_, &one, sizeof one);
}

void IntervalMailbox::deliverPending()
{
    std::uint64_t count = 0;
    // Reading resets the eventfd's count so the notifier stops firing; with nothing to read, the
    // nonblocking read just fails.
    [[maybe_unused]] const ssize_t read = ::read(eventFd_, &count, sizeof count);
    if (const std::uint64_t dropped = dropped_.exchange(0, std::memory_order_relaxed); dropped > 0)
        qCWarning(audioLog) << "Dropped" << dropped << "measurement intervals while the main thread was busy";
    if (const double lost = lostSeconds_.exchange(0, std::memory_order_relaxed); lost > 0)
        qCWarning(audioLog).noquote() << QStringLiteral("Audio input fell behind: %1 s of audio were lost")
                                             .arg(QString::fromStdString(NumberText::fixed(lost, 3)));
    MeasurementInterval interval;
    // Drains until empty, including intervals posted while the loop runs.
    while (ring_.read(&interval, 1) == 1) {
        if (receiver_)
            receiver_(interval);
    }
}

} // namespace viruro
