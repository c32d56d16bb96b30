/*
 * Exercises the recordings window end to end. A library folder is filled by RecordingFixture and
 * scanned by a RecordingLibrary, and a SessionStore can hold a show that is still being recorded.
 * The view lists the recordings beside a replay of the selected one. Tests build a view and show
 * it so that it scans, then select rows by clicking or through setSelectedRecordingName, and read
 * which detail, placeholder, replay, context menu or deletion prompt the view shows. Many results
 * arrive on a later turn of the event loop, so tests wait with waitUntil before reading them. The
 * last two tests open the view through a WindowRegistry, once from a factory and once over an
 * AppModel that then holds the selection and the error message.
 */
#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "EventLoopWait.h"
#include "RecordingFixture.h"
#include "TestAppearances.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/SessionStore.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/DisplayColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/RoleLabel.h"
#include "views/recordings/RecordingsView.h"
#include "views/recordings/ReplayContent.h"
#include "views/recordings/ReplayHeader.h"

using namespace viruro;
using namespace viruro::test;
using namespace std::chrono_literals;

namespace {

class RecordingsViewTest : public ::testing::Test {
protected:
    // The store takes the fixture's clock and library folder, which overrides the shared-clock
    // initializer below; this relies on `fixture` being declared before `sessions`.
    RecordingsViewTest() : sessions(fixture.clock, fixture.library()) { sessions.setArchivesSessions(false); }

    std::unique_ptr<RecordingsView> makeView()
    {
        // No file manager answers, and nothing opens the folder.
        FileManager nowhere(QStringLiteral("org.viruro.test.NoFileManager"), [this](const QUrl& folder) {
            opened << folder;
            return false;
        });
        // Every view is handed the same library, store, meter and settings, so a test can change
        // those and watch the view follow.
        auto view = std::make_unique<RecordingsView>(RecordingsView::Environment{
            library, sessions, liveMeter, settings, fixture.clock, fixture.players(), std::move(nowhere)});
        // The registry test checks for this size as the recordings window's size.
        view->resize(1180, 760);
        return view;
    }

    // Shows the view, which rescans the library, and waits for the scan.
    void show(RecordingsView& view)
    {
        // Whether the library had loaded has to be read before show() starts the scan; only the
        // first load is awaited, and later shows just run the events already pending.
        const bool loaded = library.hasLoaded();
        view.show();
        if (!loaded)
            ASSERT_TRUE(waitUntil([&] { return library.hasLoaded(); }, viruro::test::patience));
        else
            QApplication::processEvents();
    }

    void rescan()
    {
        const auto before = library.recordings().size();
        library.refresh();
        // This waits for the count to change, so it only returns true after a recording was added
        // or removed on disk.
        ASSERT_TRUE(waitUntil([&] { return library.recordings().size() != before; }, test::patience));
        QApplication::processEvents();
    }

    // A show being recorded, its row selected in a view on screen.
    std::pair<Recording, std::unique_ptr<RecordingsView>> selectRunningShow()
    {
        // The clock is set to the start, so the session and its recording both begin at at(0).
        fixture.clock.set(at(0));
        sessions.startSession("Running", at(0), QStringLiteral("folder"));
        Recording running = fixture.record(*sessions.activeSession(), 10);
        auto view = makeView();
        show(*view);
        // The row is selected by folder name rather than by a click.
        view->setSelectedRecordingName(running.folderName());
        return {std::move(running), std::move(view)};
    }

    static QString placeholderTitle(const RecordingsView& view)
    {
        // Empty when the view shows no placeholder.
        return view.placeholder() != nullptr ? view.placeholder()->title() : QString();
    }

    static void click(QListWidget& list, const QString& folder)
    {
        // Rows carry their folder name under Qt::UserRole; a folder with no row leaves the current
        // row as it was.
        for (int row = 0; row < list.count(); ++row) {
            if (list.item(row)->data(Qt::UserRole).toString() == folder)
                list.setCurrentRow(row);
        }
    }

