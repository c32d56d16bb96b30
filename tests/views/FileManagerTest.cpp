/*
 * Tests FileManager::showItem in two cases: with a service on the session bus that exports the
 * FileManager1 interface, and with no such service. The helper show builds a FileManager whose
 * open callback records each folder it is given and returns a chosen answer, then waits until the
 * shown callback has reported. On the bus the item must be shown without the folder being opened.
 * Without the service, the callback's folder and its answer decide the outcome.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "ServiceGuard.h"
#include "views/common/FileManager.h"

using namespace viruro;
using namespace std::chrono_literals;

namespace {

// A file manager on the session bus that only records what it was asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Every URI passed to ShowItems, appended in the order of the calls.
    QStringList shown;

public slots:
    // Exported as a D-Bus method through ExportAllSlots; the second argument is ignored.
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

struct Outcome {
    // Stays empty until showItem calls back, which is what show waits for.
    std::optional<bool> shown;
    QList<QUrl> opened;
};

// Asks `fileManager` to show `path` and waits for its answer.
Outcome show(const QString& service, bool opens, const QString& path)
{
    Outcome outcome;
    // Passed to showItem together with the callback, and alive until show returns.
    QObject context;
    FileManager fileManager(service, [&outcome, opens](const QUrl& folder) {
        outcome.opened << folder;
        return opens;
    });
    fileManager.showItem(path, &context, [&outcome](bool shown) { outcome.shown = shown; });
    test::waitUntil([&] { return outcome.shown.has_value(); }, viruro::test::patience);
    return outcome;
}

} // namespace

TEST(FileManager, TheBusFileManagerShowsTheItemSelectedInItsFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    VIRURO_REQUIRE_SERVICE(bus.isConnected(), "no session bus");
    // The process id makes the service name unique to this run.
    const QString service = QStringLiteral("org.viruro.test.FileManager%1").arg(QCoreApplication::applicationPid());
    FakeFileManager fake;
    ASSERT_TRUE(bus.registerObject(
        QStringLiteral("/org/freedesktop/FileManager1"), &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    QTemporaryDir folder;
    const Outcome outcome = show(service, false, folder.path());
    bus.unregisterService(service);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));

    EXPECT_EQ(outcome.shown, true);
    // The folder reaches ShowItems as a file URL.
    EXPECT_EQ(fake.shown, QStringList{QUrl::fromLocalFile(folder.path()).toString()});
    EXPECT_TRUE(outcome.opened.isEmpty()) << "the folder is not opened a second time";
}

TEST(FileManager, WithoutOneOnTheBusTheFolderOpensOrTheFailureIsTold)
{
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("audio.aac"));
    QFile(file).open(QIODevice::WriteOnly);
    // No service is registered under this name, so showItem has to fall back to the open callback.
    const QString nobody = QStringLiteral("org.viruro.test.NoFileManager");

    struct Case {
        QString path;
        bool opens;
        QUrl opened;
    };
    // A file's path opens the folder that holds it; when the callback returns false, shown is
    // false as well.
    const Case cases[] = {
        {folder.path(), true, QUrl::fromLocalFile(folder.path())},
        {file, true, QUrl::fromLocalFile(folder.path())},
        {folder.path(), false, QUrl::fromLocalFile(folder.path())},
    };
    for (const Case& c : cases) {
        const Outcome outcome = show(nobody, c.opens, c.path);
        EXPECT_EQ(outcome.shown, c.opens) << c.path.toStdString();
        EXPECT_EQ(outcome.opened, QList<QUrl>{c.opened}) << c.path.toStdString();
    }
}

#include "FileManagerTest.moc"
