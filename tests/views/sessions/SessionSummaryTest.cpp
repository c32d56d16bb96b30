/*
 * Tests for the session summary dialog. It shows cue count, duration, maximum level and average
 * Leq as locale text with spoken forms, shows a recording warning that can change while it is
 * open, and emits export and replay requests that carry the session. The fixture makes US English
 * the default locale for each test and restores the C locale afterwards. `recorded()` builds a
 * finished session with a name holding markup, to check that the name is shown as plain text.
 */
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "SyntheticIntervals.h"
#include "TestDates.h"
#include "views/show/SessionSummaryView.h"
#include "views/show/SummaryValue.h"

using namespace viruro;
using namespace viruro::test;

namespace {

struct SessionSummary : ::testing::Test {
    // The summary reads this clock to time a session that has no end.
    ManualClock clock{at(0)};

    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // A finished session of 2 h 5 min 40 s with 1,234 cues, measured at 94.37 dB.
    static ShowSession recorded()
    {
        ShowSession session("Friday <b>Night</b>", at(0), "A / Fast", std::string("2026-12-11T19-30-00"));
        // 2 h 5 min 40 s; the summary drops the seconds and shows "2h 5m".
        session.end = at(2 * 3600 + 5 * 60 + 40);
        MeasurementInterval loud = interval(94.37);
        loud.maxLevel = 101.04;
        session.statistics.add(loud);
        // 1234 cues, which the US locale groups as "1,234".
        session.cues.resize(1234);
        session.levels.push_back({at(0), 94.37, 101.04});
        return session;
    }
};

} // namespace

TEST_F(SessionSummary, ShowsTheFiguresInTheLocaleWithTheirSpokenForms)
{
    SessionSummaryView sheet(recorded(), clock);
    EXPECT_EQ(sheet.cues().value(), "1,234");
    EXPECT_EQ(sheet.duration().value(), "2h 5m");
    EXPECT_EQ(sheet.duration().accessibleDescription(), "2 hours 5 minutes");
    EXPECT_EQ(sheet.maximumLevel().value(), "101.0 dB");
    EXPECT_EQ(sheet.averageLeq().value(), "94.4 dB");
    EXPECT_EQ(sheet.averageLeq().accessibleName(), "Average Leq");
    EXPECT_EQ(sheet.averageLeq().accessibleDescription(), "94.4 decibels");
    EXPECT_EQ(test::words(sheet.note()), "Measured with A / Fast weighting.");
    // The session's name is outside text: shown as it stands, never as markup.
    auto* name = sheet.findChild<QLabel*>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(test::words(name->text()), "Friday <b>Night</b>");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);

    // Changing the sheet's own locale reformats the figures it already shows: German uses "." to
    // group thousands and "," for decimals.
    sheet.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(sheet.averageLeq().value(), "94,4 dB");
    EXPECT_EQ(sheet.cues().value(), "1.234");
}

TEST_F(SessionSummary, ASessionWithoutMeasurementsCuesLevelsOrRecording)
{
    // A live session summarised before its end counts up to now.
    ShowSession empty("Matinee", at(0), "", std::nullopt);
    clock.set(at(3 * 3600));
    SessionSummaryView sheet(empty, clock);
    EXPECT_EQ(sheet.cues().value(), "0");
    EXPECT_EQ(sheet.duration().value(), "3h");
    EXPECT_EQ(sheet.maximumLevel().value(), "\u2014");
    EXPECT_EQ(sheet.averageLeq().value(), "\u2014");
    EXPECT_EQ(sheet.averageLeq().accessibleDescription(), "None");
    EXPECT_EQ(sheet.note(), "");
    EXPECT_FALSE(sheet.levelExport()->isEnabled());
    // Cues can be exported even when there are none, but levels cannot.
    EXPECT_TRUE(sheet.cueExport()->isEnabled());
    EXPECT_EQ(sheet.replayButton(), nullptr);
}

TEST_F(SessionSummary, WarningFollowsTheModelLive)
{
    SessionSummaryView sheet(recorded(), clock);
    EXPECT_EQ(sheet.shownWarning(), std::nullopt);
    const QString failed = "Part of the recording couldn't be saved. The disk may be full.";
    // Setting and clearing the warning updates what the sheet shows at once.
    sheet.setRecordingWarning(failed);
    EXPECT_EQ(sheet.shownWarning(), failed);
    sheet.setRecordingWarning(std::nullopt);
    EXPECT_EQ(sheet.shownWarning(), std::nullopt);
}

TEST_F(SessionSummary, ExportsAndReplayCarryTheSessionAndReplayCloses)
{
    const ShowSession session = recorded();
    SessionSummaryView sheet(session, clock);
    std::vector<std::pair<ShowSession, bool>> exports;
    std::vector<ShowSession> replays;
    std::vector<int> results;
    // The flag tells a level export (true) from a cue export (false).
    QObject::connect(&sheet, &SessionSummaryView::exportRequested,
        [&](const ShowSession& exported, bool levels) { exports.emplace_back(exported, levels); });
    QObject::connect(&sheet, &SessionSummaryView::replayRequested, [&](const ShowSession& replayed) {
        // The replay signal must arrive while the sheet is still shown.
        EXPECT_TRUE(sheet.isVisible()) << "the replay is asked for before the sheet closes";
        replays.push_back(replayed);
    });
    QObject::connect(&sheet, &QDialog::finished, [&](int result) { results.push_back(result); });
    sheet.show();

    sheet.cueExport()->trigger();
    sheet.levelExport()->trigger();
    ASSERT_EQ(exports.size(), 2u);
    EXPECT_EQ(exports[0].first, session);
    EXPECT_FALSE(exports[0].second);
    EXPECT_TRUE(exports[1].second);
    EXPECT_TRUE(sheet.isVisible()) << "exporting leaves the sheet open";

    ASSERT_NE(sheet.replayButton(), nullptr);
    sheet.replayButton()->click();
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0], session);
    // Replay closes the sheet: `finished` fires once and the sheet is hidden.
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(SessionSummary, DoneIsTheDefaultButton)
{
    SessionSummaryView sheet(recorded(), clock);
    std::vector<int> results;
    QObject::connect(&sheet, &QDialog::finished, [&](int result) { results.push_back(result); });
    sheet.show();
    EXPECT_TRUE(sheet.doneButton()->isDefault());
    sheet.doneButton()->click();
    // Clicking the default button ends the dialog as accepted.
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
}
