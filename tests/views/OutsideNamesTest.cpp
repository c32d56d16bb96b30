/*
 * Checks that names arriving from outside (Dante devices, microphones, crew stations and chat
 * senders, QLab cues and workspaces, recorded sessions) are shown without reversing the app's own
 * wording around them. Each test loops over hostileNames and passes one name into a view's text
 * function or widget. For drawn text, each expectation lists the pieces in order, with the name
 * wrapped in outside() and the fixed wording in ours(). Text for screen readers, announcements and
 * the window title is checked with holdsBidiControls to hold no bidi controls at all. One test
 * checks the other direction: text sent to the crew keeps the name as it came.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "EventLoopWait.h"
#include "RecordingFixture.h"
#include "SettingsFixture.h"
#include "TestDates.h"
#include "crew/CrewLink.h"
#include "dante/DanteMonitor.h"
#include "fakes/FakeDnsSd.h"
#include "mics/MicMonitor.h"
#include "meter/MeterModel.h"
#include "sessions/Recording.h"
#include "qlab/QLabCue.h"
#include "views/common/text/DateTimeText.h"
#include "views/crew/ChatBubble.h"
#include "views/crew/CrewHeader.h"
#include "views/crew/CrewStatusLabel.h"
#include "views/crew/LostConnectionBanner.h"
#include "views/crew/QuickAlertBar.h"
#include "views/crew/UrgentBanner.h"
#include "views/monitors/MicAlertBanner.h"
#include "views/monitors/MicAlertsView.h"
#include "views/recordings/RecordingsView.h"
#include "views/recordings/ReplayContent.h"
#include "views/recordings/ReplayCueList.h"
#include "views/recordings/ReplayCueRow.h"
#include "views/recordings/ReplayCurrentCue.h"
#include "views/recordings/ReplayHeader.h"
#include "views/settings/CrewSettings.h"
#include "views/show/CurrentCueView.h"
#include "views/show/QLabStatusView.h"
#include "views/show/SessionSummaryView.h"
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

// True if any character is a Unicode bidi embedding or override (U+202A to U+202E), an isolate
// (U+2066 to U+2069) or a direction mark (U+200E, U+200F). "Stage" gives false, while any of
// hostileNames gives true, so even one stray isolate left in spoken text fails the expectation.
bool holdsBidiControls(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F;
    });
}

// The members are declared in this order so that dnsSd and clock exist before dante is built from
// them; settings comes from SettingsFixture and is used by the devices window.
class OutsideNamesWithDante : public test::SettingsFixture {
protected:
    test::FakeDnsSd dnsSd;
    ManualClock clock;
    DanteMonitor dante{dnsSd, clock};
};

TEST_F(OutsideNamesWithDante, DanteNamesAndDetailsNeverTurnOurWordsAround)
{
    for (const QString& hostile : hostileNames) {
        SCOPED_TRACE(hostile.toStdString());
        const std::string name = hostile.toStdString();
        DanteRoster roster;
        // The hostile device repeats its name in the model, mf and router_vers fields, so every
        // column of the devices table carries it.
        roster.seen(name, {{"model", name}, {"mf", name}, {"router_vers", name}}, at(0));
        roster.seen("Stage-Box-2", {}, at(0));
        // Losing it at 60 s makes it offline and gives the dropout log its single entry, while
        // Stage-Box-2 stays online.
        roster.lost(name, at(60));
        dante.simulate(roster);

        // The panel and the status pill both put the name first and " offline" after it.
        DanteWidget panel(dante, 8);
        EXPECT_TRUE(test::drawnAsComposed(panel.stateText(), {outside(hostile), ours(" offline")}));
        DanteStatusView pill(dante);
        EXPECT_TRUE(test::drawnAsComposed(pill.pill().text, {outside(hostile), ours(" offline")}));
        // Each announcement is checked on its own, and the failing one is printed.
        for (const QString& spoken : DanteStatusView::announcements({}, {name}))
            EXPECT_FALSE(holdsBidiControls(spoken)) << spoken.toStdString();

        DanteDevicesView window(*settings, dante);
        // Pending events run before the table and log models are read, because the assertions
        // below expect them already filled.
        QCoreApplication::processEvents();
        const QAbstractItemModel& table = window.tableModel();
        // Two rows, one per device in the roster; row 0 is read as the hostile device.
        ASSERT_EQ(table.rowCount(), 2);
        for (int column : {DanteDeviceTableModel::name, DanteDeviceTableModel::model,
                 DanteDeviceTableModel::manufacturer, DanteDeviceTableModel::firmware}) {
            const QModelIndex cell = table.index(0, column);
            EXPECT_FALSE(holdsBidiControls(cell.data(Qt::AccessibleTextRole).toString())) << column;
        }
        const QAbstractItemModel& log = window.log().model();
        ASSERT_EQ(log.rowCount(), 1);
        const QModelIndex entry = log.index(0, 0);
        // The expected time is taken from the entry's own timeRole, so this check does not depend
        // on how the log formats times.
        EXPECT_TRUE(test::drawnAsComposed(entry.data().toString(),
            {outside(hostile), ours(" went offline, " + entry.data(DropoutLogModel::timeRole).toString())}));
        EXPECT_FALSE(holdsBidiControls(entry.data(Qt::AccessibleTextRole).toString()));
    }
}

TEST(OutsideNames, MicrophoneNamesNeverTurnOurWordsAround)
{
    for (const QString& hostile : hostileNames) {
        SCOPED_TRACE(hostile.toStdString());
        // A dropout issue whose channel name is the hostile string; the title must keep " ·
        // Dropout" after the name.
        const MicIssue issue{"rx|1", hostile.toStdString(), MicIssue::Kind::dropout, test::at(0)};
        EXPECT_TRUE(
            test::drawnAsComposed(MicAlertBanner::title(issue, false), {outside(hostile), ours(" \u00B7 Dropout")}));
        EXPECT_FALSE(holdsBidiControls(MicAlertBanner::accessibleLabel(issue)));
        for (const QString& spoken : MicAlertsView::announcements({}, {issue}))
            EXPECT_FALSE(holdsBidiControls(spoken)) << spoken.toStdString();
    }
}

TEST(OutsideNames, StationNamesAndChatSendersNeverTurnOurWordsAround)
{
    // UTC keeps the times formatted for the urgent banner the same on every machine.
    test::TimeZoneScope zone("UTC");
    for (const QString& hostile : hostileNames) {
        SCOPED_TRACE(hostile.toStdString());
        const std::string name = hostile.toStdString();
        ChatMessage message = ChatMessage::make(name, "Mic dead", test::at(0), true, std::nullopt, name);
        // The name is the first of two acknowledgers here, so the cue text is read with a
        // non-empty acknowledgement list.
        message.acknowledgedBy = {name, "Stage"};
        EXPECT_TRUE(test::drawnAsComposed(ChatBubble::cueText(message), {ours("\u00B7 Cue "), outside(hostile)}));
        // With sender "Sender" also in the list, the expected "Seen by <name>, Stage" shows that
        // the sender is left out of the names listed.
        message.acknowledgedBy = {"Sender", name, "Stage"};
        message.sender = "Sender";
        EXPECT_TRUE(test::drawnAsComposed(
            ChatBubble::seenByText(message), {ours("Seen by "), outside(hostile), ours(", "), outside("Stage")}));
        // The sender is set back to the hostile name so the spoken text and the urgent banner are
        // tested with it.
        message.sender = name;
        EXPECT_FALSE(holdsBidiControls(ChatBubble::spokenText(message, false)));
        // The name appears twice in the banner detail, as sender and as cue, and each occurrence
        // must be marked outside() on its own.
        EXPECT_TRUE(test::drawnAsComposed(UrgentBanner::detailText(message),
            {ours("From "), outside(hostile), ours(" at " + DateTimeText::timeOfDay(message.date) + " \u00B7 Cue "),
                outside(hostile)}));
        EXPECT_FALSE(holdsBidiControls(UrgentBanner::spokenText(message)));

        EXPECT_TRUE(test::drawnAsComposed(
            CrewHeader::stationsText({name, "Stage"}), {outside(hostile), ours(" \u00B7 "), outside("Stage")}));
        EXPECT_TRUE(test::drawnAsComposed(CrewStatusLabel::presentation(CrewLinkStatus::connected(name), true).text,
            {ours("Connected to "), outside(hostile)}));
        EXPECT_TRUE(test::drawnAsComposed(CrewStatusLabel::presentation(CrewLinkStatus::connected(name), false).text,
            {outside(hostile), ours(" not responding")}));
        EXPECT_TRUE(test::drawnAsComposed(
            LostConnectionBanner::wording(name, {}, {}).title, {ours("Lost connection to "), outside(hostile)}));
        // With no first argument, the title still names the hostile string passed last.
        EXPECT_TRUE(test::drawnAsComposed(LostConnectionBanner::wording(std::nullopt, {"Stage"}, hostile).title,
            {ours("Lost connection to "), outside(hostile)}));
        // The hostile name is not among the found stations {"Stage"}, so it comes last with " (not
        // found)" after it.
        const auto choices = CrewSettings::primaryChoices({"Stage"}, hostile);
        EXPECT_TRUE(test::drawnAsComposed(choices.back().title, {outside(hostile), ours(" (not found)")}));
        // Only the title is changed; the stored value must compare equal to the raw string.
        EXPECT_EQ(choices.back().value, hostile) << "the stored choice stays as the station sent it";
    }
}

// Isolation is for the screen only: what goes to the crew names the mic as the receiver does.
TEST(OutsideNames, AQuickAlertSendsTheMicNameAsItCame)
{
    // A crew link on localhost set up as the primary station "FOH", with a mic monitor whose only
    // channel is given the first hostile name.
    ManualClock clock{test::at(100)};
    test::FakeDnsSd dnsSd;
    CrewLinkOptions options;
    options.listenAddress = QHostAddress::LocalHost;
    CrewLink crew{dnsSd, clock, options};
    crew.configure(CrewRole::primary, "FOH", "");
    MicMonitor mics{nullptr, nullptr, AppClock::shared()};
    QuickAlertBar bar(crew, mics, [] { return std::nullopt; });
    const std::string name = hostileNames[0].toStdString();
    mics.simulate({}, MicChannelNames{name});
    QComboBox& picker = bar.picker();
    // Three entries, with the hostile channel at index 2; picking it and pressing the mic-dead
    // alert sends one chat message.
    ASSERT_EQ(picker.count(), 3);
    EXPECT_TRUE(test::drawnAsComposed(picker.itemText(2), {outside(hostileNames[0])}));
    picker.setCurrentIndex(2);
    bar.button(QuickAlert::micDead).click();
    ASSERT_EQ(crew.chat().messages().size(), 1u);
    // The message carries the name with its bidi controls untouched, so a receiver sees the same
    // name the mic has.
    EXPECT_EQ(crew.chat().messages().back().text, "Mic dead: " + name);
}

TEST(OutsideNames, CueAndSessionNamesNeverTurnOurWordsAround)
{
    test::TimeZoneScope zone("UTC");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QString& hostile : hostileNames) {
        SCOPED_TRACE(hostile.toStdString());
        const std::string name = hostile.toStdString();
        QLabCue first;
        first.number = name;
        first.name = name;
        QLabCue second;
        second.number = "12";
        second.name = name;
        EXPECT_TRUE(test::drawnAsComposed(
            QLabStatusView::toolTipText(hostile), {ours("Workspace: "), outside(hostile)}));
        // Two cues: the first uses the name as both number and name, and the second has number
        // "12". With two items, English joins them with " and ", and every number and name is
        // marked outside() on its own.
        EXPECT_TRUE(test::drawnAsComposed(CurrentCueView::alsoPlayingText({first, second}, english),
            {ours("Also playing: "), outside(hostile), ours(" "), outside(hostile), ours(" and "), outside("12"),
                ours(" "), outside(hostile)}));

        // The session's third argument shows up in the header before " weighting", and
        // microphoneCorrection shows up after "corrected with".
        ShowSession session(name, test::at(0), name, std::nullopt);
        session.microphoneCorrection = name;
        EXPECT_TRUE(test::drawnAsComposed(ReplayHeader::details(session, english),
            {ours(DateTimeText::dateAndShortTime(session.start, english) + " \u00B7 "), outside(hostile),
                ours(" weighting \u00B7 corrected with "), outside(hostile)}));
        EXPECT_TRUE(test::drawnAsComposed(SessionSummaryView::measurementNote(name),
            {ours("Measured with "), outside(hostile), ours(" weighting.")}));
        Recording recording;
        recording.session = session;
        // The name sits inside the curly quotes of the deletion question, and only the name is
        // marked outside().
        EXPECT_TRUE(test::drawnAsComposed(RecordingsView::deletionTitle(recording),
            {ours("Move \u201C"), outside(hostile), ours("\u201D to the Bin?")}));
    }
}

// The window manager draws the replay's title, and the screen reader its cues: neither draws
// an isolate, so both lose the bidi controls, while the header still isolates the name.
TEST(OutsideNames, TheReplayWindowTitleAndSpokenCuesHoldNoBidiControls)
{
    using namespace std::chrono_literals;
    // Only the first hostile name is used; the replay needs a real recording on disk with one cue
    // named after it.
    const QString hostile = hostileNames[0];
    const std::string name = hostile.toStdString();
    test::RecordingFixture fixture;
    MeterModel liveMeter{fixture.clock};
    AppSettings settings{nullptr, nullptr};
    const Recording recording
        = fixture.record(name, test::at(0), 30, {test::RecordingFixture::cue(name, name, test::at(5), test::at(20))});
    ReplayView view(recording, liveMeter, settings, AppClock::shared(), fixture.players());
    view.show();
    // The content is built after the view is shown, so the test waits for it within test::patience
    // before using it.
    ASSERT_TRUE(test::waitUntil([&] { return view.content() != nullptr; }, viruro::test::patience));
    ReplayContent& content = *view.content();
    // The window title must equal the name with its controls removed, since the window manager
    // draws no isolate.
    EXPECT_EQ(content.windowTitle(), OutsideText::withoutBidiControls(hostile));
    EXPECT_TRUE(test::drawnAsComposed(content.header().name(), {outside(hostile)}));

    ASSERT_EQ(content.cueList().rows().size(), 1u);
    ReplayCueRow& row = *content.cueList().rows()[0];
    EXPECT_FALSE(holdsBidiControls(row.accessibleName())) << row.accessibleName().toStdString();
    // Clicking the row makes its cue the current cue, whose accessible name is then checked in the
    // same way.
    row.click();
    EXPECT_FALSE(holdsBidiControls(content.currentCue().accessibleName()))
        << content.currentCue().accessibleName().toStdString();
}

} // namespace
} // namespace viruro
