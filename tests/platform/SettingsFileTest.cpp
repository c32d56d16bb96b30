/*
 * Tests SettingsFile, a JSON file of SettingsValue entries. Values of every kind must survive a
 * reopen. Members it cannot interpret are reported as present but valueless, and are written back
 * unchanged. Unreadable or oversized files are moved to a numbered .corrupt path instead of being
 * overwritten. Writes are deferred: a burst of setValue calls becomes one write after a delay, and
 * flush, application quit and destruction each force out what is pending. The fixture gives each
 * test its own temporary directory, plus raw read, write and inode helpers so tests inspect the
 * file without going through the store.
 */
#include "platform/SettingsFile.h"

#include <limits>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "FileSizeLimit.h"

namespace viruro {
namespace {

// gtest builds a new fixture for every test, so each test gets a fresh QTemporaryDir and never
// sees another test's files.
class SettingsFileTest : public ::testing::Test {
protected:
    // The file sits in a config folder that does not exist at the start, so the first write by the
    // store has to create that folder.
    QString path() const { return dir.filePath("config/settings.json"); }

    // Puts bytes in place the way an outside writer would, creating config/ first. ASSERT_TRUE in
    // a void helper only returns from the helper, so a failed open leaves the test running with no
    // file.
    void writeRaw(const QByteArray& bytes) const
    {
        QDir().mkpath(dir.filePath("config"));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Returns an empty array both for a missing file and for one that cannot be opened, such as a
    // directory. Callers cannot tell either case from an empty file.
    static QByteArray readRaw(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Parses the bytes on disk, not the store's memory, so tests see exactly what a write
    // produced.
    Json document() const { return json::parse(readRaw(path()).toStdString()); }

    // Inode number of the path, or 0 when stat fails. An unchanged inode shows that no write has
    // replaced the file with a new one since the last check.
    static ino_t inodeOf(const QString& path)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    }

    QTemporaryDir dir;
};

// Writes one value of each kind, ends the store, and reopens the file. Every value must come back
// equal and with the same kind, so 120.0 must stay a real rather than turn into an integer.
TEST_F(SettingsFileTest, EveryKindSurvivesARestartWithItsKind)
{
    // The .125 fraction is exact in binary, and the whole value needs far fewer than 53 bits, so
    // the seconds survive JSON unchanged.
    const Date date = DateText::fromReferenceSeconds(723'456'789.125);
    // The explicit length of 6 keeps the leading NUL from ending the array early. The bytes
    // include a NUL and 0xFF, which plain text could not carry.
    const QByteArray bytes("\x00\xff{\"x\"", 6);
    // -9e18 is beyond 2^53, where a double drops low bits, so it only survives if written as a
    // JSON integer. 0.1 checks that reals are written with full round-trip precision.
    const std::pair<QString, SettingsValue> values[] = {
        {"text", SettingsValue::text(QString::fromUtf8("Bühne \"1\""))},
        {"integer", SettingsValue::integer(-9'000'000'000'000'000'000)},
        {"whole real", SettingsValue::real(120.0)},
        {"real", SettingsValue::real(0.1)},
        {"boolean", SettingsValue::boolean(false)},
        {"date", SettingsValue::date(date)},
        {"data", SettingsValue::data(bytes)},
    };
    {
        // Constructing on a missing file creates nothing. Leaving the inner scope destroys the
        // store, and destruction writes the pending values.
        SettingsFile file(path());
        EXPECT_FALSE(QFile::exists(path())) << "loading writes nothing";
        for (const auto& [key, value] : values)
            file.setValue(key, value);
    }
    SettingsFile reopened(path());
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key.toStdString());
        // A missing value ends the test here, before the dereferences below.
        ASSERT_TRUE(reopened.value(key));
        EXPECT_EQ(reopened.value(key)->kind(), value.kind());
        EXPECT_EQ(*reopened.value(key), value);
    }
    // Checks the JSON form itself: the whole real must be a float literal and the integer an
    // integer literal. A date is written as a {"$date": seconds} object.
    Json json = document();
    EXPECT_TRUE(json["whole real"].is_number_float());
    EXPECT_TRUE(json["integer"].is_number_integer());
    EXPECT_EQ(json["date"], Json({{"$date", 723'456'789.125}}));
}

// Seeds members the store has no value for: an array, a null, a $date holding text, and a $data it
// rejects. contains reports each of them, but value gives nullopt. Removing another key and
// flushing must write them back as they were.
TEST_F(SettingsFileTest, RemovingAKeyAndForeignMembers)
{
    writeRaw(R"({"keep": [1, 2], "null": null, "other": {"$date": "today"}, "bad data": {"$data": "!!"},
                 "gone": 5})");
    SettingsFile file(path());
    for (const char* key : {"keep", "null", "other", "bad data"}) {
        EXPECT_TRUE(file.contains(key)) << key;
        EXPECT_EQ(file.value(key), std::nullopt) << key;
    }
    file.remove("gone");
    EXPECT_FALSE(file.contains("gone"));
    file.flush();
    Json json = document();
    EXPECT_FALSE(json.contains("gone"));
    // Members the store does not understand belong to someone: they are kept as they were.
    EXPECT_EQ(json["keep"], Json::parse("[1, 2]"));
    EXPECT_EQ(json["other"], Json::parse(R"({"$date": "today"})"));
}

