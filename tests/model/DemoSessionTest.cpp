/*
 * Tests complete recorded sessions in demo mode. The fixture ticks the demo simulator by hand on
 * the manual clock, 0.1 s per tick, so each session has an exact number of intervals. A session is
 * started through the session controller, run, then ended, and the test waits until its summary is
 * presented. The tests then check the summary, the files in the recording folder, the library
 * listing, replay through SessionPlayer, CSV export, writes that fail, and quitting in the middle
 * of a session.
 */
#include <cmath>
#include <QDir>
#include <QFile>

#include "audio/AudioOutput.h"
#include "sessions/RecordingFrames.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/SessionPlayer.h"
#include "support/EventLoopWait.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;

// A demo-mode model whose simulator the test ticks by hand on the manual clock.
struct DemoSession : AppModelFixture {
    void SetUp() override
    {
        make(Mode::demo);
        // Demo mode connects the cue client asynchronously. Waiting here means every test begins
        // with the demo cue list in place.
        ASSERT_TRUE(waitUntil([&] { return model->qlab().state() == QLabClient::State::connected; },
            test::patience));
    }

    void run(double seconds)
    {
        // Each tick advances the clock by 0.1 s before the simulator makes its interval, so
        // run(70) makes 700 ticks.
        for (long tick = 0; tick < std::lround(seconds * 10); ++tick) {
            clock.advance(Seconds(0.1));
            model->sources().simulator()->tick();
        }
    }

    // Ends the session and waits until its recording is written and its summary presented.
    void endSession()
    {
        // The old summary is cleared first, so the wait below sees this session's summary and not
        // an earlier one.
        model->setPresentedSummary(std::nullopt);
        model->endSession();
        ASSERT_TRUE(waitUntil([&] { return model->presentedSummary().has_value(); }, viruro::test::patience));
        EXPECT_FALSE(model->sessionController().isFinishingRecording());
    }

    QString startedFolder() const
    {
        // Requires an active session. The result is an empty string when that session has no
        // folder name.
        const auto& name = model->sessions().activeSession()->recordingFolderName;
        return name ? library.filePath(QString::fromStdString(*name)) : QString();
    }
};

