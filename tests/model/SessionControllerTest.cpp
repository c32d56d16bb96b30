/*
 * Tests the session controller. One session runs at a time, and a blank name gets a default.
 * Recording can be on or off, and a failure to make the folder or to export CSV is reported as a
 * fixed message. The recording writer saves the session document at cue ends and on a timer, and a
 * failed write leaves a warning that lasts until the next session. Finishing returns before the
 * writer completes and signals later, and a recording whose process was killed is completed from
 * its frames on the next start. Some tests use the app model fixture; `SessionControllerAlone`
 * builds the controller over a real store, meter, pipeline and library in a temporary folder.
 * Exports and document saves finish off the calling thread, so outcomes are polled with
 * `waitUntil`.
 */
#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/Json.h"
#include "measurement/MeasurementPipeline.h"
#include "sessions/RecordingFrames.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/SessionArchive.h"
#include "model/SessionController.h"
#include "support/EventLoopWait.h"
#include "support/FileSizeLimit.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;
using AppModelActions = AppModelFixture;

// Yields an empty string when the file cannot be opened, so a comparison fails instead of
// throwing.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(AppModelActions, OneSessionAtATimeWithTheDefaultNameForABlankOne)
{
    make(Mode::inert);
    model->sources().start();
    // With no session running, `finishSession` returns an empty optional.
    EXPECT_FALSE(model->sessionController().finishSession()) << "nothing to end";
    EXPECT_FALSE(model->sessionController().canExport());

    // The new-session sheet is raised only while no session runs; it is cleared again so the later
    // request is judged on its own.
    model->requestNewSession();
    EXPECT_TRUE(model->isPresentingNewSession());
    model->setIsPresentingNewSession(false);

    // A name of only whitespace is replaced by the default name, which is built from the start
    // time.
    model->sessionController().startSession(" \t\n");
    ASSERT_TRUE(model->sessions().activeSession());
    const ShowSession first = *model->sessions().activeSession();
    EXPECT_EQ(QString::fromStdString(first.name), SessionController::defaultSessionName(clock.now()));
    EXPECT_TRUE(QString::fromStdString(first.name).startsWith(QStringLiteral("Show \u2013 ")));
    EXPECT_FALSE(first.recordingFolderName) << "an inert model records nothing";
    EXPECT_TRUE(model->sessionController().isSessionActive());
    EXPECT_TRUE(model->sessionController().canExport());

    model->requestNewSession();
    EXPECT_FALSE(model->isPresentingNewSession()) << "no new-session sheet while one runs";
    // Five seconds pass so a replacing session would differ; an unchanged id shows the second
    // start was ignored.
    clock.advance(Seconds(5));
    model->sessionController().startSession("Second");
    EXPECT_EQ(model->sessions().activeSession()->id, first.id) << "a running session is never replaced";

    model->endSession();
    ASSERT_TRUE(model->presentedSummary());
    EXPECT_EQ(model->presentedSummary()->id, first.id);
    EXPECT_FALSE(model->sessionController().isSessionActive());
    EXPECT_TRUE(model->sessionController().canExport()) << "the last session stays exportable";
    EXPECT_FALSE(model->sessionController().recordingWarning());
    EXPECT_TRUE(QDir(library.path()).isEmpty()) << "an inert model archives nothing";

    // The inert model made no recording, so selecting its summary selects no recording name.
    model->selectRecording(*model->presentedSummary());
    EXPECT_EQ(model->selectedRecordingName(), std::nullopt);
}

TEST_F(AppModelActions, RecordingOffStartsASessionWithoutAFolder)
{
    make(Mode::demo, [](AppSettings& s) { s.setRecordsSessions(false); });
    model->sessionController().startSession("Unrecorded");
    EXPECT_FALSE(model->sessionController().recordsSessions());
    EXPECT_FALSE(model->sessions().activeSession()->recordingFolderName);
    EXPECT_TRUE(QDir(library.path()).isEmpty());
    model->endSession();
    EXPECT_FALSE(model->sessionController().recordingWarning());
}