    // Whether the texts of the row of `folder` are drawn in the selection's text colour.
    static bool drawnAsSelected(const QListWidget& list, const QString& folder)
    {
        for (int row = 0; row < list.count(); ++row) {
            if (list.item(row)->data(Qt::UserRole).toString() != folder)
                continue;
            QList<QWidget*> labels;
            for (QWidget* child : list.itemWidget(list.item(row))->findChildren<QWidget*>()) {
                if (dynamic_cast<RoleLabel*>(child) != nullptr || dynamic_cast<ElidedLabel*>(child) != nullptr)
                    labels << child;
            }
            // Every RoleLabel and ElidedLabel in the row's widget must use the list's highlighted
            // text colour; a row with no such labels, or a folder with no row, counts as not drawn
            // as selected.
            return !labels.isEmpty() && std::all_of(labels.begin(), labels.end(), [&](const QWidget* label) {
                return label->palette().color(label->foregroundRole()) == list.palette().color(QPalette::HighlightedText);
            });
        }
        return false;
    }

    // Declared first, so that the members after it, which are built from its clock and folder,
    // find it already constructed.
    RecordingFixture fixture;
    RecordingLibrary library{fixture.library()};
    SessionStore sessions{AppClock::shared()};
    MeterModel liveMeter{fixture.clock};
    AppSettings settings{nullptr, nullptr};
    // Folders that the view asked the file manager to show.
    QList<QUrl> opened;
};

// Until the first scan has run, the empty-library note stays hidden and only the selection
// placeholder shows.
TEST_F(RecordingsViewTest, AnEmptyLibraryShowsNoRecordingsOnlyOnceItHasLoaded)
{
    auto view = makeView();
    EXPECT_TRUE(view->emptyLibrary().isHidden());
    EXPECT_EQ(placeholderTitle(*view), "Select a Recording");
    show(*view);
    EXPECT_FALSE(view->emptyLibrary().isHidden());
    EXPECT_EQ(view->emptyLibrary().description(), "Start a session to record a show's audio, levels and spectrum.");
    EXPECT_EQ(view->list().count(), 0);
}

TEST_F(RecordingsViewTest, SelectingARowOpensItsReplayAndAnotherRowReplacesIt)
{
    const Recording early = fixture.record("Matinee", at(0), 20);
    const Recording late = fixture.record("Evening", at(3600), 20);
    auto view = makeView();
    std::vector<std::optional<QString>> announced;
    QObject::connect(view.get(), &RecordingsView::selectedRecordingNameChanged,
        [&](const std::optional<QString>& name) { announced.push_back(name); });
    show(*view);
    ASSERT_EQ(view->list().count(), 2);
    EXPECT_EQ(view->list().item(0)->data(Qt::UserRole).toString(), late.folderName()); // newest first

    click(view->list(), early.folderName());
    EXPECT_EQ(view->selectedRecordingName(), early.folderName());
    EXPECT_TRUE(drawnAsSelected(view->list(), early.folderName()));
    EXPECT_FALSE(drawnAsSelected(view->list(), late.folderName()));
    // The signal fires once for the click, carrying the new folder name.
    EXPECT_EQ(announced, (std::vector<std::optional<QString>>{early.folderName()}));
    ASSERT_NE(view->replayView(), nullptr);
    EXPECT_EQ(view->replayView()->player(), nullptr); // made on the next turn
    ASSERT_TRUE(waitUntil([&] { return view->replayView()->content() != nullptr; }, patience));
    EXPECT_EQ(view->replayView()->player()->session().name, "Matinee");
    EXPECT_EQ(view->windowTitle(), "Matinee");
    // The player is held weakly, so the test can see it destroyed.
    const std::weak_ptr<SessionPlayer> first = fixture.made.back();

    EXPECT_FALSE(first.expired());
    click(view->list(), late.folderName());
    EXPECT_TRUE(first.expired()); // the previous replay and its player are gone
    EXPECT_TRUE(drawnAsSelected(view->list(), late.folderName()));
    EXPECT_FALSE(drawnAsSelected(view->list(), early.folderName()));
    ASSERT_TRUE(waitUntil([&] { return view->replayView()->content() != nullptr; }, patience));
    EXPECT_EQ(view->replayView()->player()->session().name, "Evening");
    // Two players in all, one for each replay that was opened.
    EXPECT_EQ(fixture.made.size(), 2u);
}

// A show name wider than the sidebar ends in an ellipsis, with the whole name in its
// tooltip, selected or not, and the list never scrolls sideways.
TEST_F(RecordingsViewTest, ALongShowNameEndsInAnEllipsisAndTheListNeverScrollsSideways)
{
    const QString name = QStringLiteral("Saturday Matinee with the understudy cast and orchestra");
    const Recording matinee = fixture.record(name.toStdString(), at(0), 20);
    fixture.record("Evening", at(3600), 20);
    // Each appearance gets a fresh view under its palette, so that nothing laid out under one
    // appearance carries over into the next.
    for (const auto& [appearance, palette] : appearances()) {
        const AppearanceScope scope(palette);
        auto view = makeView();
        show(*view);
        click(view->list(), matinee.folderName());
        ASSERT_TRUE(waitUntil([&] { return view->replayView()->content() != nullptr; }, viruro::test::patience));
        // Pending layout requests are run at once, so the row widgets have their sizes before they
        // are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        QListWidget& list = view->list();
        const int row = list.currentRow();
        ASSERT_GE(row, 0);
        QWidget* shown = list.itemWidget(list.item(row));
        ASSERT_NE(shown, nullptr);
        auto* label = dynamic_cast<ElidedLabel*>(shown->findChild<QWidget*>(QStringLiteral("name")));
        ASSERT_NE(label, nullptr);
        // The list lays its rows out again on a timer of its own once its scroll bar shows:
        // what it shows is where the rows are once that has run.
        const auto rightEdge = [&] { return label->mapTo(list.viewport(), QPoint(label->width(), 0)).x(); };
        EXPECT_TRUE(waitUntil([&] { return rightEdge() <= list.viewport()->width(); }, viruro::test::patience))
            << rightEdge() << " beyond " << list.viewport()->width();
        keepRender(view->grab().toImage(), QStringLiteral("recordings-long-name-%1.png").arg(appearance));

        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
        const QString shownWords = test::words(label->shownText());
        EXPECT_TRUE(shownWords.endsWith(QChar(0x2026))) << shownWords.toStdString();
        // With the ellipsis dropped, what is left must be a prefix of the full name.
        EXPECT_TRUE(name.startsWith(shownWords.chopped(1))) << shownWords.toStdString();
        EXPECT_EQ(test::words(label->toolTip()), name);
        EXPECT_EQ(test::words(label->accessibleName()), name);
        EXPECT_TRUE(drawnAsSelected(list, matinee.folderName()));

        // The sidebar dragged to its narrowest: the row narrows with it.
        auto* splitter = view->findChild<QSplitter*>();
        ASSERT_NE(splitter, nullptr);
        // All of the width is offered to the second pane, which leaves the list at its narrowest.
        splitter->setSizes({0, splitter->width()});
        ASSERT_LT(list.viewport()->width(), 230);
        EXPECT_TRUE(waitUntil([&] { return rightEdge() <= list.viewport()->width(); }, viruro::test::patience))
            << rightEdge() << " beyond " << list.viewport()->width();
        EXPECT_TRUE(test::words(label->shownText()).endsWith(QChar(0x2026)));
        keepRender(view->grab().toImage(), QStringLiteral("recordings-long-name-narrow-%1.png").arg(appearance));

        // The replay's header, beside the note that the show has no audio, shortens it too.
        const QString headed = test::words(view->replayView()->content()->header().shownName());
        EXPECT_TRUE(headed.endsWith(QChar(0x2026)) && name.startsWith(headed.chopped(1))) << headed.toStdString();
    }
}

TEST_F(RecordingsViewTest, TheSessionBeingRecordedCannotBeReplayedOrBinnedUntilItEnds)
{
    auto [running, view] = selectRunningShow();
    // While its session is active, the recording shows the in-progress placeholder and no replay
    // is built.
    EXPECT_EQ(view->detail(), RecordingsView::Detail::recordingInProgress);
    EXPECT_EQ(placeholderTitle(*view), "Recording in Progress");
    EXPECT_EQ(view->replayView(), nullptr);
    // Its row says so in red, in the list as anywhere else, and in the selection's colour
    // while it is selected.
    const RoleLabel* label = nullptr;
    for (const RoleLabel* candidate : view->list().findChildren<RoleLabel*>())
        if (candidate->text() == "Recording")
            label = candidate;
    ASSERT_NE(label, nullptr);
    // While selected, the red word takes the selection's text colour; once deselected, its hue is
    // within two degrees of the display red.
    EXPECT_EQ(label->palette().color(label->foregroundRole()), view->list().palette().color(QPalette::HighlightedText));
    view->setSelectedRecordingName(std::nullopt);
    EXPECT_NEAR(label->palette().color(label->foregroundRole()).hsvHue(),
        DisplayColors::color(ColorRole::red, view->palette()).hsvHue(), 2);
    view->setSelectedRecordingName(running.folderName());
    const auto menu = view->contextMenu(running);
    // Show in Files, a separator, and Move to Bin, which is disabled while the show is recording.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "Show in Files");
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), "Move to Bin…");
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    QStringList errors;
    QObject::connect(view.get(), &RecordingsView::errorOccurred, [&](const QString& error) { errors << error; });
    // The file manager stub records the folder and returns false, so the view then reports
    // FileManager's failure message.
    menu->actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, viruro::test::patience));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(running.folder)});
    EXPECT_EQ(errors, QStringList{FileManager::failureMessage}) << "a folder nothing could show is reported";

    // Ending the session turns the same selection into a replay and enables binning.
    sessions.endSession(at(10));
    EXPECT_EQ(view->detail(), RecordingsView::Detail::replay);
    EXPECT_TRUE(view->contextMenu(running)->actions()[2]->isEnabled());
}

