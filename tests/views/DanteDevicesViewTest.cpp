/*
 * Tests the Dante devices window, a DanteDevicesView built from the fixture's settings over a
 * DanteMonitor that is fed by a fake DNS-SD and a manual clock. Each test hands the monitor a
 * roster through simulate, calls settle, and then checks the view. The checks cover which page is
 * shown (the empty note, devices and log, or monitoring off), the table model's rows, cells and
 * flags, and the remove action. They also cover the interruption note, column widths across window
 * sizes, and the dropout log. Settings changes are checked without a settle, so the page must
 * switch at once.
 */
#include <QAction>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>

#include "SettingsFixture.h"
#include "TestDates.h"
#include "dante/DanteMonitor.h"
#include "BidiReading.h"
#include "fakes/FakeDnsSd.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/SymbolLine.h"
#include "views/monitors/DanteDeviceTableModel.h"
#include "views/monitors/DanteDevicesView.h"
#include "views/monitors/DropoutLog.h"
#include "views/monitors/DropoutLogModel.h"

namespace viruro {
namespace {

using test::at;

class DanteDevicesViewTest : public test::SettingsFixture {
protected:
    // Amp-Rack-L dropped out and came back, Stage-Box-2 is offline, FOH-Desk was never resolved.
    static DanteRoster roster()
    {
        // The roster logs three entries: Amp-Rack-L's loss at 60 and return at 70, and
        // Stage-Box-2's loss at 80. The later tests count these as the log's three rows.
        DanteRoster roster;
        roster.seen("FOH-Desk", {}, at(0));
        roster.seen("Stage-Box-2", {{"model", "DX168"}, {"mf", "Allen & Heath"}, {"router_vers", "4.2.1"}}, at(0));
        roster.setAddress("192.168.1.22", "Stage-Box-2");
        roster.seen("Amp-Rack-L", {{"model", "D80"}, {"mf", "d&b audiotechnik"}}, at(0));
        roster.setAddress("192.168.1.24", "Amp-Rack-L");
        // A name written as markup, which the table must show as the literal text.
        roster.seen("<b>Bold</b>", {}, at(0));
        roster.lost("Amp-Rack-L", at(60));
        // This is seen again with no text fields, yet the table still shows D80, so fields learned
        // earlier are kept.
        roster.seen("Amp-Rack-L", {}, at(70));
        roster.lost("Stage-Box-2", at(80));
        return roster;
    }

    // Runs one pass of pending events; tests call it after each change so anything posted in
    // response is handled before they look.
    void settle() const { QCoreApplication::processEvents(); }
    // The words of a cell; how its names are isolated is checked with the other outside names.
    QString cell(int row, int column) const
    {
        return test::words(view->tableModel().index(row, column).data().toString());
    }

    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The view takes the settings object, so it can only be built after the fixture's own
        // SetUp has run.
        view = std::make_unique<DanteDevicesView>(*settings, monitor);
    }

