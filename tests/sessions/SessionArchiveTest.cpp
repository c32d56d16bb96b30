/*
 * Tests SessionArchive's naming and saving of session documents in a library folder. Base names
 * are the UTC start to the second. A recorded session gets a folder of that name, with -2, -3 and
 * so on for names already taken, and its session.json is rewritten in place. An unrecorded session
 * is saved as a loose .json named the same way. The fixture puts the library in a temporary
 * directory, creates a recording folder and saves the document at the session's start, and lists
 * every entry, hidden ones included, to show what saves leave behind.
 */
#include <cmath>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TestDates.h"
#include "sessions/SessionArchive.h"

using namespace viruro;
using viruro::test::utc;

namespace {

class SessionArchiveTest : public ::testing::Test {
protected:
    // The Sessions folder is created by the first createRecordingFolder or save, not here.
    QString library() const { return QDir(root_.path()).filePath("Sessions"); }
    QString inLibrary(const QString& name) const { return QDir(library()).filePath(name); }

    // A recorded session whose document was written at its start, as the application does.
    ShowSession startRecordedSession(Date start)
    {
        auto folderName = SessionArchive::createRecordingFolder(start, library());
        EXPECT_TRUE(folderName);
        // value_or keeps the test running after a failed create, which the EXPECT above already
        // reports.
        ShowSession session("Show", start, "A / Fast", folderName.value_or("").toStdString());
        EXPECT_TRUE(SessionArchive::save(session, library()));
        return session;
    }

    QString documentOf(const ShowSession& session) const
    {
        return QDir(inLibrary(QString::fromStdString(*session.recordingFolderName))).filePath("session.json");
    }