TEST_F(AppModelActions, AFolderThatCannotBeMadeStillLogsTheSession)
{
    // A plain file where the library folder should be makes creating any recording folder inside
    // it fail.
    QFile blocker(library.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppModelEnvironment environment;
    environment.libraryFolder = blocker.fileName();
    make(Mode::demo, [](AppSettings&) {}, std::move(environment));
    model->sessionController().startSession("Show");
    // The session still starts and logs; only the recording folder is dropped, and the failure is
    // shown as the fixed folder message.
    EXPECT_EQ(model->errorMessage(), SessionController::folderFailureMessage);
    ASSERT_TRUE(model->sessionController().isSessionActive());
    EXPECT_FALSE(model->sessions().activeSession()->recordingFolderName);
}

TEST_F(AppModelActions, ExportWritesTheChosenFileOrSaysWhyItCouldNot)
{
    make(Mode::inert);
    model->sources().start();
    model->sessionController().startSession("Gala");
    // A connected QLab workspace with one running cue numbered "7" named "Storm", so the cue
    // export has a row.
    model->qlab().simulate(QLabClient::State::connected, QStringLiteral("W"), {cue("x", "7", "Storm")});
    clock.advance(Seconds(2));

    // Each proposed file name is kept; an empty `answer` stands for the user cancelling the save
    // dialog.
    std::vector<QString> proposed;
    std::optional<QString> answer;
    model->sessionController().chooseSavePath = [&](const QString& name) {
        proposed.push_back(name);
        return answer;
    };
    // With no path chosen, export only asks and writes nothing.
    model->sessionController().exportSession(); // cancelled
    ASSERT_EQ(proposed.size(), 1u);
    // The proposed name is the session name, an en dash and "Cues.csv".
    EXPECT_EQ(proposed[0], QStringLiteral("Gala \u2013 Cues.csv"));

    // Written on a thread of its own, the window's thread goes on meanwhile.
    answer = library.filePath("cues.csv");
    model->sessionController().exportSession();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(*answer); }, viruro::test::patience));
    const QString cues = readAll(*answer);
    EXPECT_TRUE(cues.startsWith(QStringLiteral("Cue Number,"))) << cues.toStdString();
    EXPECT_TRUE(cues.contains(QStringLiteral("7,Storm,Audio"))) << "the running cue is exported";
    EXPECT_FALSE(model->errorMessage());

    // A file inside a folder that does not exist, so the background write fails.
    answer = library.filePath("missing/levels.csv");
    // With the second argument true the proposed name ends in "Levels.csv".
    model->sessionController().exportCSV(*model->sessions().sessionForExport(), true);
    EXPECT_EQ(proposed.back(), QStringLiteral("Gala \u2013 Levels.csv"));
    // The error appears only after the background write has failed, so it is polled for.
    EXPECT_FALSE(model->errorMessage()) << "not known before the write has been tried";
    EXPECT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }, viruro::test::patience));
    EXPECT_EQ(model->errorMessage(), SessionController::exportFailureMessage);
}

// A session controller on its own over real components, in a library folder of its own.
struct SessionControllerAlone : ::testing::Test {
    QTemporaryDir folder;
    ManualClock clock{t0};
    MeterModel meter{clock};
    SessionStore sessions{clock, folder.path()};
    // Shared because the controller takes the pipeline as a `shared_ptr`.
    std::shared_ptr<MeasurementPipeline> pipeline = std::make_shared<MeasurementPipeline>(clock);
    RecordingLibrary library{folder.path()};
    // Held in a `unique_ptr` so a test can destroy the controller while a session still runs.
    std::unique_ptr<SessionController> controller
        = std::make_unique<SessionController>(sessions, meter, pipeline, library, clock, folder.path());

    // Needs an active session; empty when that session has no recording folder.
    QString recordingFolder() const
    {
        const auto& name = sessions.activeSession()->recordingFolderName;
        return name ? folder.filePath(QString::fromStdString(*name)) : QString();
    }

    // The document in `recording` once `done` holds for it, as the writer thread leaves it.
    static std::optional<ShowSession> documentWhen(
        const QString& recording, const std::function<bool(const ShowSession&)>& done)
    {
        // Polls `session.json` until `done` holds; a load that throws, as on a half-written file,
        // counts as not yet. On timeout it returns the last loaded document or none, so callers
        // check both.
        std::optional<ShowSession> document;
        waitUntil(
            [&] {
                try {
                    document = SessionArchive::load(recording + "/session.json");
                } catch (const std::exception&) {
                    document.reset();
                }
                return document && done(*document);
            },
            viruro::test::patience);
        return document;
    }

