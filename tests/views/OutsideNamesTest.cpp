#include <QCoreApplication>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "SettingsFixture.h"
#include "TestDates.h"
#include "dante/DanteMonitor.h"
#include "fakes/FakeDnsSd.h"
#include "views/monitors/DanteDeviceTableModel.h"
#include "views/monitors/DanteDevicesView.h"
#include "views/monitors/DanteStatusView.h"
#include "views/monitors/DanteWidget.h"
#include "views/monitors/DropoutLog.h"
#include "views/monitors/DropoutLogModel.h"

namespace viruro {
namespace {

using test::at;
using test::ours;
using test::outside;

// Names as a peer or a file may send them: a right-to-left override that would draw
// everything after it backwards, an embedding that would carry our words into a
// right-to-left run, and both left open.
const QString hostileNames[] = {
    QStringLiteral("Amp\u202Etxt.exe"),
    QStringLiteral("Mix\u202B\u05D0\u05D1 2"),
    QStringLiteral("\u202B\u202E1 \u05D2"),
};

bool holdsBidiControls(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F;
    });
}

class OutsideNamesTest : public test::SettingsFixture {
protected:
    test::FakeDnsSd dnsSd;
    ManualClock clock;
    DanteMonitor dante{dnsSd, clock};
};

TEST_F(OutsideNamesTest, DanteNamesAndDetailsNeverTurnOurWordsAround)
{
    for (const QString& hostile : hostileNames) {
        SCOPED_TRACE(hostile.toStdString());
        const std::string name = hostile.toStdString();
        DanteRoster roster;
        roster.seen(name, {{"model", name}, {"mf", name}, {"router_vers", name}}, at(0));
        roster.seen("Stage-Box-2", {}, at(0));
        roster.lost(name, at(60));
        dante.simulate(roster);

        DanteWidget panel(dante, 8);
        EXPECT_TRUE(test::drawnAsComposed(panel.stateText(), {outside(hostile), ours(" offline")}));
        DanteStatusView pill(dante);
        EXPECT_TRUE(test::drawnAsComposed(pill.pill().text, {outside(hostile), ours(" offline")}));
        for (const QString& spoken : DanteStatusView::announcements({}, {name}))
            EXPECT_FALSE(holdsBidiControls(spoken)) << spoken.toStdString();

        DanteDevicesView window(*settings, dante);
        QCoreApplication::processEvents();
        const QAbstractItemModel& table = window.tableModel();
        ASSERT_EQ(table.rowCount(), 2);
        for (int column : {DanteDeviceTableModel::name, DanteDeviceTableModel::model,
                 DanteDeviceTableModel::manufacturer, DanteDeviceTableModel::firmware}) {
            const QModelIndex cell = table.index(0, column);
            EXPECT_TRUE(test::drawnAsComposed(cell.data().toString(), {outside(hostile)})) << column;
            EXPECT_FALSE(holdsBidiControls(cell.data(Qt::AccessibleTextRole).toString())) << column;
        }
        const QAbstractItemModel& log = window.log().model();
        ASSERT_EQ(log.rowCount(), 1);
        const QModelIndex entry = log.index(0, 0);
        EXPECT_TRUE(test::drawnAsComposed(entry.data().toString(),
            {outside(hostile), ours(" went offline, " + entry.data(DropoutLogModel::timeRole).toString())}));
        EXPECT_TRUE(test::drawnAsComposed(entry.data(DropoutLogModel::deviceRole).toString(), {outside(hostile)}));
        EXPECT_FALSE(holdsBidiControls(entry.data(Qt::AccessibleTextRole).toString()));
    }
}

} // namespace
} // namespace viruro