// 18446744073709551615 is 2^64−1, above the int64 range, so it reads as a real and asInteger
// refuses it. 9223372036854775807 is exactly the int64 maximum and still reads as an integer.
TEST_F(SettingsFileTest, LargeUnsignedNumbersReadAsReals)
{
    writeRaw(R"({"big": 18446744073709551615, "fits": 9223372036854775807})");
    SettingsFile file(path());
    EXPECT_EQ(file.value("big")->kind(), SettingsValue::Kind::real);
    EXPECT_EQ(file.value("big")->asInteger(), std::nullopt);
    EXPECT_EQ(file.value("fits")->asInteger(), std::numeric_limits<std::int64_t>::max());
}

// NaN and infinity have no JSON number form, so assigning either one removes the key. This
// includes "level", which held 3 just before, so the flushed file is an empty object.
TEST_F(SettingsFileTest, ANumberTheFileCannotHoldRemovesTheKey)
{
    SettingsFile file(path());
    file.setValue("level", SettingsValue::real(3));
    file.setValue("level", SettingsValue::real(std::numeric_limits<double>::quiet_NaN()));
    file.setValue("when", SettingsValue::date(Date(Seconds(std::numeric_limits<double>::infinity()))));
    EXPECT_FALSE(file.contains("level"));
    EXPECT_FALSE(file.contains("when"));
    file.flush();
    EXPECT_EQ(document(), Json::object());
}

// Three sorts of damage: an unterminated object, valid JSON that is not an object, and an empty
// file. Each is moved intact to settings.json.corrupt, and the store then starts empty and writes
// a new file in its place.
TEST_F(SettingsFileTest, AnUnreadableFileIsKeptAsideNeverOverwritten)
{
    for (const QByteArray& damaged : {QByteArray("{\"weighting\": \"C\""), QByteArray("[1, 2]"), QByteArray()}) {
        SCOPED_TRACE(damaged.toStdString());
        // Empties config/ between rounds, so every round's set-aside name starts again at
        // .corrupt.
        for (const QString& old : QDir(dir.filePath("config")).entryList(QDir::Files))
            QFile::remove(dir.filePath("config/" + old));
        writeRaw(damaged);
        SettingsFile file(path());
        ASSERT_EQ(file.setAsidePath(), path() + ".corrupt");
        EXPECT_EQ(readRaw(path() + ".corrupt"), damaged);
        EXPECT_FALSE(file.contains("weighting"));
        file.setValue("weighting", SettingsValue::text("Z"));
        file.flush();
        EXPECT_EQ(document()["weighting"], "Z");
    }

    // A second damaged file does not replace the first one kept aside.
    writeRaw("{oops");
    // .corrupt still holds the empty file from the last round, so the new damaged file goes to
    // .corrupt-2 and the first one is left alone.
    SettingsFile again(path());
    EXPECT_EQ(again.setAsidePath(), path() + ".corrupt-2");
    EXPECT_EQ(readRaw(path() + ".corrupt"), QByteArray());
    EXPECT_EQ(readRaw(path() + ".corrupt-2"), QByteArray("{oops"));
}

