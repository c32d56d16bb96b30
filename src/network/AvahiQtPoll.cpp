#include "network/AvahiQtPoll.h"

#include <algorithm>

#include <sys/time.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <avahi-common/timeval.h>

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

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata)
{
    auto* watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->read = new QSocketNotifier(fd, QSocketNotifier::Read, ownerOf(api));
    watch->write = new QSocketNotifier(fd, QSocketNotifier::Write, ownerOf(api));
    QObject::connect(watch->read, &QSocketNotifier::activated, watch->read,
        [watch] { dispatch(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->write, &QSocketNotifier::activated, watch->write,
        [watch] { dispatch(watch, AVAHI_WATCH_OUT); });
    watchUpdate(watch, events);
    return watch;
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

AvahiTimeout* timeoutNew(const AvahiPoll* api, const struct timeval* when, AvahiTimeoutCallback callback, void* userdata)
{
    auto* timeout = new AvahiTimeout;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer = new QTimer(ownerOf(api));
    timeout->timer->setSingleShot(true);
    QObject::connect(timeout->timer, &QTimer::timeout, timeout->timer, [timeout] {
        timeout->dispatching = true;
        timeout->callback(timeout, timeout->userdata);
        timeout->dispatching = false;
        if (timeout->freed)
            destroy(timeout, true);
    });
    arm(timeout, when);
    return timeout;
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