    // Declaration order matters: dnsSd and clock exist before monitor is built from them, and view
    // is destroyed first, before the monitor it was built over.
    test::FakeDnsSd dnsSd;
    ManualClock clock;
    DanteMonitor monitor{dnsSd, clock};
    std::unique_ptr<DanteDevicesView> view;
};

TEST_F(DanteDevicesViewTest, ShowsWhyThereIsNothingBeforeTheDevices)
{
    // With no roster yet the empty note is shown and the toolbar stays hidden.
    EXPECT_EQ(view->shown(), &view->noDevices());
    EXPECT_EQ(view->noDevices().title(), "No Dante Devices Found");
    EXPECT_EQ(view->noDevices().description(), "Dante devices on this computer's network will appear here automatically.");
    EXPECT_TRUE(view->toolbar().isHidden());

    monitor.simulate(roster());
    settle();
    EXPECT_EQ(view->shown(), &view->devicesAndLog());
    EXPECT_FALSE(view->toolbar().isHidden());

    // Switched off, the window says so whatever the roster holds.
    settings->setDanteMonitoringEnabled(false);
    EXPECT_EQ(view->shown(), &view->monitoringOff());
    EXPECT_EQ(view->monitoringOff().title(), "Dante Monitoring Is Off");
    EXPECT_EQ(view->monitoringOff().description(), "Turn it on in Settings \u203A QLab.");
    EXPECT_TRUE(view->toolbar().isHidden());

    // Switching back on restores the device page without a new roster, so the view keeps what it
    // last had.
    settings->setDanteMonitoringEnabled(true);
    EXPECT_EQ(view->shown(), &view->devicesAndLog());
}

TEST_F(DanteDevicesViewTest, ListsEveryDeviceOfflineFirstWithADashForWhatIsUnknown)
{
    monitor.simulate(roster());
    settle();
    const auto& model = view->tableModel();
    ASSERT_EQ(model.columnCount(), 6);
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Status", "Name", "Model", "Manufacturer", "IP Address", "Firmware"}));

    // Stage-Box-2 comes first because it is the one offline device. The online rows follow in the
    // order <b>Bold</b>, Amp-Rack-L, FOH-Desk, which is ascending character order since '<' sorts
    // before letters. Fields that were never given show an em dash, as Amp-Rack-L's firmware does.
    ASSERT_EQ(model.rowCount(), 4);
    const QStringList expected[] = {
        {"Offline", "Stage-Box-2", "DX168", "Allen & Heath", "192.168.1.22", "4.2.1"},
        {"Online", "<b>Bold</b>", "\u2014", "\u2014", "\u2014", "\u2014"},
        {"Online", "Amp-Rack-L", "D80", "d&b audiotechnik", "192.168.1.24", "\u2014"},
        {"Online", "FOH-Desk", "\u2014", "\u2014", "\u2014", "\u2014"},
    };
    for (int row = 0; row < 4; ++row) {
        QStringList cells;
        for (int column = 0; column < 6; ++column)
            cells << cell(row, column);
        EXPECT_EQ(cells, expected[row]) << "row " << row;
    }
    // A known address can be opened and copied; the dash cannot.
    EXPECT_TRUE(model.flags(model.index(0, DanteDeviceTableModel::address)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(1, DanteDeviceTableModel::address)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, DanteDeviceTableModel::name)) & Qt::ItemIsSelectable);
}

TEST_F(DanteDevicesViewTest, RemovingOfflineDevicesKeepsTheirLogRows)
{
    // With every device online there is nothing to forget, so the action starts disabled.
    DanteRoster allOnline;
    allOnline.seen("Amp", {}, at(0));
    monitor.simulate(allOnline);
    settle();
    EXPECT_FALSE(view->removeOfflineDevices().isEnabled());
    EXPECT_EQ(view->removeOfflineDevices().text(), "Remove Offline Devices");
    EXPECT_EQ(view->removeOfflineDevices().toolTip(), "Forget devices that are no longer on the network");

    monitor.simulate(roster());
    settle();
    ASSERT_TRUE(view->removeOfflineDevices().isEnabled());
    view->removeOfflineDevices().trigger();
    settle();
    // Only Stage-Box-2 was offline, so 4 rows become 3, yet its log entries stay at 3.
    EXPECT_EQ(view->tableModel().rowCount(), 3);
    EXPECT_FALSE(view->removeOfflineDevices().isEnabled());
    EXPECT_EQ(view->log().model().rowCount(), 3);

    // When the last device goes, the window falls back to its note.
    DanteRoster lastOne;
    lastOne.seen("Amp", {}, at(0));
    // Seen then lost leaves one offline device, so the action is enabled; removing it empties the
    // table.
    lastOne.lost("Amp", at(1));
    monitor.simulate(lastOne);
    settle();
    view->removeOfflineDevices().trigger();
    settle();
    EXPECT_EQ(view->shown(), &view->noDevices());
}

TEST_F(DanteDevicesViewTest, WhileBrowsingIsInterruptedANoteSaysWhyAboveTheDevices)
{
    monitor.simulate(roster());
    // The monitor is started so that the fake holds a browser for the test to fail.
    monitor.start();
    settle();
    // isVisibleTo is used because the view is never shown in this test, so isVisible would be
    // false whatever the note's state.
    EXPECT_FALSE(view->interruptionNote().isVisibleTo(view.get()));

    dnsSd.browser()->fail("Daemon connection failed");
    settle();
    EXPECT_TRUE(view->interruptionNote().isVisibleTo(view.get()));
    // The note quotes the browser's failure message between fixed words.
    EXPECT_EQ(view->interruptionNote().text(),
        "Monitoring interrupted: Daemon connection failed. Devices are shown as last seen.");
    EXPECT_EQ(view->shown(), &view->devicesAndLog());
    EXPECT_EQ(view->tableModel().rowCount(), 4) << "the devices as last seen";
    EXPECT_EQ(view->log().model().rowCount(), 3) << "no log entries for it";

    settings->setDanteMonitoringEnabled(false);
    EXPECT_FALSE(view->interruptionNote().isVisibleTo(view.get())) << "monitoring off says so instead";
    settings->setDanteMonitoringEnabled(true);
    // Recovery needs both a new start and the browser reporting ready before the note clears.
    monitor.start();
    dnsSd.browser()->ready();
    settle();
    EXPECT_FALSE(view->interruptionNote().isVisibleTo(view.get()));
}