    // Ten intervals a second, each recorded with its audio and handed to the store.
    void record(int intervals, double level = 70)
    {
        // 4800 samples at 48000 Hz last 0.1 s, matching each clock step.
        const std::vector<float> block(4800, 0.1f);
        for (int i = 0; i < intervals; ++i) {
            clock.advance(Seconds(0.1));
            // Audio and interval go to the controller for the recording files; the same interval
            // goes to the store for the session's statistics.
            controller->recordDemoAudio(block, 48000, interval(level));
            sessions.ingest(interval(level), clock.now());
        }
    }
};

TEST_F(SessionControllerAlone, RecordsOnlyWhenAskedAndCompletesTheRecordingWhenItGoes)
{
    // `recordsSessions` is not set yet, so this session gets no recording folder.
    controller->startSession("Unasked");
    EXPECT_TRUE(recordingFolder().isEmpty()) << "nobody said sessions are recorded";
    ASSERT_TRUE(controller->finishSession());

    controller->recordsSessions = [] { return true; };
    clock.advance(Seconds(5));
    controller->startSession("Recorded");
    const QString recording = recordingFolder();
    ASSERT_FALSE(recording.isEmpty());
    // The document is written as soon as the recording starts.
    EXPECT_TRUE(QFile::exists(recording + "/session.json"));
    const std::vector<float> block(4800, 0.1f);
    for (int i = 0; i < 3; ++i) {
        clock.advance(Seconds(0.1));
        controller->recordDemoAudio(block, 48000, interval(70));
    }

    // Destroying the controller mid-session must still complete the frame file and the audio:
    // three frames for three blocks.
    controller.reset(); // the program ends with the session still running
    EXPECT_EQ(RecordingFrames(recording + "/measurements.viruro").count(), 3u);
    EXPECT_GT(QFileInfo(recording + "/audio.aac").size(), 0);
}

TEST_F(SessionControllerAlone, TheLibraryListsARecordingFromItsStart)
{
    controller->recordsSessions = [] { return true; };
    controller->startSession("Just started");
    // The library lists the recording while it still runs, with no end yet.
    ASSERT_TRUE(waitUntil([&] { return library.recordings().size() == 1; }, viruro::test::patience));
    EXPECT_EQ(library.recordings()[0].session.id, sessions.activeSession()->id);
    EXPECT_FALSE(library.recordings()[0].session.end);
    controller->finishSession();
    // Blocks until the background recording work is done.
    controller->waitForRecordings();
}

TEST_F(SessionControllerAlone, ARunningRecordingSavesItsDocumentAtEveryCueEndAndOnATimer)
{
    controller->recordsSessions = [] { return true; };
    // An hour-long interval, so in the first part only the cue's end can trigger a save.
    controller->setDocumentSaveInterval(std::chrono::hours(1));
    controller->startSession("Saved as it goes");
    const QString recording = recordingFolder();
    sessions.updateRunningCues({AppModelFixture::cue("a", "1", "Opening")}, clock.now());
    record(5);
    // Emptying the running cues ends "Opening", which saves the document with that cue in it.
    sessions.updateRunningCues({}, clock.now());
    const auto afterCue = documentWhen(recording, [](const ShowSession& s) { return s.cues.size() == 1; });
    ASSERT_TRUE(afterCue) << "the cue end is saved";
    EXPECT_EQ(afterCue->cues[0].number, "1");
    EXPECT_FALSE(afterCue->end);
    // Five intervals of 4800 samples each: 24000.
    EXPECT_EQ(afterCue->statistics.sampleCount, 5 * 4800);

    // A 20 ms interval lets the timer save during the next twenty intervals with no cue change.
    controller->setDocumentSaveInterval(std::chrono::milliseconds(20));
    record(20);
    const auto onTimer
        = documentWhen(recording, [](const ShowSession& s) { return s.statistics.sampleCount == 25 * 4800; });
    ASSERT_TRUE(onTimer) << "the timer saves without a cue";
    EXPECT_FALSE(onTimer->levels.empty());

    const std::optional<ShowSession> ended = controller->finishSession();
    ASSERT_TRUE(ended);
    // Read at once after finishing; a timer save still pending must not overwrite the ended
    // document.
    const ShowSession last = SessionArchive::load(recording + "/session.json");
    EXPECT_TRUE(last.end) << "no earlier save lands over the end";
    EXPECT_EQ(last.statistics, ended->statistics);
    controller->waitForRecordings();
}

