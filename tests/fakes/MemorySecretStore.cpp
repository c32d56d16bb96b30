/*
 * Keeps secrets in a map keyed by account for the object's lifetime. Each operation changes the
 * map immediately but reports its outcome through a handler queued on the event loop, never from
 * inside the call.
 */
#include "fakes/MemorySecretStore.h"

#include <QMetaObject>

namespace viruro {

namespace {

// Handlers run from the event loop, as with a real secret service.
template <class Call> void later(QObject* context, Call call)
{
    // A queued invocation runs on the context's thread once its event loop next runs, and it is
    // dropped if the context is destroyed first.
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace

void MemorySecretStore::read(const QString& account, ReadHandler done)
{
    auto it = secrets_.find(account);
    SecretStatus status = it == secrets_.end() ? SecretStatus::notFound : SecretStatus::ok;
    QString secret = it == secrets_.end() ? QString() : it->second;
    // Status and secret are captured at call time, so a later write does not change what this read
    // reports.
    if (done)
        later(this, [done = std::move(done), status, secret] { done(status, secret); });
}

void MemorySecretStore::write(const QString& account, const QString& secret, Handler done)
{
    // Overwrites any existing secret and always reports ok.
    secrets_[account] = secret;
    if (done)
        later(this, [done = std::move(done)] { done(SecretStatus::ok); });
}

void MemorySecretStore::remove(const QString& account, Handler done)
{
    // `erase` returns the number removed, so a missing account reports notFound.
    SecretStatus status = secrets_.erase(account) > 0 ? SecretStatus::ok : SecretStatus::notFound;
    if (done)
        later(this, [done = std::move(done), status] { done(status); });
}

} // namespace viruro
