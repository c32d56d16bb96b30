#include <algorithm>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "measurement/MeasurementPipeline.h"
#include "model/RecordingFrames.h"
#include "model/RecordingLibrary.h"
#include "model/SessionController.h"
#include "support/SyntheticIntervals.h"
#include "AppModelFixture.h"

namespace viruro::test {
namespace {

using Mode = AppModel::Mode;
using AppModelActions = AppModelFixture;

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(AppModelActions, OneSessionAtATimeWithTheDefaultNameForABlankOne)
{
    make(Mode::inert);
    model->start();
    EXPECT_FALSE(model->finishSession()) << "nothing to end";
    EXPECT_FALSE(model->canExport());

    model->requestNewSession();
    EXPECT_TRUE(model->isPresentingNewSession());
    model->setIsPresentingNewSession(false);

    model->startSession(" \t\n");
    ASSERT_TRUE(model->sessions().activeSession());
    const ShowSession first = *model->sessions().activeSession();
    EXPECT_EQ(QString::fromStdString(first.name), SessionController::defaultSessionName(clock.now()));
    EXPECT_TRUE(QString::fromStdString(first.name).startsWith(QStringLiteral("Show \u2013 ")));
    EXPECT_FALSE(first.recordingFolderName) << "an inert model records nothing";
    EXPECT_TRUE(model->isSessionActive());
    EXPECT_TRUE(model->canExport());

    model->requestNewSession();
    EXPECT_FALSE(model->isPresentingNewSession()) << "no new-session sheet while one runs";
    clock.advance(Seconds(5));
    model->startSession("Second");
    EXPECT_EQ(model->sessions().activeSession()->id, first.id) << "a running session is never replaced";

    model->endSession();
    ASSERT_TRUE(model->presentedSummary());
    EXPECT_EQ(model->presentedSummary()->id, first.id);
    EXPECT_FALSE(model->isSessionActive());
    EXPECT_TRUE(model->canExport()) << "the last session stays exportable";
    EXPECT_FALSE(model->recordingWarning());
    EXPECT_TRUE(QDir(library.path()).isEmpty()) << "an inert model archives nothing";

    model->selectRecording(*model->presentedSummary());
    EXPECT_EQ(model->selectedRecordingName(), std::nullopt);
}

TEST_F(AppModelActions, RecordingOffStartsASessionWithoutAFolder)
{
    make(Mode::demo, [](AppSettings& s) { s.setRecordsSessions(false); });
    model->startSession("Unrecorded");
    EXPECT_FALSE(model->recordsSessions());
    EXPECT_FALSE(model->sessions().activeSession()->recordingFolderName);
    EXPECT_TRUE(QDir(library.path()).isEmpty());
    model->endSession();
    EXPECT_FALSE(model->recordingWarning());
}

TEST_F(AppModelActions, AFolderThatCannotBeMadeStillLogsTheSession)
{
    QFile blocker(library.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppModelEnvironment environment;
    environment.libraryFolder = blocker.fileName();
    make(Mode::demo, [](AppSettings&) {}, std::move(environment));
    model->startSession("Show");
    EXPECT_EQ(model->errorMessage(), SessionController::folderFailureMessage);
    ASSERT_TRUE(model->isSessionActive());
    EXPECT_FALSE(model->sessions().activeSession()->recordingFolderName);
}

TEST_F(AppModelActions, ExportWritesTheChosenFileOrSaysWhyItCouldNot)
{
    make(Mode::inert);
    model->start();
    model->startSession("Gala");
    model->qlab().simulate(QLabClient::State::connected, QStringLiteral("W"), {cue("x", "7", "Storm")});
    clock.advance(Seconds(2));

    std::vector<QString> proposed;
    std::optional<QString> answer;
    model->sessionController().chooseSavePath = [&](const QString& name) {
        proposed.push_back(name);
        return answer;
    };
    model->exportSession(); // cancelled
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_EQ(proposed[0], QStringLiteral("Gala \u2013 Cues.csv"));

    answer = library.filePath("cues.csv");
    model->exportSession();
    const QString cues = readAll(*answer);
    EXPECT_TRUE(cues.startsWith(QStringLiteral("Cue Number,"))) << cues.toStdString();
    EXPECT_TRUE(cues.contains(QStringLiteral("7,Storm,Audio"))) << "the running cue is exported";
    EXPECT_FALSE(model->errorMessage());

    answer = library.filePath("missing/levels.csv");
    model->exportCSV(*model->sessions().sessionForExport(), true);
    EXPECT_EQ(proposed.back(), QStringLiteral("Gala \u2013 Levels.csv"));
    EXPECT_EQ(model->errorMessage(), SessionController::exportFailureMessage);
}

// A session controller on its own over real components, in a library folder of its own.
struct SessionControllerAlone : ::testing::Test {
    QTemporaryDir folder;
    ManualClock clock{t0};
    MeterModel meter{clock};
    SessionStore sessions{clock, folder.path()};
    std::shared_ptr<MeasurementPipeline> pipeline = std::make_shared<MeasurementPipeline>(clock);
    RecordingLibrary library{folder.path()};
    std::unique_ptr<SessionController> controller
        = std::make_unique<SessionController>(sessions, meter, pipeline, library, clock, folder.path());

    QString recordingFolder() const
    {
        const auto& name = sessions.activeSession()->recordingFolderName;
        return name ? folder.filePath(QString::fromStdString(*name)) : QString();
    }
};

TEST_F(SessionControllerAlone, RecordsOnlyWhenAskedAndCompletesTheRecordingWhenItGoes)
{
    controller->startSession("Unasked");
    EXPECT_TRUE(recordingFolder().isEmpty()) << "nobody said sessions are recorded";
    ASSERT_TRUE(controller->finishSession());

    controller->recordsSessions = [] { return true; };
    clock.advance(Seconds(5));
    controller->startSession("Recorded");
    const QString recording = recordingFolder();
    ASSERT_FALSE(recording.isEmpty());
    EXPECT_TRUE(QFile::exists(recording + "/session.json"));
    const std::vector<float> block(4800, 0.1f);
    for (int i = 0; i < 3; ++i) {
        clock.advance(Seconds(0.1));
        controller->recordDemoAudio(block, 48000, interval(70));
    }

    controller.reset(); // the program ends with the session still running
    EXPECT_EQ(RecordingFrames(recording + "/measurements.viruro").count(), 3u);
    EXPECT_GT(QFileInfo(recording + "/audio.aac").size(), 0);
}

TEST_F(SessionControllerAlone, TellsOfChangesAndOfAFailureInOneSentence)
{
    bool secondary = true;
    controller->isSecondary = [&] { return secondary; };
    QSignalSpy active(controller.get(), &SessionController::isSessionActiveChanged);
    std::vector<bool> exportable;
    QObject::connect(controller.get(), &SessionController::canExportChanged, controller.get(),
        [&] { exportable.push_back(controller->canExport()); });
    QSignalSpy failures(controller.get(), &SessionController::failed);

    EXPECT_FALSE(controller->canStartSession());
    controller->startSession("Mirrored");
    EXPECT_FALSE(controller->isSessionActive()) << "a secondary starts no session of its own";

    secondary = false;
    controller->startSession("First");
    controller->finishSession();
    clock.advance(Seconds(1));
    controller->startSession("Second");
    EXPECT_EQ(active.count(), 3);
    ASSERT_FALSE(exportable.empty());
    EXPECT_TRUE(exportable.back());
    EXPECT_EQ(std::adjacent_find(exportable.begin(), exportable.end()), exportable.end()) << "only changes are told";

    controller->chooseSavePath = [&](const QString&) { return std::optional(folder.filePath("missing/cues.csv")); };
    controller->exportSession();
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.front().front().toString(), SessionController::exportFailureMessage);
}

} // namespace
} // namespace viruro::test