TEST_F(DemoSession, SeventySecondsAreRecordedCompletelyAndReplayed)
{
    EXPECT_EQ(model->qlab().workspaceName(), "Demo Show");
    EXPECT_TRUE(model->qlab().timecodeCue());
    EXPECT_EQ(model->display().currentCueLabel(), "1 House to Half");

    model->sessionController().startSession("Demo Night");
    const QString folder = startedFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).fileName(), "2023-11-14T22-13-20") << "named by its start in UTC";
    // The session document and the measurement file already exist at the start, before any
    // interval is recorded.
    EXPECT_TRUE(QFile::exists(folder + "/session.json")) << "written at the start";
    EXPECT_TRUE(QFile::exists(folder + "/measurements.viruro"));

    run(70);
    endSession();

    ASSERT_TRUE(model->presentedSummary());
    const ShowSession& session = *model->presentedSummary();
    EXPECT_FALSE(model->sessionController().recordingWarning());
    // 70 s gives 700 intervals of 4800 samples each, that is 0.1 s at 48 kHz.
    EXPECT_EQ(session.statistics.sampleCount, 700 * 4800);
    EXPECT_GE(session.levels.size(), 60u) << "a level log entry for about every second";
    std::vector<std::string> numbers;
    for (const CueRecord& record : session.cues)
        numbers.push_back(record.number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "5", "12", "14", "21", "1", "5"}))
        << "one pass of the script lasts a little over 62 s, then it starts again";
    ASSERT_EQ(session.cues.size(), 7u);
    EXPECT_EQ(session.cues[2].name, "Thunder Ambience");
    EXPECT_EQ(session.cues[2].type, "Audio");
    // 6.1 s is the first cue's 6 s duration plus the 0.1 s tick that notices it has ended.
    EXPECT_NEAR((session.cues[1].start - session.cues[0].start).count(), 6.1, 0.01);
    for (const CueRecord& record : session.cues)
        EXPECT_GT(record.statistics.sampleCount, 0) << record.number;
    EXPECT_GT(*session.cues[4].statistics.leq(), *session.cues[0].statistics.leq() + 25)
        << "the finale is 34 dB louder than the house lights";

    EXPECT_GT(QFileInfo(folder + "/audio.aac").size(), 0);
    EXPECT_EQ(RecordingFrames(folder + "/measurements.viruro").count(), 700u) << "a frame for every interval";

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& listed = model->library().recordings();
            return listed.size() == 1 && listed.front().session.end;
        },
        test::patience))
        << "the library lists the new recording as it ended";
    const Recording recording = model->library().recordings().front();
    EXPECT_EQ(recording.session.id, session.id);
    EXPECT_EQ(recording.session.cues.size(), session.cues.size());
    // The factory returns a null audio output, so replay needs no audio device.
    SessionPlayer player(recording, 60, clock, [] { return std::make_unique<NullAudioOutput>(); });
    EXPECT_NEAR(player.duration(), 70, 0.2);
    // Seeking to the end replays every frame, so the player's meter covers the whole session.
    player.seek(player.duration());
    ASSERT_TRUE(player.meter().statistics().leq());
    // The meter publishes its statistics twice a second, so the last few frames may not show yet.
    EXPECT_NEAR(*player.meter().statistics().leq(), *session.averageLeq(), 0.05);
    // The last marker belongs to the last cue started, the second "5".
    EXPECT_EQ(player.meter().markers().back().label, "5");

    // The save-path chooser is replaced, so the exports write into the library folder without
    // asking.
    model->sessionController().chooseSavePath = [&](const QString& name) { return std::optional(library.filePath(name)); };
    // The two calls, with true and with false, must together produce the levels file and the cues
    // file that the wait below looks for.
    model->sessionController().exportCSV(session, true);
    model->sessionController().exportCSV(session, false);
    EXPECT_TRUE(waitUntil(
        [&] {
            return QFile::exists(library.filePath("Demo Night \u2013 Levels.csv"))
                && QFile::exists(library.filePath("Demo Night \u2013 Cues.csv"));
        },
        viruro::test::patience));
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(DemoSession, WritesThatFailAreReportedWhenTheSessionEnds)
{
    model->sessionController().startSession("Audio lost");
    // A directory at the audio file's path makes that file impossible to open. The session must
    // still end, but with the partial-recording warning.
    ASSERT_TRUE(QDir().mkpath(startedFolder() + "/audio.aac")) << "the audio file cannot be opened";
    run(1);
    endSession();
    EXPECT_EQ(model->sessionController().recordingWarning(), SessionController::partialRecordingMessage);

    // Sessions are named by their start time, so moving the clock on gives the next session a
    // folder of its own.
    clock.advance(Seconds(2));
    model->sessionController().startSession("Document lost");
    const QString document = startedFolder() + "/session.json";
    ASSERT_TRUE(QFile::remove(document));
    // A non-empty directory now sits where the session document was, so the document cannot be
    // written again when the session is archived.
    ASSERT_TRUE(QDir().mkpath(document + "/blocked")) << "the document cannot be replaced";
    run(1);
    endSession();
    EXPECT_EQ(model->sessionController().recordingWarning(), SessionStore::archiveFailureMessage);

    clock.advance(Seconds(2));
    model->sessionController().startSession("Fine");
    run(1);
    endSession();
    // The warning shows only the latest session's outcome.
    EXPECT_FALSE(model->sessionController().recordingWarning()) << "a complete recording clears the earlier warning";
}

TEST_F(DemoSession, QuittingFinishesTheRecordingFirst)
{
    model->sessionController().startSession("Last Night");
    run(2);
    // Invoking the signal directly with a direct connection runs the quit handlers before the
    // checks below.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_FALSE(model->sessionController().isSessionActive());
    ASSERT_TRUE(model->sessions().lastSession());
    const std::optional<Recording> recording = Recording::read(
        library.filePath(QString::fromStdString(*model->sessions().lastSession()->recordingFolderName)));
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->session.end) << "the archived document is the ended one";
    // 2 s at ten ticks a second gives 20 frames, read back from disk.
    EXPECT_EQ(RecordingFrames(recording->framesPath()).count(), 20u);
}

} // namespace
} // namespace viruro::test
