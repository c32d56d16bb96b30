/*
 * Exercises SessionStore, which keeps the active measurement session, a once-per-second level log,
 * per-cue statistics and a history of finished cue runs, and archives each ended session as JSON.
 * The fixture drives it with a ManualClock and a temporary Sessions folder. It records the IDs
 * passed to onCueStarted and counts historyChanged signals. In each test, startSession, ingest and
 * updateRunningCues feed the store, and then sessionForExport, endSession, history and the archive
 * folder are checked.
 */
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TestDates.h"
#include "measurement/MeasurementInterval.h"
#include "sessions/SessionStore.h"

using namespace viruro;
using viruro::test::at;
using viruro::test::t0;

namespace {

QLabCue qlabCue(const std::string& id, const std::string& number = "1")
{
    QLabCue cue;
    cue.id = id;
    cue.number = number;
    cue.name = "Cue " + id;
    cue.type = "Audio";
    return cue;
}

// A tenth of a second at 48 kHz with a mean power of 1 (0 dB) and the given maximum level.
MeasurementInterval tenth(double maxLevel, std::int64_t samples = 4800)
{
    MeasurementInterval interval;
    interval.sampleCount = samples;
    interval.sampleRate = 48000;
    // Energy equal to the sample count makes the mean power 1, whatever count is given.
    interval.energy = static_cast<double>(samples);
    interval.peakPower = 2;
    interval.maxLevel = maxLevel;
    interval.level = maxLevel;
    return interval;
}

class SessionStoreTest : public ::testing::Test {
protected:
    // The meter setting is set before any cue runs, because each cue record copies the setting
    // that is current when the cue is recorded.
    SessionStoreTest() : store_(clock_, QDir(root_.path()).filePath("Sessions"))
    {
        store_.setMeterSetting("A / Fast");
        store_.onCueStarted = [this](const CueRecord& record) { started_.push_back(record.cueID); };
        QObject::connect(&store_, &SessionStore::historyChanged, [this] { ++historyChanges_; });
    }

    QStringList archived() const
    {
        // Lists everything the store has archived, both files and folders, without the dot
        // entries.
        return QDir(QDir(root_.path()).filePath("Sessions")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root_;
    ManualClock clock_{t0};
    SessionStore store_;
    std::vector<std::string> started_;
    int historyChanges_ = 0;
};

} // namespace

// Windows last one second. The interval at 1.0 closes the first window, whose maximum is 70 from
// the levels 60 to 70. Intervals 1.1 to 2.0 close the second window at 80. Levels 81 to 84 lie in
// a window that is still open, so they are missing from the log but present in the statistics.
TEST_F(SessionStoreTest, LevelLogHasOneEntryPerSecondWindow)
{
    store_.startSession("Show", t0, std::nullopt);
    for (int k = 0; k <= 24; ++k)
        store_.ingest(tenth(60 + k), at(k * 0.1));
    auto session = store_.sessionForExport(at(2.5));
    ASSERT_TRUE(session);
    // The interval that closes a window belongs to it; the next window starts at its time.
    EXPECT_EQ(session->levels,
        (std::vector<LevelLogEntry>{LevelLogEntry{at(0), 0.0, 70}, LevelLogEntry{at(1.0), 0.0, 80}}));
    EXPECT_EQ(session->statistics.sampleCount, 25 * 4800);
    EXPECT_EQ(session->statistics.maxLevel, 84);
}

// Intervals with zero samples neither close a window nor raise its level. The first real interval,
// at 1.6, closes the window from t0 with 75, and the 90 never shows.
TEST_F(SessionStoreTest, WindowWithoutSamplesStaysOpen)
{
    store_.startSession("Show", t0, std::nullopt);
    for (int k = 0; k <= 15; ++k)
        store_.ingest(tenth(90, 0), at(k * 0.1));
    store_.ingest(tenth(75), at(1.6));
    EXPECT_EQ(store_.sessionForExport(at(2))->levels, (std::vector<LevelLogEntry>{LevelLogEntry{t0, 0.0, 75}}));
}

// While history is off, no entry is logged and the window stops taking levels, but the statistics
// still count all four intervals and the 99.
TEST_F(SessionStoreTest, LevelHistoryCanBeSwitchedOffAndBackOn)
{
    store_.startSession("Show", t0, std::nullopt);
    store_.ingest(tenth(70), at(0));
    store_.setRecordsLevelHistory(false);
    store_.ingest(tenth(99), at(0.5));
    store_.ingest(tenth(99), at(1.5));
    EXPECT_TRUE(store_.sessionForExport(at(1.5))->levels.empty());
    store_.setRecordsLevelHistory(true);
    store_.ingest(tenth(72), at(1.6));
    auto session = store_.sessionForExport(at(2));
    // The window that was open when it was switched off goes on, without what came meanwhile.
    EXPECT_EQ(session->levels, (std::vector<LevelLogEntry>{LevelLogEntry{t0, 0.0, 72}}));
    EXPECT_EQ(session->statistics.maxLevel, 99);
    EXPECT_EQ(session->statistics.sampleCount, 4 * 4800);
}

// A session collects only the cues that start after its start. Their ends are cut at the session
// end, 40, while the cue history keeps the real end, 50. The statistics of "before" cover the
// levels at -5 and 11. activeSession returns the copy taken at start, so its cues stay empty.
TEST_F(SessionStoreTest, CuesBelongToTheSessionTheyBeganIn)
{
    store_.updateRunningCues({qlabCue("before")}, at(-10));
    store_.ingest(tenth(80), at(-5));
    store_.setMicrophoneCorrectionName(QString("MK 4"));
    store_.startSession("Show", t0, QString("2026-12-14T18-00-00"));
    store_.updateRunningCues({qlabCue("before"), qlabCue("during")}, at(10));
    store_.ingest(tenth(85), at(11));
    store_.updateRunningCues({qlabCue("during")}, at(20));
    store_.updateRunningCues({qlabCue("during"), qlabCue("overrun")}, at(25));
    store_.updateRunningCues({qlabCue("overrun")}, at(30));

    // activeSession stays as the session stood at its start.
    ASSERT_TRUE(store_.activeSession());
    EXPECT_TRUE(store_.activeSession()->cues.empty());
    EXPECT_EQ(store_.activeSession()->recordingFolderName, "2026-12-14T18-00-00");
    EXPECT_EQ(store_.activeSession()->microphoneCorrection, "MK 4");

    auto ended = store_.endSession(at(40));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->end, at(40));
    ASSERT_EQ(ended->cues.size(), 2u);
    EXPECT_EQ(ended->cues[0].cueID, "during");
    EXPECT_EQ(ended->cues[0].end, at(30));
    EXPECT_EQ(ended->cues[0].meterSetting, "A / Fast");
    EXPECT_EQ(ended->cues[1].cueID, "overrun");
    EXPECT_EQ(ended->cues[1].end, at(40));
    EXPECT_EQ(store_.activeSession(), std::nullopt);
    EXPECT_EQ(store_.lastSession(), ended);

