#pragma once

#include <deque>
#include <functional>

#include "platform/SecretStore.h"

namespace QKeychain {
class Job;
}

namespace viruro {

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC …) through
// QtKeychain and libsecret. Never falls back to storing secrets in plain text: when no
// service answers, operations report `unavailable`. Jobs run one at a time in the order
// they were asked for, so a later write always wins over an earlier one.
class KeychainSecretStore final : public SecretStore {
    Q_OBJECT
public:
    // The service name the items are filed under.
    static constexpr const char* kDefaultService = "Viruro Live";

    explicit KeychainSecretStore(QString service = QString::fromLatin1(kDefaultService), QObject* parent = nullptr);

    void read(const QString& account, ReadHandler done) override;
    void write(const QString& account, const QString& secret, Handler done = {}) override;
    void remove(const QString& account, Handler done = {}) override;

    // QtKeychain's error codes: 5 (no backend) and 7 (other error: no Secret Service on
    // the bus, no bus at all) both mean that there is no keychain to use.
    static SecretStatus statusForError(int error);

private:
    // Starts `job` when every earlier job has finished; `finished` sees it done.
    void enqueue(QKeychain::Job* job, std::function<void(QKeychain::Job&)> finished);
    void startNext();

    QString service_;
    std::deque<QKeychain::Job*> queue_;
    bool running_ = false;
    // No Secret Service is said once, not at every item.
    bool reportedUnavailable_ = false;
};

} // namespace viruro
