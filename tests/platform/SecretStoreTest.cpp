/*
 * Tests SecretStore implementations through their asynchronous handlers. readNow and runNow start
 * one operation and spin a local event loop until its handler quits the loop or a 20-second timer
 * does; on timeout they return an empty optional. exerciseStore takes one account through read,
 * write, overwrite and removal. It runs against the in-memory fake and, when a Secret Service
 * answers, against the keychain store. Other tests check that handlers are deferred and kept in
 * order, and how keychain error codes map to statuses.
 */
#include <optional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include "ServiceGuard.h"
#include "fakes/MemorySecretStore.h"
#include "platform/KeychainSecretStore.h"

namespace viruro {
namespace {

struct ReadResult {
    SecretStatus status;
    QString secret;
};

// Runs the event loop until the store answers (or a generous deadline passes).
std::optional<ReadResult> readNow(SecretStore& store, const QString& account)
{
    std::optional<ReadResult> result;
    QEventLoop loop;
    // The handler stores the answer and ends the loop below; `loop` and `result` must outlive the
    // call, which they do because exec blocks until the handler or the timer ends the loop.
    store.read(account, [&](SecretStatus status, const QString& secret) {
        result = ReadResult{status, secret};
        loop.quit();
    });
    // The timer is parented to the loop, so it is destroyed with the loop if the answer comes
    // first.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    // If the handler already ran inside read(), its quit came before exec and would be lost, so
    // exec is skipped to avoid waiting out the full deadline.
    if (!result)
        loop.exec();
    return result;
}

template <class Operation> std::optional<SecretStatus> runNow(Operation operation)
{
    std::optional<SecretStatus> result;
    QEventLoop loop;
    operation([&](SecretStatus status) {
        result = status;
        loop.quit();
    });
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    if (!result)
        loop.exec();
    return result;
}

// Write, read, replace, delete, read again: the same life for every store.
void exerciseStore(SecretStore& store, const QString& account)
{
    // An account that was never written reads as notFound, not as ok with an empty secret.
    EXPECT_EQ(readNow(store, account)->status, SecretStatus::notFound);
    EXPECT_EQ(runNow([&](auto done) { store.write(account, "s3cret", done); }), SecretStatus::ok);
    auto read = readNow(store, account);
    EXPECT_EQ(read->status, SecretStatus::ok);
    EXPECT_EQ(read->secret, "s3cret");
    // Overwriting with non-ASCII text checks that the secret round-trips as UTF-8 and replaces the
    // earlier value.
    EXPECT_EQ(runNow([&](auto done) { store.write(account, QString::fromUtf8("ünïcode ✓"), done); }),
        SecretStatus::ok);
    EXPECT_EQ(readNow(store, account)->secret, QString::fromUtf8("ünïcode ✓"));
    EXPECT_EQ(runNow([&](auto done) { store.remove(account, done); }), SecretStatus::ok);
    EXPECT_EQ(readNow(store, account)->status, SecretStatus::notFound);
}

TEST(MemorySecretStore, LifeOfAnItem)
{
    MemorySecretStore store;
    exerciseStore(store, "qlabPasscode");
}

TEST(SecretStore, HandlersRunAfterTheCallInOrder)
{
    MemorySecretStore store;
    QStringList seen;
    store.write("a", "1", [&](SecretStatus) { seen << "write 1"; });
    store.write("a", "2", [&](SecretStatus) { seen << "write 2"; });
    store.read("a", [&](SecretStatus, const QString& secret) { seen << "read " + secret; });
    // No handler runs inside the calls that queue the jobs.
    EXPECT_TRUE(seen.isEmpty());
    QCoreApplication::processEvents();
    // The handlers run in call order, and the read sees the second write's value.
    EXPECT_EQ(seen, QStringList({"write 1", "write 2", "read 2"}));
}

TEST(KeychainSecretStore, ErrorsFiveAndSevenMeanNoKeychain)
{
    const std::pair<int, SecretStatus> cases[] = {{0, SecretStatus::ok}, {1, SecretStatus::notFound},
        {2, SecretStatus::failed}, {3, SecretStatus::failed}, {4, SecretStatus::failed},
        {5, SecretStatus::unavailable}, {6, SecretStatus::failed}, {7, SecretStatus::unavailable}};
    // Codes 0 and 1 map to ok and notFound, 5 and 7 to unavailable, and every other code in the
    // table to failed.
    for (auto [error, status] : cases)
        EXPECT_EQ(KeychainSecretStore::statusForError(error), status) << error;
}

TEST(KeychainSecretStore, LifeOfAnItemInTheSecretService)
{
    KeychainSecretStore store("Viruro Live Tests");
    // Each run uses an account of its own, so parallel or aborted runs never meet.
    QString account = "qlabPasscode-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto probe = readNow(store, account);
    ASSERT_TRUE(probe) << "the secret service never answered";
    // A store that reports unavailable means no Secret Service is present, and the test is skipped
    // rather than failed.
    VIRURO_REQUIRE_SERVICE(probe->status != SecretStatus::unavailable, "no Secret Service on the session bus");

    exerciseStore(store, account);

    // Jobs run in order: a later write wins over an earlier one still in flight.
    store.write(account, "first");
    store.write(account, "second");
    EXPECT_EQ(readNow(store, account)->secret, "second");
    EXPECT_EQ(runNow([&](auto done) { store.remove(account, done); }), SecretStatus::ok);
}

} // namespace
} // namespace viruro
