#pragma once

#include <map>

#include "platform/SecretStore.h"

namespace viruro {

// Stands in for the desktop's secret service: secrets held in memory for the life of the
// object, nothing written anywhere, handlers run later as the real store runs them.
class MemorySecretStore final : public SecretStore {
    Q_OBJECT
public:
    using SecretStore::SecretStore;

    void read(const QString& account, ReadHandler done) override;
    void write(const QString& account, const QString& secret, Handler done = {}) override;
    void remove(const QString& account, Handler done = {}) override;

private:
    std::map<QString, QString> secrets_;
};

} // namespace viruro