// A name of megabytes pasted in would cost every later write and stall quitting.
TEST_F(SettingsFileTest, AFileLargerThanAMebibyteIsKeptAsideUnread)
{
    // The wrapper adds 19 bytes around the x's: 17 for the opening {"stationName": " and 2 for the
    // closing "}.
    auto named = [](qsizetype length) { return "{\"stationName\": \"" + QByteArray(length, 'x') + "\"}"; };
    // maxSize + 19 bytes, just over the limit.
    const QByteArray huge = named(SettingsFile::maxSize);
    writeRaw(huge);
    {
        SettingsFile file(path());
        EXPECT_EQ(file.setAsidePath(), path() + ".corrupt");
        EXPECT_FALSE(file.contains("stationName"));
    }
    // The oversized file was moved aside unread. Nothing was assigned, so nothing was written back
    // at the old path.
    EXPECT_EQ(readRaw(path() + ".corrupt"), huge);
    EXPECT_FALSE(QFile::exists(path()));

    // maxSize − 19 x's plus the 19 wrapper bytes is exactly maxSize, the largest size that is
    // still parsed.
    writeRaw(named(SettingsFile::maxSize - 19));
    ASSERT_EQ(QFile(path()).size(), SettingsFile::maxSize);
    EXPECT_TRUE(SettingsFile(path()).contains("stationName")) << "up to the limit it is read";
}

TEST_F(SettingsFileTest, AFileThatCanBeNeitherReadNorMovedIsLeftAlone)
{
    // A folder stands where the file should be: it can neither be parsed nor replaced.
    QDir().mkpath(path());
    // The store can neither parse a directory nor move it aside, and the flush cannot replace it.
    // The assigned value must still be kept in memory.
    SettingsFile file(path());
    file.setValue("weighting", SettingsValue::text("C"));
    file.flush();
    EXPECT_EQ(file.value("weighting"), SettingsValue::text("C")) << "the value stays in memory";
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

// With a 40 ms delay, 401 assignments in a tight loop leave no file until the delay passes. Then a
// single write holds the last value, 0.2 + 400 × 0.002 = 1.0.
TEST_F(SettingsFileTest, ABurstOfChangesIsWrittenOnceAfterItAndAlwaysBeforeQuitting)
{
    SettingsFile file(path(), std::chrono::milliseconds(40));
    // A brightness slider dragged: hundreds of assignments, none of them written on the spot.
    for (int step = 0; step <= 400; ++step)
        file.setValue("screenBrightness", SettingsValue::real(0.2 + step * 0.002));
    EXPECT_FALSE(QFile::exists(path()));
    // Waits up to test::patience for the delayed write to appear.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(path()); }, test::patience));
    file.flush();
    EXPECT_EQ(document()["screenBrightness"], 1.0);
    // The one write holds the burst: no other follows it.
    const ino_t inode = inodeOf(path());
    // Runs the event loop for three delays' worth of time. An unchanged inode means no second
    // write followed the first one.
    test::runEventLoop(std::chrono::milliseconds(120));
    EXPECT_EQ(inodeOf(path()), inode) << "every write replaces the file";

    // Quitting, a flush and the end of the store each write what waits.
    file.setValue("weighting", SettingsValue::text("C"));
    // Emits the application's aboutToQuit signal by name while a change is pending. The store
    // writes it in response, so the file holds "C" as soon as the call returns.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
    EXPECT_EQ(document()["weighting"], "C");
    file.setValue("weighting", SettingsValue::text("Z"));
    file.flush();
    EXPECT_EQ(document()["weighting"], "Z");
    {
        // A one-hour delay never fires during the test, so only the destruction at the end of the
        // scope can write "response".
        SettingsFile later(path(), std::chrono::hours(1));
        later.setValue("response", SettingsValue::text("slow"));
    }
    EXPECT_EQ(document()["response"], "slow");
}

// After one good write, a 4000-character value is flushed under a 1000-byte file size limit. The
// failed write must leave settings.json byte for byte as before.
TEST_F(SettingsFileTest, AFullDiskKeepsTheFileAsItWas)
{
    SettingsFile file(path());
    file.setValue("stationName", SettingsValue::text("FOH"));
    file.flush();
    const QByteArray before = readRaw(path());
    file.setValue("stationName", SettingsValue::text(QString(4000, 'x')));
    {
        test::FileSizeLimit limit(1000);
        file.flush();
    }
    EXPECT_EQ(readRaw(path()), before) << "never a cut-off file";
    // Only settings.json remains in config/, so the failed write left no partial file beside it.
    EXPECT_EQ(QDir(dir.filePath("config")).entryList(QDir::Files), QStringList{"settings.json"});
}

} // namespace
} // namespace viruro