// The red "Recording" reads on what its row stands on, in either appearance: also on the tint
// of the keyboard's focus frame, which the current row shows while the list has the focus and
// the row is not selected.
TEST_F(RecordingsViewTest, TheRedRecordingReadsOnTheFocusFrameOfItsRow)
{
    auto [running, view] = selectRunningShow();
    // The window has to be active before the list's focus is drawn.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), test::patienceMilliseconds));
    // Selected, then not: the row stays the current one.
    view->setSelectedRecordingName(std::nullopt);
    QListWidget& list = view->list();
    list.setFocus(Qt::TabFocusReason);
    // This marks the focus as coming from the keyboard, so the style draws the focus frame.
    view->setAttribute(Qt::WA_KeyboardFocusChange);
    QApplication::processEvents();
    ASSERT_TRUE(list.hasFocus());
    ASSERT_EQ(list.currentRow(), 0);
    ASSERT_TRUE(list.selectedItems().isEmpty());
    for (const auto& [appearance, palette] : appearances()) {
        const AppearanceScope scope(palette);
        const RoleLabel* label = nullptr;
        for (const RoleLabel* candidate : list.findChildren<RoleLabel*>())
            if (candidate->text() == "Recording")
                label = candidate;
        ASSERT_NE(label, nullptr);
        const QImage image = view->grab().toImage();
        keepRender(image.copy(QRect(list.mapTo(view.get(), QPoint(0, 0)), QSize(list.width(), 200))),
            QStringLiteral("recordings-focused-row-%1.png").arg(appearance));
        // What the words stand on, line by line: the row's bare trailing end at their height.
        const QWidget& row = *label->parentWidget();
        const int bare = row.mapTo(view.get(), QPoint(row.width() - 8, 0)).x();
        const int top = label->mapTo(view.get(), QPoint(0, 0)).y();
        const QColor text = label->palette().color(label->foregroundRole());
        // Keeps the weakest contrast over every pixel row of the label, so a single row of weak
        // ground fails the check.
        double weakest = 21;
        bool tinted = false;
        for (int y = top; y < top + label->height(); ++y) {
            const QColor ground = image.pixelColor(bare, y);
            // A pixel other than the list's base colour shows that the focus frame's tint is there
            // to measure against.
            tinted = tinted || ground != list.palette().color(QPalette::Base);
            weakest = std::min(weakest, DisplayColors::contrast(text, ground));
        }
        EXPECT_TRUE(tinted) << "the focus frame is drawn in " << appearance.toStdString();
        EXPECT_GE(weakest, DisplayColors::textContrast) << appearance.toStdString();
        EXPECT_NEAR(text.hsvHue(), DisplayColors::color(ColorRole::red, palette).hsvHue(), 2);
    }
}