TEST_F(SessionControllerAlone, AWriteThatFailsWarnsAtOnceAndTheWarningStaysUntilTheEnd)
{
    controller->recordsSessions = [] { return true; };
    controller->startSession("Full disk");
    {
        // Caps how large a file may grow to a little above the document's current size, so writes
        // during recording fail; leaving the scope lifts the cap.
        FileSizeLimit fullDisk(QFileInfo(recordingFolder() + "/session.json").size() + 2 * 624);
        record(5);
        // The warning appears while recording continues, not only when the session ends.
        EXPECT_TRUE(waitUntil([&] { return controller->recordingWarning().has_value(); }, viruro::test::patience))
            << "told while the show goes on";
    }
    EXPECT_EQ(controller->recordingWarning(), SessionController::partialRecordingMessage);
    // Writes succeed again, and one event-loop turn gives any queued clearing a chance, yet the
    // warning stays.
    record(5);
    runEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(controller->recordingWarning(), SessionController::partialRecordingMessage);

    controller->finishSession();
    controller->waitForRecordings();
    // Kept after finishing so the summary can show it.
    EXPECT_EQ(controller->recordingWarning(), SessionController::partialRecordingMessage) << "for the summary";
    clock.advance(Seconds(2));
    controller->startSession("Next");
    // Starting the next session clears it.
    EXPECT_FALSE(controller->recordingWarning()) << "a new session starts clear";
}

TEST_F(SessionControllerAlone, EndingLeavesTheRecordingToFinishOnItsOwnAndTellsWhenItIsWritten)
{
    controller->recordsSessions = [] { return true; };
    // Records each `sessionFinished`; its first argument carries the ended session.
    QSignalSpy finished(controller.get(), &SessionController::sessionFinished);
    controller->startSession("Long show");
    const QString recording = recordingFolder();
    record(30);

    const std::optional<ShowSession> ended = controller->finishSession();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->end);
    EXPECT_FALSE(controller->isSessionActive());
    // Right after `finishSession` the writer is still finishing and no signal has been sent.
    EXPECT_TRUE(controller->isFinishingRecording());
    EXPECT_EQ(finished.count(), 0) << "the window does not wait for the recorder";

    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, viruro::test::patience));
    // The signalled session equals the one `finishSession` returned.
    EXPECT_EQ(finished.front().front().value<ShowSession>(), *ended);
    EXPECT_FALSE(controller->isFinishingRecording());
    EXPECT_FALSE(controller->recordingWarning());
    // When the signal arrives all 30 frames are on disk.
    EXPECT_EQ(RecordingFrames(recording + "/measurements.viruro").count(), 30u) << "complete when told";
    ASSERT_TRUE(waitUntil([&] { return library.recordings().size() == 1 && library.recordings()[0].session.end; },
        viruro::test::patience))
        << "the list is refreshed";
    EXPECT_EQ(library.recordings()[0].session.id, ended->id);

    // Quitting waits: everything is told before the process may end, and only once.
    clock.advance(Seconds(2));
    controller->startSession("Last show");
    record(10);
    controller->finishSession();
    // `waitForRecordings` sends the pending `sessionFinished` before it returns, and the later
    // event-loop turn adds no second one.
    controller->waitForRecordings();
    EXPECT_EQ(finished.count(), 2);
    runEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(finished.count(), 2);
}