// The table fits the smallest window without a horizontal scroll bar (beside a vertical one),
// and the name column takes what a wide window has to spare.
TEST_F(DanteDevicesViewTest, TheNameColumnTakesTheSpareWidthAndTheSmallestWindowShowsEveryColumn)
{
    // Twelve extra online devices make 16 rows, enough that the smallest size needs the vertical
    // scroll bar checked below.
    DanteRoster many = roster();
    for (int i = 1; i <= 12; ++i)
        many.seen("Stage-Box-Long-Name-" + std::to_string(i), {}, at(0));
    monitor.simulate(many);
    settle();
    QTableView& table = view->table();
    const auto columns = [&table] {
        std::vector<int> widths;
        for (int column = 0; column < 6; ++column)
            widths.push_back(table.horizontalHeader()->sectionSize(column));
        return widths;
    };
    // These are the least width for each column, in the order Status, Name, Model, Manufacturer,
    // IP Address, Firmware, 510 pixels in all.
    const std::vector<int> minimum{70, 120, 70, 90, 100, 60};
    for (const QSize size : {view->minimumSize(), QSize(760, 460), QSize(1800, 900)}) {
        view->resize(size);
        view->show();
        settle();
        // Delivers pending layout requests so the header has resized to the new window before
        // widths are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto widths = columns();
        // A maximum of 0 means the horizontal bar has nowhere to scroll.
        EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0) << size.width();
        if (size == view->minimumSize()) {
            EXPECT_TRUE(table.verticalScrollBar()->isVisible());
        }
        EXPECT_LE(table.horizontalHeader()->length(), table.viewport()->width()) << size.width();
        for (int column = 0; column < 6; ++column)
            EXPECT_GE(widths[static_cast<std::size_t>(column)], minimum[static_cast<std::size_t>(column)]) << size.width();
        if (size.width() == 1800) {
            // At 1800 the columns fill the viewport exactly and Name takes most of it, more than
            // 1000 pixels.
            EXPECT_EQ(table.horizontalHeader()->length(), table.viewport()->width()) << "no spare width left over";
            EXPECT_GT(widths[DanteDeviceTableModel::name], 1000);
        }
    }
}

TEST_F(DanteDevicesViewTest, TheLogListsDropoutsAndReturnsNewestFirst)
{
    // The times are read in UTC so that 21:41:05Z renders as 9:41:05 PM.
    test::TimeZoneScope utc("UTC");
    // Before any dropout the log shows its note instead of the list.
    EXPECT_EQ(view->log().shown()->property("text").toString(), "No dropouts since Viruro Live opened.");

    DanteRoster dropAndReturn;
    // The first sighting at 21:41:00 adds no row. The loss and the return add one each, and the
    // return at 21:43:10 is listed first.
    dropAndReturn.seen("Amp-Rack-L", {}, test::utc("2026-12-14T21:41:00Z"));
    dropAndReturn.lost("Amp-Rack-L", test::utc("2026-12-14T21:41:05Z"));
    dropAndReturn.seen("Amp-Rack-L", {}, test::utc("2026-12-14T21:43:10Z"));
    monitor.simulate(dropAndReturn);
    settle();
    const auto& log = view->log().model();
    EXPECT_EQ(view->log().shown(), &view->log().list());
    ASSERT_EQ(log.rowCount(), 2);
    EXPECT_EQ(log.index(0).data(Qt::AccessibleTextRole).toString(), "Amp-Rack-L came back, 9:43:10 PM");
    EXPECT_EQ(log.index(1).data(Qt::AccessibleTextRole).toString(), "Amp-Rack-L went offline, 9:41:05 PM");
}

} // namespace
} // namespace viruro