TEST_F(RecordingsViewTest, AReplayOpenedAsTheSessionEndsTakesUpItsFinishedDocument)
{
    // The document in the running show's folder was written when it started, without cues.
    auto shown = selectRunningShow();
    const Recording& running = shown.first;
    RecordingsView* view = shown.second.get();

    // Ending it replays what the library listed so far, until the rescan brings the
    // document as the session was saved at its end, with its cue.
    ShowSession ended = *sessions.endSession(at(10));
    ended.cues.push_back(RecordingFixture::cue("1", "Overture", at(2), at(6)));
    // The finished document, now holding one cue, is written over the one already in the folder.
    RecordingFixture::writeDocument(running.folder, ended);
    // The detail turns to a replay at once, before any rescan.
    ASSERT_EQ(view->detail(), RecordingsView::Detail::replay);
    library.refresh();
    // Waits until the rescan has read the rewritten document, and only then for the replay to be
    // rebuilt from it.
    ASSERT_TRUE(waitUntil([&] { return library.recording(running.folderName())->session.cues.size() == 1; }, viruro::test::patience));
    ASSERT_TRUE(waitUntil([&] { return view->replayView()->content() != nullptr; }, patience));
    EXPECT_EQ(view->replayView()->player()->session().cues.size(), 1u) << "the replay shows the cues";
    // The replay takes its end time from the session as it ended.
    EXPECT_EQ(view->replayView()->recording().session.end, ended.end);
}

