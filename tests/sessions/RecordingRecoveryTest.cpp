#include "sessions/RecordingRecovery.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "sessions/CueRecord.h"
#include "sessions/RecordingFramesWriter.h"
#include "sessions/SessionArchive.h"
#include "SyntheticIntervals.h"

namespace viruro {
namespace {

using test::t0;

// A recording whose document was last saved with `saved`, and frames every 0.1 s for
// `seconds` (none when 0).
Recording killedRecording(const QString& library, ShowSession saved, double seconds)
{
    saved.recordingFolderName = SessionArchive::baseName(saved.start);
    const QString folder = *SessionArchive::recordingFolder(QString::fromStdString(*saved.recordingFolderName), library);
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(SessionArchive::save(saved, library));
    if (seconds > 0) {
        RecordingFramesWriter frames(QDir(folder).filePath("measurements.viruro"));
        for (int i = 1; i <= int(seconds * 10 + 0.5); ++i)
            EXPECT_FALSE(frames.append({i / 10.0, i / 10.0, test::interval(70)}));
    }
    return *Recording::read(folder);
}

CueRecord runningCue(Date start)
{
    CueRecord cue;
    cue.id = Uuid::random();
    cue.number = "7";
    cue.start = start;
    return cue;
}

TEST(RecordingRecoveryTest, ALevelLogSwitchedOffStaysOffAndRunningCuesEndWithWhatWasKept)
{
    QTemporaryDir library;
    const Date farLater = t0 + Seconds(86'400);

    // Killed in its first second: no window had closed, so the whole log comes from the frames.
    ShowSession early("Early", t0, "A / Fast", std::nullopt);
    Recording first = killedRecording(library.path(), early, 2.5);
    ASSERT_TRUE(RecordingRecovery::complete(first, farLater, library.path()));
    ASSERT_EQ(first.session.levels.size(), 3u) << "two whole seconds and the half after them";
    EXPECT_EQ(first.session.levels[0].time, t0 + Seconds(0.1));

    // Seconds measured without a level log: it was switched off.
    ShowSession unlogged("Unlogged", t0 + Seconds(100), "A / Fast", std::nullopt);
    for (int i = 0; i < 30; ++i)
        unlogged.statistics.add(test::interval(70));
    unlogged.cues.push_back(runningCue(unlogged.start + Seconds(1)));
    Recording second = killedRecording(library.path(), unlogged, 5);
    ASSERT_TRUE(RecordingRecovery::complete(second, farLater, library.path()));
    EXPECT_TRUE(second.session.levels.empty());
    EXPECT_EQ(second.session.cues[0].end, second.session.end);
    EXPECT_EQ(second.session.cues[0].statistics.sampleCount, 40 * 4800) << "the frames after its start";

    // Without frames a running cue ends with the last moment the document kept.
    ShowSession frameless("Frameless", t0 + Seconds(200), "A / Fast", std::nullopt);
    frameless.levels.push_back({frameless.start + Seconds(4), 70, 71});
    frameless.cues.push_back(runningCue(frameless.start + Seconds(2)));
    Recording third = killedRecording(library.path(), frameless, 0);
    ASSERT_TRUE(RecordingRecovery::complete(third, farLater, library.path()));
    EXPECT_EQ(third.session.end, frameless.start + Seconds(4));
    EXPECT_EQ(third.session.cues[0].end, third.session.end);
    EXPECT_TRUE(SessionArchive::load(third.sessionPath()).cues[0].end) << "saved so";
}

} // namespace
} // namespace viruro
