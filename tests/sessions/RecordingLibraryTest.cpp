/*
 * Tests RecordingLibrary in two forms: the static scan that lists a library folder's recording
 * folders newest first with their size, audio and measurement flags and damage state, and an
 * instance that refreshes that list through a background runner and signals changes to the main
 * thread. The fixture builds recordings in a temporary directory by writing a session document and
 * sized filler files. heldRunner queues scan jobs so a test can run them in any order, and
 * processing events then delivers each result. The tests cover ordering, damaged folders, change
 * suppression, a move to the Trash racing a scan, stale scans, free space, and a refresh that
 * completes while Qt's global pool is fully blocked.
 */
#include "sessions/RecordingLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/time.h>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "EnvironmentScope.h"
#include "EventLoopWait.h"
#include "LogCapture.h"
#include "common/Json.h"

namespace viruro {
namespace {

using test::utc;

class RecordingLibraryTest : public ::testing::Test {
protected:
    // The library sits inside the temporary directory and exists only once addRecording's mkpath
    // creates it, so a test that adds nothing scans a folder that is not there.
    QString library() const { return dir.filePath("Sessions"); }

    // A recording folder whose session started at `start`, with `files` beside session.json.
    QString addRecording(const QString& name, Date start, const std::map<QString, qint64>& files = {})
    {
        QString folder = QDir(library()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        ShowSession session("Show", start, "A / Fast", name.toStdString());
        // The start written here is what scan sorts by, not the folder name.
        writeFile(QDir(folder).filePath("session.json"), QByteArray::fromStdString(json::dump(session.toJson())));
        for (const auto& [file, size] : files)
            writeFile(QDir(folder).filePath(file), QByteArray(size, 'x'));
        return folder;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // ASSERT inside a void helper ends only the helper: the test records the failure and goes
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QStringList names(const std::vector<Recording>& recordings)
    {
        QStringList list;
        for (const auto& recording : recordings)
            list << recording.folderName();
        return list;
    }

    // Scans run when the test says, in the order it says.
    RecordingLibrary::BackgroundRunner heldRunner()
    {
        // Jobs pile up in refresh order and nothing runs them, so index 0 is the first refresh's
        // scan.
        return [this](std::function<void()> job) { heldScans.push_back(std::move(job)); };
    }

    void runScan(std::size_t index)
    {
        // at() throws when no scan with that index was queued.
        heldScans.at(index)();
        // Running the job only posts its result; processing events delivers it to the library on
        // this thread.
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::vector<std::function<void()>> heldScans;
};

TEST_F(RecordingLibraryTest, ListsRecordingFoldersNewestFirst)
{
    addRecording("b", utc("2026-12-14T20:00:00Z"));
    addRecording("a", utc("2026-12-14T19:00:00Z"));
    addRecording("c", utc("2026-12-14T21:00:00Z"));
    // Created in the order b, a, c with starts at 20:00, 19:00 and 21:00, they come back by start,
    // newest first.
    EXPECT_EQ(names(RecordingLibrary::scan(library())), QStringList({"c", "b", "a"}));
    // A library folder that does not exist scans as empty rather than failing.
    EXPECT_TRUE(RecordingLibrary::scan(dir.filePath("missing")).empty());
}

TEST_F(RecordingLibraryTest, ReadsFlagsAndSizeOfTheFolderItself)
{
    const QString full = addRecording("full", utc("2026-12-14T20:00:00Z"),
        {{"audio.aac", 28'800}, {"measurements.viruro", 22'464}, {".hidden", 10}});
    QDir(full).mkdir("sub");
    writeFile(QDir(full).filePath("sub/inner"), QByteArray(5000, 'x'));
    QFile::link(QDir(full).filePath("audio.aac"), QDir(full).filePath("link.aac"));
    addRecording("silent", utc("2026-12-14T19:00:00Z"), {{"measurements.viruro", 32}});

    const auto recordings = RecordingLibrary::scan(library());
    ASSERT_EQ(recordings.size(), 2u);
    const qint64 document = QFileInfo(QDir(full).filePath("session.json")).size();
    // Only regular files directly in the folder count: session.json, the two named files and the
    // hidden one, while the 5000 bytes under sub and the link are left out.
    EXPECT_EQ(recordings[0].size, document + 28'800 + 22'464 + 10);
    EXPECT_TRUE(recordings[0].hasAudio);
    EXPECT_TRUE(recordings[0].hasMeasurements);
    EXPECT_FALSE(recordings[1].hasAudio);
    EXPECT_TRUE(recordings[1].hasMeasurements);
    EXPECT_EQ(RecordingLibrary::bytesPerHour, 51'264'000);
}

TEST_F(RecordingLibraryTest, ListsDamagedRecordingsAndLeavesOutWhatIsNotOne)
{
    // Captures what is logged under this category so each damaged folder's message can be counted.
    const test::LogCapture log("Viruro.Recording");
    addRecording("good", utc("2026-12-14T20:00:00Z"));
    // Damaged: a document that is empty, missing beside measurements, or cut short.
    QDir(library()).mkdir("2026-12-14T21-00-00");
    writeFile(QDir(library()).filePath("2026-12-14T21-00-00/session.json"), "");
    // Measurements without any session.json; the -2 suffix does not stop the name giving a start
    // time.
    QDir(library()).mkdir("2026-12-14T19-00-00-2");
    writeFile(QDir(library()).filePath("2026-12-14T19-00-00-2/measurements.viruro"), QByteArray(32, 'x'));
    QDir(library()).mkdir("renamed");
    // A cut-short document in a folder whose name gives no time, so its start comes from the
    // modification time set below.
    writeFile(QDir(library()).filePath("renamed/session.json"), R"({"id":"5A)");
    writeFile(QDir(library()).filePath("renamed/audio.aac"), QByteArray(100, 'x'));
    const timeval lastChange[2] = {{1'797'206'400, 0}, {1'797'206'400, 0}}; // 2026-12-14T00:00:00Z
    ASSERT_EQ(::utimes(QFile::encodeName(QDir(library()).filePath("renamed")).constData(), lastChange), 0);
    // Not recordings at all.
    QDir(library()).mkdir("no-files");
    writeFile(QDir(library()).filePath("2026-12-14T18-00-00.json"),
        QByteArray::fromStdString(json::dump(ShowSession("Loose", utc("2026-12-14T18:00:00Z"), "A / Fast", {}).toJson())));
    // A link to a recording elsewhere is not one of ours.
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath("outside");
    QDir().mkpath(outside);
    writeFile(QDir(outside).filePath("session.json"),
        QByteArray::fromStdString(json::dump(ShowSession("Outside", utc("2026-12-14T22:00:00Z"), "A / Fast", {}).toJson())));
    ASSERT_TRUE(QFile::link(outside, QDir(library()).filePath("linked")));

    const auto recordings = RecordingLibrary::scan(library());
    // Sorted by start: the empty document at 21:00, good at 20:00, the measurements-only folder at
    // 19:00, and renamed at midnight.
    ASSERT_EQ(names(recordings), QStringList({"2026-12-14T21-00-00", "good", "2026-12-14T19-00-00-2", "renamed"}));
    EXPECT_FALSE(recordings[1].isDamaged);
    for (std::size_t i : {0, 2, 3}) {
        const Recording& damaged = recordings[i];
        EXPECT_TRUE(damaged.isDamaged) << i;
        // A damaged entry falls back to its folder name as session name and a null Uuid, and its
        // folder path appears in the log exactly once.
        EXPECT_EQ(damaged.session.name, damaged.folderName().toStdString());
        EXPECT_EQ(damaged.session.id, Uuid());
        EXPECT_EQ(log.count(damaged.folder), 1) << "each damaged folder is logged";
    }
    EXPECT_EQ(recordings[0].session.start, utc("2026-12-14T21:00:00Z"));
    EXPECT_EQ(recordings[2].session.start, utc("2026-12-14T19:00:00Z"));
    EXPECT_EQ(recordings[3].session.start, utc("2026-12-14T00:00:00Z"));
    EXPECT_TRUE(recordings[3].hasAudio);
    // 100 bytes of audio plus the 9 bytes of the cut-short document.
    EXPECT_EQ(recordings[3].size, 100 + 9);
    // A rescan finds the same list, so nothing is published again.
    EXPECT_EQ(RecordingLibrary::scan(library()), recordings);
}

TEST_F(RecordingLibraryTest, RefreshPublishesOnlyRealChanges)
{
    const QString folder = addRecording("show", utc("2026-12-14T20:00:00Z"));
    // heldRunner keeps every scan queued until the test runs it.
    RecordingLibrary library(this->library(), heldRunner());
    int listChanges = 0;
    int loaded = 0;
    QObject::connect(&library, &RecordingLibrary::recordingsChanged, [&] { ++listChanges; });
    QObject::connect(&library, &RecordingLibrary::hasLoadedChanged, [&] { ++loaded; });

    // refresh only queues a scan, so hasLoaded stays false until a result is delivered.
    library.refresh();
    EXPECT_FALSE(library.hasLoaded());
    runScan(0);
    EXPECT_TRUE(library.hasLoaded());
    EXPECT_EQ(listChanges, 1);
    ASSERT_TRUE(library.recording("show"));
    // Lookup by folder name is case-sensitive.
    EXPECT_FALSE(library.recording("SHOW"));

    // A new audio file changes only the size and hasAudio of the existing entry.
    writeFile(QDir(folder).filePath("audio.aac"), QByteArray(100, 'x'));
    library.refresh();
    runScan(1);
    EXPECT_EQ(listChanges, 1); // only a size and a flag changed
    // hasLoadedChanged fired once, for the first load, and not again.
    EXPECT_EQ(loaded, 1);
    // The stored list still took the new flag, though no change was announced.
    EXPECT_TRUE(library.recordings()[0].hasAudio);
}

TEST_F(RecordingLibraryTest, ScanStartedBeforeAMoveToTheBinCannotBringTheRecordingBack)
{
    // The Bin lives in a fresh home of the test's own, whose data folder does not exist yet.
    const QTemporaryDir home;
    // HOME points at the temporary home and XDG_DATA_HOME is unset, so the generic data location,
    // and the Trash with it, resolves inside that home.
    const test::EnvironmentScope homeScope("HOME", home.path().toLocal8Bit().constData());
    const test::EnvironmentScope dataScope("XDG_DATA_HOME", nullptr);
    const QString bin = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Trash");
    // Keeps test folders out of the real user's Trash.
    ASSERT_TRUE(bin.startsWith(home.path()));

    addRecording("keep", utc("2026-12-14T20:00:00Z"));
    addRecording("drop", utc("2026-12-14T21:00:00Z"));
    RecordingLibrary library(this->library(), heldRunner());
    library.refresh();
    runScan(0);
    ASSERT_EQ(names(library.recordings()), QStringList({"drop", "keep"}));

    library.refresh(); // scan 1 sees both folders
    // Scan 1 runs while both folders exist, but its result stays undelivered until events are
    // processed.
    heldScans[1]();
    // Moving removes the entry from the list at once, without waiting for a scan.
    ASSERT_TRUE(library.moveToTrash(*library.recording("drop")));
    EXPECT_EQ(names(library.recordings()), QStringList({"keep"}));
    EXPECT_FALSE(QFileInfo::exists(QDir(this->library()).filePath("drop")));
    // The folder lands under files/ in the Trash with its contents.
    EXPECT_TRUE(QFileInfo::exists(QDir(bin).filePath("files/drop/session.json")));
    QCoreApplication::processEvents(); // scan 1's result arrives
    EXPECT_EQ(names(library.recordings()), QStringList({"keep"}));

    // A folder removed behind the library's back cannot be moved; the list keeps it.
    const Recording keep = *library.recording("keep");
    QDir(keep.folder).removeRecursively();
    // moveToTrash reports failure for a folder already gone and leaves the list as it was.
    EXPECT_FALSE(library.moveToTrash(keep));
    EXPECT_EQ(names(library.recordings()), QStringList({"keep"}));
}

TEST_F(RecordingLibraryTest, OnlyTheNewestScanSetsTheList)
{
    addRecording("first", utc("2026-12-14T20:00:00Z"));
    RecordingLibrary library(this->library(), heldRunner());
    library.refresh();
    // Scan 0's result is posted but not yet delivered.
    heldScans[0](); // an old scan that saw only "first" …
    addRecording("second", utc("2026-12-14T21:00:00Z"));
    library.refresh();
    runScan(1);
    // Scan 1 is newer, so its list is the one kept; scan 0's older result must be discarded
    // whenever it is handled.
    EXPECT_EQ(names(library.recordings()), QStringList({"second", "first"}));
    QCoreApplication::processEvents(); // … finishes last and is dropped
    EXPECT_EQ(names(library.recordings()), QStringList({"second", "first"}));
}

TEST_F(RecordingLibraryTest, FreeSpaceBeforeTheFirstRecording)
{
    // Neither the library nor its parent folders exist, yet availableSpace must give a positive
    // figure.
    RecordingLibrary library(QDir(dir.filePath("not/made/yet")).filePath("Sessions"));
    const auto space = library.availableSpace();
    ASSERT_TRUE(space);
    EXPECT_GT(*space, 0);
}

TEST_F(RecordingLibraryTest, RefreshOnItsOwnPoolReachesTheMainThreadWhileQtsPoolIsBusy)
{
    addRecording("show", utc("2026-12-14T20:00:00Z"));
    // Every thread of Qt's global pool held, as by a long fill: the scan does not wait for it.
    QThreadPool& global = *QThreadPool::globalInstance();
    QSemaphore release;
    // One task per global pool thread, each blocked on the semaphore, leaves the pool no free
    // thread.
    for (int i = 0; i < global.maxThreadCount(); ++i)
        global.start([&release] { release.acquire(); });
    // Built without a runner, so the library schedules its scans itself.
    RecordingLibrary library(this->library());
    library.refresh();
    const bool loaded = test::waitUntil([&] { return library.hasLoaded(); }, viruro::test::patience);
    // Unblocks the tasks before asserting, so a failed wait does not leave the pool held;
    // waitForDone then makes sure no task still uses `release` once it goes out of scope.
    release.release(global.maxThreadCount());
    global.waitForDone();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(names(library.recordings()), QStringList({"show"}));
}

} // namespace
} // namespace viruro
