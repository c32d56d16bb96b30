/*
 * Stores secrets through QtKeychain jobs that run strictly one after another. read, write and
 * remove each build a job parented to this store. Each passes the job to enqueue with a handler
 * that maps the job's error to a SecretStatus. enqueue connects the job's finished signal, appends
 * the job and queues a call to startNext. startNext starts the front job only when none is
 * running. Each finish logs failures, clears running_, calls the handler and starts the next job.
 * Jobs delete themselves once finished.
 */
#include "platform/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include "platform/SettingsLog.h"

namespace viruro {

KeychainSecretStore::KeychainSecretStore(QString service, QObject* parent)
    : SecretStore(parent), service_(std::move(service))
{
}

// Any code not listed here counts as failed, and enqueue logs such codes item by item.
SecretStatus KeychainSecretStore::statusForError(int error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStatus::ok;
    case QKeychain::EntryNotFound:
        return SecretStatus::notFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::OtherError:
        return SecretStatus::unavailable;
    default:
        return SecretStatus::failed;
    }
}

void KeychainSecretStore::read(const QString& account, ReadHandler done)
{
    auto job = new QKeychain::ReadPasswordJob(service_, this);
    job->setKey(account);
    enqueue(job, [done = std::move(done)](QKeychain::Job& finished) {
        SecretStatus status = statusForError(finished.error());
        // The text is read only when the status is ok; any other status hands the handler an empty
        // string.
        QString secret = status == SecretStatus::ok ? static_cast<QKeychain::ReadPasswordJob&>(finished).textData()
                                                    : QString();
        if (done)
            done(status, secret);
    });
}

void KeychainSecretStore::write(const QString& account, const QString& secret, Handler done)
{
    auto job = new QKeychain::WritePasswordJob(service_, this);
    job->setKey(account);
    job->setTextData(secret);
    enqueue(job, [done = std::move(done)](QKeychain::Job& finished) {
        if (done)
            done(statusForError(finished.error()));
    });
}

void KeychainSecretStore::remove(const QString& account, Handler done)
{
    auto job = new QKeychain::DeletePasswordJob(service_, this);
    job->setKey(account);
    enqueue(job, [done = std::move(done)](QKeychain::Job& finished) {
        if (done)
            done(statusForError(finished.error()));
    });
}

void KeychainSecretStore::enqueue(QKeychain::Job* job, std::function<void(QKeychain::Job&)> finished)
{
    // Plain-text fallback stays off: a secret goes to the Secret Service or nowhere.
    job->setInsecureFallback(false);
    // The job deletes itself after emitting finished, so queue_ holds each pointer only until
    // startNext pops it.
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [this, finished = std::move(finished)](QKeychain::Job* done) {
        SecretStatus status = statusForError(done->error());
        // An unavailable keychain is warned about once per store, not for every item.
        if (status == SecretStatus::failed) {
            qCWarning(viruroSettingsLog) << "Keychain item" << done->key() << "in" << service_
                                         << "failed:" << done->errorString();
        } else if (status == SecretStatus::unavailable && !reportedUnavailable_) {
            reportedUnavailable_ = true;
            qCWarning(viruroSettingsLog) << "No keychain answers; secrets are kept for this run only";
        }
        // running_ is cleared before the handler runs, and startNext follows it, so the next job
        // starts right after, including one the handler queued.
        running_ = false;
        finished(*done);
        startNext();
    });
    queue_.push_back(job);
    // Started from the event loop, so no handler can run inside the caller's call.
    QMetaObject::invokeMethod(this, &KeychainSecretStore::startNext, Qt::QueuedConnection);
}

void KeychainSecretStore::startNext()
{
    // Several queued calls can arrive for one job. This guard makes every call but the first do
    // nothing while a job runs.
    if (running_ || queue_.empty())
        return;
    running_ = true;
    QKeychain::Job* job = queue_.front();
    queue_.pop_front();
    job->start();
}

} // namespace viruro