TEST_F(RecordingsViewTest, ADamagedRecordingIsListedAndCanOnlyBeMovedToTheBin)
{
    fixture.record("Matinee", at(0), 5);
    const QString folder = QDir(fixture.library()).filePath("2026-12-14T21-00-00");
    QDir().mkpath(folder);
    QFile document(QDir(folder).filePath("session.json"));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    // A truncated JSON object, so this session document can't be parsed.
    document.write("{\"id\":");
    document.close();
    auto view = makeView();
    show(*view);
    ASSERT_EQ(view->list().count(), 2);
    const auto damaged = library.recording("2026-12-14T21-00-00");
    ASSERT_TRUE(damaged && damaged->isDamaged);
    // The damaged row says so in its accessible text.
    EXPECT_TRUE(view->list().item(0)->data(Qt::AccessibleTextRole).toString().contains("Damaged"));

    view->setSelectedRecordingName(damaged->folderName());
    EXPECT_EQ(view->detail(), RecordingsView::Detail::damaged);
    EXPECT_EQ(placeholderTitle(*view), "Recording Damaged");
    EXPECT_EQ(view->replayView(), nullptr);
    // Selecting the damaged recording builds no player, yet its Move to Bin action stays enabled.
    EXPECT_TRUE(fixture.made.empty()) << "no player for a damaged recording";
    const auto menu = view->contextMenu(*damaged);
    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    // With no session read from the document, the title names the folder instead.
    EXPECT_EQ(test::words(RecordingsView::deletionTitle(*damaged)), "Move \u201C2026-12-14T21-00-00\u201D to the Bin?");
}

TEST_F(RecordingsViewTest, APreselectionWaitsForTheLibraryToHoldIt)
{
    auto view = makeView();
    show(*view);
    const Recording later = fixture.record("Summary replay", at(0), 10);
    // The view has already scanned, so this name is not yet in its list; the placeholder stays
    // until the rescan brings the recording in, and then the selection applies.
    view->setSelectedRecordingName(later.folderName());
    EXPECT_EQ(placeholderTitle(*view), "Select a Recording");
    rescan();
    EXPECT_EQ(view->detail(), RecordingsView::Detail::replay);
    ASSERT_EQ(view->list().selectedItems().size(), 1);
    EXPECT_EQ(view->list().selectedItems().front()->data(Qt::UserRole).toString(), later.folderName());
}

TEST_F(RecordingsViewTest, MovingTheSelectedRecordingToTheBinClearsTheSelection)
{
    const Recording kept = fixture.record("Kept", at(0), 10);
    const Recording binned = fixture.record("Friday Matinee", at(3600), 10);
    auto view = makeView();
    show(*view);
    view->setSelectedRecordingName(binned.folderName());

    // Cancelling a deletion leaves both recordings and no pending deletion.
    view->requestDeletion(kept);
    ASSERT_NE(view->confirmation(), nullptr);
    view->confirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(view->pendingDeletion());
    EXPECT_EQ(library.recordings().size(), 2u);

    view->requestDeletion(binned);
    QMessageBox* box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(test::words(box->text()), QStringLiteral("Move \u201CFriday Matinee\u201D to the Bin?"));
    // Window-modal, so the prompt blocks only this window.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QAbstractButton* move = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == "Move to Bin")
            move = button;
    }
    ASSERT_NE(move, nullptr);
    // The button that moves the recording is found by its text.
    move->click();
    EXPECT_FALSE(view->pendingDeletion());
    EXPECT_FALSE(QDir(binned.folder).exists());
    EXPECT_FALSE(library.recording(binned.folderName()));
    // Removing the selected recording clears the selection, brings back the placeholder and resets
    // the title to Recordings.
    EXPECT_EQ(view->selectedRecordingName(), std::nullopt);
    EXPECT_EQ(placeholderTitle(*view), "Select a Recording");
    EXPECT_EQ(view->windowTitle(), "Recordings");
    EXPECT_EQ(view->list().count(), 1);
}