    // The overrunning cue goes on after the session and enters the history with its real end.
    store_.updateRunningCues({}, at(50));
    ASSERT_EQ(store_.history().size(), 3u);
    // History runs newest first: overrun ended at 50, during at 30, and before at 20.
    EXPECT_EQ(store_.history()[0].cueID, "overrun");
    EXPECT_EQ(store_.history()[0].end, at(50));
    EXPECT_EQ(store_.history()[1].cueID, "during");
    EXPECT_EQ(store_.history()[2].cueID, "before");
    EXPECT_EQ(store_.history()[2].statistics.sampleCount, 2 * 4800); // levels before and during the session
    EXPECT_EQ(store_.lastSession()->cues.size(), 2u);
    EXPECT_EQ(started_, (std::vector<std::string>{"before", "during", "overrun"}));
}

// A cue with the same ID but a new number is still the same run: nothing is signalled until it
// ends, and the record takes the latest number.
TEST_F(SessionStoreTest, UnchangedRunningCuesNotifyNothing)
{
    store_.updateRunningCues({qlabCue("a")}, at(0));
    store_.updateRunningCues({qlabCue("a", "1.5")}, at(1));
    EXPECT_EQ(historyChanges_, 0);
    store_.updateRunningCues({}, at(2));
    EXPECT_EQ(historyChanges_, 1);
    EXPECT_EQ(store_.history()[0].number, "1.5");
    // No session, no level log, but cue statistics and the history go on.
    EXPECT_EQ(store_.sessionForExport(at(3)), std::nullopt);
}

// 2000 runs fill the history. Three more runs push out the three oldest "old" runs, so 997 of them
// remain and the newest runs lead the list.
TEST_F(SessionStoreTest, HistoryKeepsTheNewest2000Runs)
{
    auto batch = [](const std::string& prefix, int count) {
        std::vector<QLabCue> cues;
        for (int i = 0; i < count; ++i)
            cues.push_back(qlabCue(prefix + std::to_string(i)));
        return cues;
    };
    store_.updateRunningCues(batch("old", 1000), at(0));
    store_.updateRunningCues({}, at(1));
    store_.updateRunningCues(batch("mid", 1000), at(2));
    store_.updateRunningCues({}, at(3));
    EXPECT_EQ(store_.history().size(), 2000u);
    store_.updateRunningCues({qlabCue("new0")}, at(4));
    store_.updateRunningCues({qlabCue("new1")}, at(5));
    store_.updateRunningCues({qlabCue("new1"), qlabCue("new2")}, at(6));
    store_.updateRunningCues({}, at(7));

    const auto& history = store_.history();
    ASSERT_EQ(history.size(), 2000u);
    EXPECT_EQ(history[0].cueID, "new2");
    EXPECT_EQ(history[1].cueID, "new1");
    EXPECT_EQ(history[2].cueID, "new0");
    EXPECT_EQ(history[3].start, at(2));
    auto oldLeft = std::count_if(history.begin(), history.end(), [](const CueRecord& r) { return r.start == at(0); });
    EXPECT_EQ(oldLeft, 997);
    EXPECT_EQ(history.back().start, at(0));
}

// sessionForExport returns a copy where running cues end at the given time. The store's own cues
// stay open, as the second call shows with its end at 13.
TEST_F(SessionStoreTest, ExportSnapshotClosesRunningCuesWithoutChangingTheStore)
{
    store_.startSession("Show", t0, std::nullopt);
    store_.updateRunningCues({qlabCue("b")}, at(5));
    store_.updateRunningCues({qlabCue("b"), qlabCue("a")}, at(8));
    store_.updateRunningCues({qlabCue("a")}, at(9));

    auto snapshot = store_.sessionForExport(at(12));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->end, std::nullopt);
    ASSERT_EQ(snapshot->cues.size(), 2u);
    EXPECT_EQ(snapshot->cues[0].cueID, "b");
    EXPECT_EQ(snapshot->cues[1].cueID, "a");
    EXPECT_EQ(snapshot->cues[1].end, at(12));
    EXPECT_EQ(store_.sessionForExport(at(13))->cues[1].end, at(13));

