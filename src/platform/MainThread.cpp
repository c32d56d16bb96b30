#include "platform/MainThread.h"

#include <deque>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace viruro::MainThread {

namespace {

// Runs the queued jobs on the application's thread, one per event, in the order they came.
// The jobs themselves pass through a mutex rather than Qt's event queue: the mutex orders
// what the posting thread wrote before the job runs, also where ThreadSanitizer can see it.
class Dispatcher final : public QObject {
public:
    explicit Dispatcher(QCoreApplication& application);
    ~Dispatcher() override;

    // Queues `job`; dropped when there is no dispatcher (no application).
    static void post(std::function<void()> job);

protected:
    bool event(QEvent* event) override;

private:
    static const QEvent::Type runJob;

    std::deque<std::function<void()>> jobs_; // guarded by lock()
};

// Guards the dispatcher's existence and its queue.
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

Dispatcher* current = nullptr; // guarded by lock()

const QEvent::Type Dispatcher::runJob = static_cast<QEvent::Type>(QEvent::registerEventType());

Dispatcher::Dispatcher(QCoreApplication& application) : QObject(&application)
{
    const std::lock_guard guard(lock());
    current = this;
}

Dispatcher::~Dispatcher()
{
    const std::lock_guard guard(lock());
    if (current == this)
        current = nullptr;
}

void Dispatcher::post(std::function<void()> job)
{
    const std::lock_guard guard(lock());
    if (current == nullptr)
        return;
    current->jobs_.push_back(std::move(job));
    // Under the lock, so the dispatcher cannot go away meanwhile; a queued event of a
    // deleted receiver is dropped by Qt.
    QCoreApplication::postEvent(current, new QEvent(runJob));
}

bool Dispatcher::event(QEvent* event)
{
    // The event was made under the lock on the posting thread: it is read under it too.
    bool ours = false;
    std::function<void()> job;
    {
        const std::lock_guard guard(lock());
        ours = event->type() == runJob;
        if (ours && !jobs_.empty()) {
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
    }
    if (!ours)
        return QObject::event(event);
    if (job)
        job();
    return true;
}

void createDispatcher()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        new Dispatcher(*application);
}

} // namespace

// Every application gets its dispatcher as it is made, on its own thread.
Q_COREAPP_STARTUP_FUNCTION(createDispatcher)

void post(std::function<void()> job)
{
    if (job)
        Dispatcher::post(std::move(job));
}

} // namespace viruro::MainThread