TEST_F(RecordingsViewTest, BinningAnotherRecordingKeepsTheReplayAndAFailureIsReported)
{
    const Recording shown = fixture.record("Shown", at(0), 10);
    const Recording other = fixture.record("Other", at(3600), 10);
    const Recording vanished = fixture.record("Vanished", at(7200), 10);
    auto view = makeView();
    QStringList errors;
    QObject::connect(view.get(), &RecordingsView::errorOccurred, [&](const QString& error) { errors << error; });
    show(*view);
    view->setSelectedRecordingName(shown.folderName());
    ReplayView* replay = view->replayView();

    // confirmDeletion accepts the pending deletion without a click on the prompt.
    view->requestDeletion(other);
    view->confirmDeletion();
    // Binning a different recording keeps the very same replay object.
    EXPECT_EQ(view->replayView(), replay);
    EXPECT_EQ(view->selectedRecordingName(), shown.folderName());
    EXPECT_TRUE(errors.isEmpty());

    // Removed outside the program: the move fails and the list keeps it.
    ASSERT_TRUE(QDir(vanished.folder).removeRecursively());
    view->setSelectedRecordingName(vanished.folderName());
    view->requestDeletion(vanished);
    view->confirmDeletion();
    // The failure leaves both the selection and the library entry in place.
    EXPECT_EQ(errors, QStringList{"The recording couldn't be moved to the Bin."});
    EXPECT_EQ(view->selectedRecordingName(), vanished.folderName());
    EXPECT_TRUE(library.recording(vanished.folderName()));
}

} // namespace

TEST_F(RecordingsViewTest, OpensAsTheRecordingsWindowAndScansEachTimeItIsShown)
{
    fixture.record("Show", at(0), 10);
    WindowRegistry registry;
    // The factory hands each new view over to the registry.
    RecordingsView::registerWindow(registry, [&] { return makeView().release(); });
    QWidget* window = registry.open(WindowIdentifier::recordings);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Recordings");
    EXPECT_EQ(window->size(), QSize(1180, 760));
    // A second open returns the same window rather than a new one.
    EXPECT_EQ(registry.open(WindowIdentifier::recordings), window);
    // The recording made before opening is found because showing the window scanned the library.
    ASSERT_TRUE(waitUntil([&] { return library.recordings().size() == 1; }, viruro::test::patience));
}

TEST(RecordingsWindowOverTheModel, SelectionAndFailuresAreTheModels)
{
    RecordingFixture fixture;
    const Recording shown = fixture.record("Shown", at(0), 10);
    AppModelEnvironment environment;
    environment.clock = &fixture.clock;
    environment.libraryFolder = fixture.library();
    // The model is built on the fixture's clock and library folder, with settings of its own.
    AppModel model(AppModel::Mode::inert, std::make_unique<AppSettings>(nullptr, nullptr), std::move(environment));
    // Preselected before the window opens, as the session summary's replay does.
    model.setSelectedRecordingName(shown.folderName());

    WindowRegistry registry;
    // Registered over the model, the view takes its selection from the model and reports its
    // errors into it.
    RecordingsView::registerWindow(registry, model);
    auto* view = static_cast<RecordingsView*>(registry.open(WindowIdentifier::recordings));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedRecordingName(), shown.folderName());
    ASSERT_TRUE(waitUntil([&] { return view->detail() == RecordingsView::Detail::replay; }, viruro::test::patience));

    // Clearing the list's selection clears the model's, and setting the model's selects the row
    // again.
    view->list().clearSelection();
    EXPECT_EQ(model.selectedRecordingName(), std::nullopt);
    model.setSelectedRecordingName(shown.folderName());
    EXPECT_EQ(view->list().selectedItems().size(), 1);

    ASSERT_TRUE(QDir(shown.folder).removeRecursively());
    view->requestDeletion(shown);
    view->confirmDeletion();
    // The failed move to the Bin ends up as the model's error message.
    EXPECT_EQ(model.errorMessage(), QStringLiteral("The recording couldn't be moved to the Bin."));
}