    // The clock stands in for the callers that have no time of their own.
    clock_.set(at(20));
    auto ended = store_.endSession();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->end, at(20));
    EXPECT_EQ(store_.sessionForExport(), ended);
    EXPECT_EQ(store_.endSession(at(30)), std::nullopt);
    EXPECT_EQ(store_.lastSession(), ended);
}

// The archive file is named after the session start, t0. With archiving switched off, nothing new
// appears and no warning is raised.
TEST_F(SessionStoreTest, EndedSessionsAreArchivedUnlessSwitchedOff)
{
    store_.startSession("Kept", t0, std::nullopt);
    ASSERT_TRUE(store_.endSession(at(60)));
    EXPECT_EQ(archived(), QStringList{"2023-11-14T22-13-20.json"});

    store_.setArchivesSessions(false);
    store_.startSession("Not kept", at(100), std::nullopt);
    auto ended = store_.endSession(at(160));
    ASSERT_TRUE(ended);
    EXPECT_EQ(store_.lastSession(), ended);
    EXPECT_EQ(archived(), QStringList{"2023-11-14T22-13-20.json"});
    EXPECT_EQ(store_.archiveWarning(), std::nullopt);
}

TEST_F(SessionStoreTest, FailedArchiveRaisesAWarningUntilOneSucceeds)
{
    int warnings = 0;
    QObject::connect(&store_, &SessionStore::archiveWarningChanged, [&] { ++warnings; });
    store_.startSession("Show", t0, std::nullopt);
    // Sixty seconds of levels make the archive larger than the 64-byte limit, so writing it fails.
    for (int k = 0; k < 600; ++k)
        store_.ingest(tenth(80), at(k * 0.1));
    {
        test::FileSizeLimit fullDisk(64);
        // A failed archive still ends the session and keeps it as lastSession.
        auto ended = store_.endSession(at(60));
        ASSERT_TRUE(ended);
        EXPECT_EQ(store_.lastSession(), ended);
    }
    EXPECT_EQ(store_.archiveWarning(), SessionStore::archiveFailureMessage);
    EXPECT_EQ(archived(), QStringList{});

    store_.startSession("Next", at(100), std::nullopt);
    store_.endSession(at(110));
    EXPECT_EQ(store_.archiveWarning(), std::nullopt);
    // One signal when the warning is set, and one when a successful archive clears it.
    EXPECT_EQ(warnings, 2);
}

// Setting the current value is silent. The meter setting starts at "A / Fast" and the correction
// name starts unset, so only "C / Slow" and the first "MK 4" each signal once.
TEST_F(SessionStoreTest, SettersNotifyOnlyOnChange)
{
    int meterChanges = 0;
    int correctionChanges = 0;
    QObject::connect(&store_, &SessionStore::meterSettingChanged, [&] { ++meterChanges; });
    QObject::connect(&store_, &SessionStore::microphoneCorrectionNameChanged, [&] { ++correctionChanges; });
    store_.setMeterSetting("A / Fast");
    store_.setMeterSetting("C / Slow");
    store_.setMicrophoneCorrectionName(std::nullopt);
    store_.setMicrophoneCorrectionName(QString("MK 4"));
    store_.setMicrophoneCorrectionName(QString("MK 4"));
    EXPECT_EQ(meterChanges, 1);
    EXPECT_EQ(correctionChanges, 1);
    store_.updateRunningCues({qlabCue("a")}, at(0));
    store_.updateRunningCues({}, at(1));
    EXPECT_EQ(store_.history()[0].meterSetting, "C / Slow");
}
