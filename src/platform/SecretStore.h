#pragma once

#include <functional>

#include <QObject>
#include <QString>

namespace viruro {

// The outcome of one secret-store operation.
enum class SecretStatus {
    ok,
    // Reading or removing an item that does not exist.
    notFound,
    // No secret service answers: callers keep the secret in memory for the run.
    unavailable,
    failed,
};

// Generic-password items keyed by an account name. Operations run in the order they were
// asked for; each handler runs later on the caller's thread, never inside the call.
// A secret is never logged by a store.
class SecretStore : public QObject {
    Q_OBJECT
public:
    using ReadHandler = std::function<void(SecretStatus, const QString& secret)>;
    using Handler = std::function<void(SecretStatus)>;

    using QObject::QObject;

    virtual void read(const QString& account, ReadHandler done) = 0;
    // Replaces the item in one step: an existing secret is never removed first.
    virtual void write(const QString& account, const QString& secret, Handler done = {}) = 0;
    virtual void remove(const QString& account, Handler done = {}) = 0;
};

} // namespace viruro
