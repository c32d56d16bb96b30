#include "network/AvahiQtPoll.h"

#include <algorithm>
#include <memory>

#include <sys/time.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <avahi-common/timeval.h>

#include "network/AvahiCallback.h"

// Avahi declares these types opaque for the poll adapter to define. One that is freed from
// inside its own callback is marked and destroyed once the callback has returned.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent happened{};
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    bool dispatching = false;
    bool freed = false;
};

struct AvahiTimeout {
    QTimer* timer = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    bool dispatching = false;
    bool freed = false;
};

namespace viruro {

namespace {

QObject* ownerOf(const AvahiPoll* api)
{
    return static_cast<QObject*>(api->userdata);
}

// A notifier or timer whose own signal is still on the stack is deleted once it returns.
void destroy(AvahiWatch* watch, bool fromItsSignal)
{
    for (QObject* notifier : {static_cast<QObject*>(watch->read), static_cast<QObject*>(watch->write)}) {
        if (fromItsSignal)
            notifier->deleteLater();
        else
            delete notifier;
    }
    delete watch;
}

void dispatch(AvahiWatch* watch, AvahiWatchEvent event)
{
    watch->happened = event;
    watch->dispatching = true;
    watch->callback(watch, watch->fd, event, watch->userdata);
    watch->dispatching = false;
    if (watch->freed)
        destroy(watch, true);
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent events)
{
    if (watch->freed)
        return;
    watch->read->setEnabled((events & (AVAHI_WATCH_IN | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP)) != 0);
    watch->write->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* watchNew(
    const AvahiPoll* api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata) noexcept
{
    // Avahi takes a null watch for a failure; nothing thrown may unwind through its C frames.
    // What was made is owned here until the last step that can fail.
    AvahiWatch* made = nullptr;
    guardedAvahiCallback("DNS-SD watch", [&] {
        auto watch = std::make_unique<AvahiWatch>();
        auto read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        auto write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        AvahiWatch* raw = watch.get();
        raw->fd = fd;
        raw->callback = callback;
        raw->userdata = userdata;
        raw->read = read.get();
        raw->write = write.get();
        QObject::connect(raw->read, &QSocketNotifier::activated, raw->read, [raw] { dispatch(raw, AVAHI_WATCH_IN); });
        QObject::connect(raw->write, &QSocketNotifier::activated, raw->write, [raw] { dispatch(raw, AVAHI_WATCH_OUT); });
        read->setParent(ownerOf(api));
        write->setParent(ownerOf(api));
        watchUpdate(raw, events);
        read.release();
        write.release();
        made = watch.release();
    });
    return made;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch)
{
    return watch->dispatching ? watch->happened : AvahiWatchEvent{};
}

void watchFree(AvahiWatch* watch)
{
    watch->read->setEnabled(false);
    watch->write->setEnabled(false);
    if (watch->dispatching)
        watch->freed = true;
    else
        destroy(watch, false);
}

void arm(AvahiTimeout* timeout, const struct timeval* when)
{
    if (timeout->freed)
        return;
    if (when == nullptr) {
        timeout->timer->stop();
        return;
    }
    // Avahi counts in wall-clock time; the timer waits the difference, at most a day.
    AvahiUsec usec = -avahi_age(when);
    AvahiUsec ms = usec <= 0 ? 0 : std::min<AvahiUsec>((usec + 999) / 1000, 24LL * 3600 * 1000);
    timeout->timer->start(static_cast<int>(ms));
}

void destroy(AvahiTimeout* timeout, bool fromItsSignal)
{
    if (fromItsSignal)
        timeout->timer->deleteLater();
    else
        delete timeout->timer;
    delete timeout;
}

AvahiTimeout* timeoutNew(
    const AvahiPoll* api, const struct timeval* when, AvahiTimeoutCallback callback, void* userdata) noexcept
{
    // As watchNew: a failure is a null timeout, never an exception.
    AvahiTimeout* made = nullptr;
    guardedAvahiCallback("DNS-SD timeout", [&] {
        auto timeout = std::make_unique<AvahiTimeout>();
        auto timer = std::make_unique<QTimer>();
        AvahiTimeout* raw = timeout.get();
        raw->timer = timer.get();
        raw->callback = callback;
        raw->userdata = userdata;
        raw->timer->setSingleShot(true);
        QObject::connect(raw->timer, &QTimer::timeout, raw->timer, [raw] {
            raw->dispatching = true;
            raw->callback(raw, raw->userdata);
            raw->dispatching = false;
            if (raw->freed)
                destroy(raw, true);
        });
        timer->setParent(ownerOf(api));
        arm(raw, when);
        timer.release();
        made = timeout.release();
    });
    return made;
}

void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* when)
{
    arm(timeout, when);
}

void timeoutFree(AvahiTimeout* timeout)
{
    timeout->timer->stop();
    if (timeout->dispatching)
        timeout->freed = true;
    else
        destroy(timeout, false);
}

} // namespace

AvahiQtPoll::AvahiQtPoll()
    : owner_(std::make_unique<QObject>())
{
    api_.userdata = owner_.get();
    api_.watch_new = watchNew;
    api_.watch_update = watchUpdate;
    api_.watch_get_events = watchGetEvents;
    api_.watch_free = watchFree;
    api_.timeout_new = timeoutNew;
    api_.timeout_update = timeoutUpdate;
    api_.timeout_free = timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() = default;

} // namespace viruro
