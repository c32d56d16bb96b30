/*
 * Drives the cue history view through a SessionStore on a manual clock in the UTC zone. Each test
 * runs cues by reporting them to the store as running and then as stopped, and reads the resulting
 * rows back through the table's model. The fixture sets an English default locale before each test
 * and restores the C locale after it, so that texts following the default locale can be compared
 * as literal strings. The German case switches the locale after the rows exist, which shows that
 * cells are formatted each time they are read.
 */
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "SyntheticIntervals.h"
#include "TestDates.h"
#include "TestLocales.h"
#include "sessions/SessionStore.h"
#include "views/show/CueHistoryModel.h"
#include "views/show/CueHistoryView.h"

using namespace viruro;
using namespace viruro::test;

namespace {

struct CueHistory : ::testing::Test {
    TimeZoneScope zone{"UTC0"};
    // Every time in these tests is at(seconds) on this clock, and the view built in each test
    // reads the same clock as the store.
    ManualClock clock{at(0)};
    SessionStore sessions{clock, QString()};

    void SetUp() override { QLocale::setDefault(english); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Runs one cue from `from` to `to` seconds, measured at `level` when given.
    void run(const std::string& number, const std::string& name, double from, double to,
        std::optional<double> level = std::nullopt)
    {
        QLabCue cue;
        cue.id = number + name;
        cue.number = number;
        cue.name = name;
        cue.type = "Audio";
        cue.startedAt = at(from);
        // Reporting the cue among the running ones at `from` opens it in the store.
        sessions.updateRunningCues({cue}, at(from));
        if (level)
            sessions.ingest(interval(*level), at(from + 0.1));
        // An empty list of running cues at `to` ends the cue, and only then does it reach the
        // history.
        sessions.updateRunningCues({}, at(to));
    }

    // The words of a cell; how its names are isolated is checked with the other outside names.
    static QString cell(const QTableView& table, int row, int column, int role = Qt::DisplayRole)
    {
        return test::words(table.model()->index(row, column).data(role).toString());
    }
};

} // namespace

// Before any cue has ended the view shows something other than the table; the first ended cue
// switches it to the table, holding one row.
TEST_F(CueHistory, TheNoteGivesWayToTheTableWhenTheFirstCueEnds)
{
    CueHistoryView view(sessions, clock);
    EXPECT_NE(view.shown(), &view.table());
    run("1", "Preshow", 0, 5, 70);
    EXPECT_EQ(view.shown(), &view.table());
    EXPECT_EQ(view.table().model()->rowCount(), 1);
}

TEST_F(CueHistory, RowsNewestFirstWithTheirCells)
{
    CueHistoryView view(sessions, clock);
    run("1", "Preshow", 0, 7, 97.43);
    // A run of 4503 seconds, which is 75 minutes and 3 seconds, checks that the duration stays in
    // minutes past the hour.
    run("", "Thunder <b>clap</b>", 10, 10 + 4503);
    const QTableView& table = view.table();
    ASSERT_EQ(table.model()->rowCount(), 2);

    // The newest: no number, a name from QLab as it stands, no measurements.
    EXPECT_EQ(cell(table, 0, CueHistoryModel::number), "");
    EXPECT_EQ(cell(table, 0, CueHistoryModel::name), "Thunder <b>clap</b>");
    // at(10) in UTC reads 10:13:30 PM, and the older row at(0) reads 22:13:20 in German below, ten
    // seconds earlier.
    EXPECT_EQ(cell(table, 0, CueHistoryModel::started), "10:13:30 PM");
    EXPECT_EQ(cell(table, 0, CueHistoryModel::duration), "75:03");
    // A cue that had no level ingested shows an em dash, which is given to assistive technologies
    // as None.
    EXPECT_EQ(cell(table, 0, CueHistoryModel::peak), "\u2014");
    EXPECT_EQ(cell(table, 0, CueHistoryModel::leq), "\u2014");
    EXPECT_EQ(cell(table, 0, CueHistoryModel::leq, Qt::AccessibleTextRole), "None");

    EXPECT_EQ(cell(table, 1, CueHistoryModel::number), "1");
    EXPECT_EQ(cell(table, 1, CueHistoryModel::duration), "0:07");
    EXPECT_EQ(cell(table, 1, CueHistoryModel::peak), "100.4 dB");
    // The Leq of 97.43 is shown to one decimal as 97.4 dB; the peak is a different figure, so it
    // is not simply the ingested level.
    EXPECT_EQ(cell(table, 1, CueHistoryModel::leq), "97.4 dB");
    EXPECT_EQ(cell(table, 1, CueHistoryModel::leq, Qt::AccessibleTextRole), "97.4 decibels");

    // Changing the default locale after the rows exist changes their text.
    QLocale::setDefault(german);
    EXPECT_EQ(cell(table, 1, CueHistoryModel::leq), "97,4 dB");
    EXPECT_EQ(cell(table, 1, CueHistoryModel::started), "22:13:20");
}

TEST_F(CueHistory, HeadersNeitherSortNorSelect)
{
    CueHistoryView view(sessions, clock);
    run("1", "A", 0, 1);
    run("2", "B", 2, 3);
    QTableView& table = view.table();
    QStringList titles;
    for (int column = 0; column < table.model()->columnCount(); ++column)
        titles << table.model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Cue", "Name", "Started", "Duration", "Peak", "Leq"}));
    EXPECT_FALSE(table.horizontalHeader()->sectionsClickable());
    EXPECT_FALSE(table.isSortingEnabled());
    EXPECT_EQ(table.selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_FALSE(table.model()->flags(table.model()->index(0, 0)).testFlag(Qt::ItemIsSelectable));
    // Row 0 is cue 2 although sorting is off, because newest first is the model's own order.
    EXPECT_EQ(cell(table, 0, CueHistoryModel::number), "2");

    // A column is kept between its narrowest and widest.
    table.horizontalHeader()->resizeSection(CueHistoryModel::number, 300);
    // A width of 300 is held at 80 for the number column, and a width of 10 on the peak column is
    // raised to 60.
    EXPECT_EQ(table.horizontalHeader()->sectionSize(CueHistoryModel::number), 80);
    table.horizontalHeader()->resizeSection(CueHistoryModel::peak, 10);
    EXPECT_EQ(table.horizontalHeader()->sectionSize(CueHistoryModel::peak), 60);
}