// Run only by the test below, in a process of its own: records a show in the library that
// VIRURO_CRASH_LIBRARY names, says so, and waits to be killed.
TEST(RecordingCrashChild, DISABLED_RecordsUntilKilled)
{
    // Set only by the parent test; the assertion stops the test when it is run directly.
    const QString folder = qEnvironmentVariable("VIRURO_CRASH_LIBRARY");
    ASSERT_FALSE(folder.isEmpty());
    ManualClock clock{t0};
    MeterModel meter{clock};
    SessionStore sessions{clock, folder};
    RecordingLibrary library{folder};
    SessionController controller(
        sessions, meter, std::make_shared<MeasurementPipeline>(clock), library, clock, folder);
    controller.recordsSessions = [] { return true; };
    controller.startSession("Killed mid-show");
    // The recording lives in the library under the active session's folder name.
    const QString recording = folder + "/" + QString::fromStdString(*sessions.activeSession()->recordingFolderName);

    const std::vector<float> block(4800, 0.1f);
    auto record = [&](int intervals, double level) {
        for (int i = 0; i < intervals; ++i) {
            clock.advance(Seconds(0.1));
            controller.recordDemoAudio(block, 48000, interval(level));
            sessions.ingest(interval(level), clock.now());
        }
    };
    // Waits up to 30 s for the frame file to hold `count` frames and the document `cues` cues;
    // read errors while the writer is busy count as not yet.
    auto framesWritten = [&](std::size_t count, std::size_t cues) {
        return waitUntil(
            [&] {
                try {
                    return RecordingFrames(recording + "/measurements.viruro").count() == count
                        && SessionArchive::load(recording + "/session.json").cues.size() == cues;
                } catch (const std::exception&) {
                    return false;
                }
            },
            std::chrono::seconds(30));
    };
    sessions.updateRunningCues({AppModelFixture::cue("a", "1", "Opening")}, clock.now());
    // Fifteen intervals at level 70 while "Opening" runs.
    record(15, 70);
    // The next cue's start ends the first, which saves the document with the next running.
    sessions.updateRunningCues({AppModelFixture::cue("b", "2", "Storm")}, clock.now());
    // Fifteen frames, and a document listing "Opening" ended and "Storm" running.
    ASSERT_TRUE(framesWritten(15, 2));
    record(25, 80); // in the frames only
    // Forty frames in all, while the document still holds its earlier state with two cues.
    ASSERT_TRUE(framesWritten(40, 2));
    // What the session holds when it is killed, its running cue ended then.
    std::cout << "CHILD-RECORDING " << json::dump(sessions.sessionForExport()->toJson()) << std::endl;
    // Sleeps until the parent kills the process.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_F(AppModelActions, ARecordingKilledMidShowIsCompletedFromItsFramesOnTheNextStart)
{
    // Runs this same test binary as a child, filtered to the disabled child test above.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIRURO_CRASH_LIBRARY", library.path());
    child.setProcessEnvironment(environment);
    // Child errors go to this process's stderr; stdout is captured to find the marker.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=RecordingCrashChild.DISABLED_RecordsUntilKilled"});
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            said += child.readAllStandardOutput();
            const qsizetype at = said.indexOf("CHILD-RECORDING ");
            // Done once the marker and the end of its line have arrived, or once the child has
            // exited.
            return (at >= 0 && said.indexOf('\n', at) >= 0) || child.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(90)));
    const qsizetype told = said.indexOf("CHILD-RECORDING ");
    // If the child exited without the marker, its output is shown.
    ASSERT_GE(told, 0) << said.toStdString();
    child.kill(); // SIGKILL: nothing of the program runs after it
    ASSERT_TRUE(child.waitForFinished(10'000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    // `sizeof` counts the closing NUL: the marker is 16 characters, `sizeof` gives 17, so one is
    // subtracted to start at the JSON.
    const qsizetype from = told + qsizetype(sizeof("CHILD-RECORDING ")) - 1;
    const ShowSession measured
        = ShowSession::fromJson(json::parse(said.mid(from, said.indexOf('\n', told) - from).toStdString()));

    // The library holds only the child's recording, so the first folder is it.
    const QString recording = QDir(library.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)[0].absoluteFilePath();
    const ShowSession saved = SessionArchive::load(recording + "/session.json");
    // Before recovery: not ended, the second cue open, and fewer level entries than were measured
    // in memory.
    ASSERT_FALSE(saved.end) << "the show never ended";
    ASSERT_EQ(saved.cues.size(), 2u);
    EXPECT_FALSE(saved.cues[1].end) << "the cue was running";
    ASSERT_LT(saved.levels.size(), measured.levels.size()) << "the last second's entries were never saved";
    const RecordingFrames frames(recording + "/measurements.viruro");
    // Statistics rebuilt from every frame, to compare with the recovered session.
    LevelStatistics fromFrames;
    for (std::size_t i = 0; i < frames.count(); ++i)
        fromFrames.add(frames.frame(i, false).interval);

    // An hour later, as if the program were started again.
    clock.advance(Seconds(3600)); // the next start
    make(Mode::demo);
    // Loading the library completes the interrupted recording, so the test waits for the load to
    // finish.
    model->library().refresh();
    ASSERT_TRUE(waitUntil([&] { return model->library().hasLoaded(); }, viruro::test::patience));
    ASSERT_EQ(model->library().recordings().size(), 1u);
    const ShowSession& listed = model->library().recordings()[0].session;
    ASSERT_TRUE(listed.end);
    // The end is the start plus the last frame's wall time: 40 frames of 0.1 s, 4.0 s.
    EXPECT_EQ(*listed.end, saved.start + Seconds(frames.frame(frames.count() - 1, false).wallTime));
    EXPECT_NEAR((*listed.end - saved.start).count(), 4.0, 1e-3);
    EXPECT_EQ(listed.statistics, fromFrames);
    // All 40 frames count: 40 × 4800 = 192000 samples, including those after the last save.
    EXPECT_EQ(listed.statistics.sampleCount, 40 * 4800) << "frames after the last save count too";
    EXPECT_EQ(listed.statistics, measured.statistics);

    // Everything measured up to the last frame: each cue as it stood, the one left running
    // ended with the last frame, and the level log with the last part of a second.
    ASSERT_EQ(listed.cues.size(), 2u);
    EXPECT_EQ(listed.cues[0], saved.cues[0]);
    EXPECT_EQ(listed.cues[1].name, "Storm");
    EXPECT_EQ(listed.cues[1].end, listed.end);
    EXPECT_EQ(listed.cues[1].statistics, measured.cues[1].statistics);
    // One level entry more than measured in memory: the part of a second after the last full
    // entry.
    ASSERT_EQ(listed.levels.size(), measured.levels.size() + 1);
    for (std::size_t i = 0; i < measured.levels.size(); ++i)
        EXPECT_EQ(listed.levels[i].toJson(), measured.levels[i].toJson()) << i;
    EXPECT_GT(listed.levels.back().time, measured.levels.back().time);
    EXPECT_LT((*listed.end - listed.levels.back().time).count(), 1.0);

    // Recovery also rewrites `session.json` with the end and the full statistics.
    const ShowSession completed = SessionArchive::load(recording + "/session.json");
    ASSERT_TRUE(completed.end) << "completed on disk";
    EXPECT_NEAR((*completed.end - *listed.end).count(), 0, 1e-3);
    EXPECT_EQ(completed.statistics, listed.statistics);
    EXPECT_EQ(completed.levels.size(), listed.levels.size());
    EXPECT_TRUE(completed.cues[1].end);
}

TEST_F(SessionControllerAlone, TellsOfChangesAndOfAFailureInOneSentence)
{
    // Starts as a secondary; the flag is read each time through the lambda.
    bool secondary = true;
    controller->isSecondary = [&] { return secondary; };
    QSignalSpy active(controller.get(), &SessionController::isSessionActiveChanged);
    std::vector<bool> exportable;
    QObject::connect(controller.get(), &SessionController::canExportChanged, controller.get(),
        [&] { exportable.push_back(controller->canExport()); });
    QSignalSpy failures(controller.get(), &SessionController::failed);

    // A secondary cannot start a session, and a start request does nothing.
    EXPECT_FALSE(controller->canStartSession());
    controller->startSession("Mirrored");
    EXPECT_FALSE(controller->isSessionActive()) << "a secondary starts no session of its own";

    secondary = false;
    controller->startSession("First");
    controller->finishSession();
    clock.advance(Seconds(1));
    controller->startSession("Second");
    // Three changes: first start, finish, second start.
    EXPECT_EQ(active.count(), 3);
    ASSERT_FALSE(exportable.empty());
    EXPECT_TRUE(exportable.back());
    // No two neighbouring values are equal, so `canExportChanged` is sent only when the value
    // really changes.
    EXPECT_EQ(std::adjacent_find(exportable.begin(), exportable.end()), exportable.end()) << "only changes are told";

    // A path in a missing folder makes the export fail, reported once through `failed` with the
    // fixed message.
    controller->chooseSavePath = [&](const QString&) { return std::optional(folder.filePath("missing/cues.csv")); };
    controller->exportSession();
    ASSERT_TRUE(waitUntil([&] { return failures.count() == 1; }, viruro::test::patience));
    EXPECT_EQ(failures.front().front().toString(), SessionController::exportFailureMessage);
}

} // namespace
} // namespace viruro::test