    QStringList entries() const
    {
        // Hidden entries are listed too, so anything a save leaves behind shows up.
        return QDir(library()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir root_;
};

} // namespace

TEST_F(SessionArchiveTest, BaseNamesAreInUtcToTheSecond)
{
    // 19:30:05 in a zone one hour ahead of UTC is 18:30:05 UTC.
    test::TimeZoneScope zone("CET-1");
    // The fraction is cut, not rounded: 19:30:05.999 at +01:00 gives 18-30-05.
    EXPECT_EQ(SessionArchive::baseName(utc("2026-12-14T19:30:05.999+01:00")), "2026-12-14T18-30-05");
    EXPECT_EQ(SessionArchive::baseName(utc("2026-01-02T03:04:05Z")), "2026-01-02T03-04-05");
}

TEST_F(SessionArchiveTest, RecordingFolderNamesStayInsideTheLibrary)
{
    EXPECT_EQ(SessionArchive::recordingFolder("2026-12-14T18-30-05-2", library()), inLibrary("2026-12-14T18-30-05-2"));
    // Empty and dot names, parent references, separators, absolute paths and any name containing
    // two dots in a row are refused.
    for (const char* name : {"", ".", "..", "../elsewhere", "a/b", "/etc", "x..y"})
        EXPECT_EQ(SessionArchive::recordingFolder(name, library()), std::nullopt) << name;
    EXPECT_TRUE(SessionArchive::folder().endsWith("/Sessions"));
}

TEST_F(SessionArchiveTest, SessionsInTheSameSecondGetFoldersOfTheirOwn)
{
    Date start = utc("2026-12-14T18:30:05.100Z");
    EXPECT_EQ(SessionArchive::createRecordingFolder(start, library()), "2026-12-14T18-30-05");
    // Half a second later is the same second, so the suffix starts at -2; no -1 is used.
    EXPECT_EQ(SessionArchive::createRecordingFolder(start + Seconds(0.5), library()), "2026-12-14T18-30-05-2");
    // Anything already bearing a name takes it.
    QFile taken(inLibrary("2026-12-14T18-30-05-3"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // Any entry with the next name, even a plain file, is skipped: -3 is taken, so -4 is created
    // as a folder.
    EXPECT_EQ(SessionArchive::createRecordingFolder(start, library()), "2026-12-14T18-30-05-4");
    EXPECT_TRUE(QFileInfo(inLibrary("2026-12-14T18-30-05-4")).isDir());
}

TEST_F(SessionArchiveTest, RecordedSessionIsRewrittenInItsFolder)
{
    Date start = utc("2026-12-14T18:30:05Z");
    ShowSession session = startRecordedSession(start);
    QString document = documentOf(session);
    EXPECT_EQ(SessionArchive::load(document), session);

    session.end = start + Seconds(3600);
    session.levels.push_back(LevelLogEntry{start, 80, 85});
    ASSERT_TRUE(SessionArchive::save(session, library()));
    EXPECT_EQ(SessionArchive::load(document), session);
    // Rewriting leaves only session.json, with no extra copy or temporary file beside it.
    EXPECT_EQ(QFileInfo(document).dir().entryList(QDir::Files), QStringList{"session.json"});
}

TEST_F(SessionArchiveTest, UnrecordedSessionsInTheSameSecondGetFilesOfTheirOwn)
{
    Date start = utc("2026-12-14T18:30:05Z");
    ShowSession first("First", start, "A / Fast", std::nullopt);
    ShowSession second("Second", start + Seconds(0.3), "A / Fast", std::nullopt);
    ASSERT_TRUE(SessionArchive::save(first, library()));
    ASSERT_TRUE(SessionArchive::save(second, library()));
    // Sorted by name, -2.json comes first because '-' sorts before '.'.
    EXPECT_EQ(entries(), (QStringList{"2026-12-14T18-30-05-2.json", "2026-12-14T18-30-05.json"}));
    EXPECT_EQ(SessionArchive::load(inLibrary("2026-12-14T18-30-05.json")), first);
    EXPECT_EQ(SessionArchive::load(inLibrary("2026-12-14T18-30-05-2.json")), second);
}

TEST_F(SessionArchiveTest, FailedSavesSaySo)
{
    Date start = utc("2026-12-14T18:30:05Z");

    // The recording folder was removed meanwhile.
    ShowSession orphan("Show", start, "A / Fast", "2026-12-14T18-30-05");
    // save does not recreate a missing recording folder.
    EXPECT_FALSE(SessionArchive::save(orphan, library()));

    // A folder name that would leave the library.
    ShowSession escaping("Show", start, "A / Fast", "../outside");
    EXPECT_FALSE(SessionArchive::save(escaping, library()));

    // A number that is not finite never reaches a document, not even as null.
    ShowSession broken("Show", start, "A / Fast", std::nullopt);
    broken.statistics.energy = std::nan("");
    EXPECT_FALSE(SessionArchive::save(broken, library()));
    broken.statistics.energy = 0;
    broken.levels.push_back(LevelLogEntry{start, -INFINITY, 80});
    EXPECT_FALSE(SessionArchive::save(broken, library()));
    broken.levels.clear();
    // Bytes that are not valid UTF-8 in the name also fail the save.
    broken.name = "\xFF\xFE";
    EXPECT_FALSE(SessionArchive::save(broken, library()));
    // None of the failed saves created anything in the library.
    EXPECT_EQ(entries(), QStringList{});
}

TEST_F(SessionArchiveTest, FullDiskFailsTheSaveAndKeepsTheEarlierDocument)
{
    Date start = utc("2026-12-14T18:30:05Z");
    ShowSession session = startRecordedSession(start);
    QString document = documentOf(session);
    auto sizeAtStart = QFile(document).size();

    for (int second = 0; second < 200; ++second)
        session.levels.push_back(LevelLogEntry{start + Seconds(second), 80, 85});
    ShowSession unrecorded("Loose", start, "A / Fast", std::nullopt);
    unrecorded.levels = session.levels;
    {
        // Caps written files at the first document's size plus 100 bytes, too little for 200 more
        // level entries; the cap ends with this block.
        test::FileSizeLimit limit(sizeAtStart + 100);
        EXPECT_FALSE(SessionArchive::save(session, library()));
        EXPECT_FALSE(SessionArchive::save(unrecorded, library()));
    }
    // The failed rewrite left the earlier document, saved without levels.
    EXPECT_EQ(SessionArchive::load(document).levels.size(), 0u);
    // No empty or partial loose document is left behind.
    EXPECT_EQ(entries(), QStringList{QString::fromStdString(*session.recordingFolderName)});
}

TEST_F(SessionArchiveTest, LoadReportsUnreadableAndMalformedFiles)
{
    // A missing file throws runtime_error, while a truncated or empty one throws
    // JsonDecodingError.
    EXPECT_THROW(SessionArchive::load(inLibrary("missing.json")), std::runtime_error);
    ASSERT_TRUE(QDir().mkpath(library()));
    QFile file(inLibrary("bad.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"id\":");
    file.close();
    EXPECT_THROW(SessionArchive::load(inLibrary("bad.json")), JsonDecodingError);
    QFile empty(inLibrary("empty.json"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_THROW(SessionArchive::load(inLibrary("empty.json")), JsonDecodingError);
}
