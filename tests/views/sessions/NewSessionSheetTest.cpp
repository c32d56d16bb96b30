/*
 * Tests the sheet that asks for a new session's name. It covers the sheet's description and
 * free-space line, the hour count derived from free bytes, and how Return, Start, Escape and
 * Cancel end it. Each sheet is built from the fixture's settings, a recordingPossible flag, a
 * callback returning the current `free`, and a default name. The fixture records every
 * startRequested name and every finished result, so tests can check both how often a sheet started
 * and how it closed.
 */
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "TestLocales.h"
#include "model/AppSettings.h"
#include "sessions/RecordingLibrary.h"
#include "views/show/NewSessionSheet.h"

using namespace viruro;
using namespace viruro::test;

namespace {

constexpr std::int64_t bytesPerHour = RecordingLibrary::bytesPerHour;

struct NewSession : ::testing::Test {
    AppSettings settings{nullptr, nullptr};
    // 150 GB by default; tests change it before building a sheet, and resetting it makes the free
    // space unknown.
    std::optional<std::int64_t> free = 150'000'000'000;
    std::vector<QString> started;
    std::vector<int> results;

    void SetUp() override { QLocale::setDefault(english); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::unique_ptr<NewSessionSheet> sheet(bool recordingPossible = true)
    {
        auto result = std::make_unique<NewSessionSheet>(settings, recordingPossible, [this] { return free; },
            QStringLiteral("Show \u2013 Dec 14, 2026"));
        QObject::connect(result.get(), &NewSessionSheet::startRequested, [this](const QString& name) { started.push_back(name); });
        QObject::connect(result.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
        return result;
    }

    static void press(QWidget& widget, int key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        // Only the press is sent, with no release, and that is enough for the sheet to act.
        QApplication::sendEvent(&widget, &down);
    }
};

} // namespace

TEST_F(NewSession, HoursAreHeldAt999AndNeverShowAFraction)
{
    // At 51,264,000 bytes an hour, 150 GB would be about 2926 hours, which is shown as the cap of
    // 999; 100 MB is about 1.95 hours, which is rounded to 2.
    ASSERT_EQ(bytesPerHour, 51'264'000);
    EXPECT_EQ(NewSessionSheet::freeSpaceText(150'000'000'000, 150'000'000'000.0 / bytesPerHour, english),
        "150 GB free, enough for about 999 hours of recording.");
    EXPECT_EQ(NewSessionSheet::hours(100'000'000.0 / bytesPerHour, english), "2 hours");
    // Below an hour the count is given in minutes, so half an hour reads 30 minutes.
    EXPECT_EQ(NewSessionSheet::hours(0.5, english), "30 minutes");
}

TEST_F(NewSession, FreeSpaceWarnsUnderFourHoursOfRecording)
{
    auto roomy = sheet();
    EXPECT_EQ(roomy->description(), NewSessionSheet::recordingDescription(true));
    EXPECT_EQ(roomy->freeSpace(), "150 GB free, enough for about 999 hours of recording.");
    EXPECT_FALSE(roomy->warnsOfSpace());

    // 100 MB holds about 1.95 hours of recording, under four hours, so this sheet warns.
    free = 100'000'000;
    auto tight = sheet();
    EXPECT_EQ(tight->freeSpace(), "100 MB free, enough for about 2 hours of recording.");
    EXPECT_TRUE(tight->warnsOfSpace());

    free.reset();
    EXPECT_EQ(sheet()->freeSpace(), std::nullopt) << "unknown free space leaves the line out";
}

TEST_F(NewSession, WithoutRecordingItSpeaksOfCuesAndLevelsOnly)
{
    auto inert = sheet(false);
    EXPECT_EQ(inert->description(), "Viruro Live records each cue and its sound level until you end the session. "
                                     "No audio is recorded.");
    EXPECT_EQ(inert->freeSpace(), std::nullopt);

    // The setting is followed while the sheet is open.
    auto live = sheet();
    // Turning recording off in the settings while the sheet exists updates both its description
    // and its free-space line without rebuilding the sheet.
    settings.setRecordsSessions(false);
    EXPECT_EQ(live->description(), NewSessionSheet::recordingDescription(false));
    EXPECT_EQ(live->freeSpace(), std::nullopt);
    settings.setRecordsSessions(true);
    EXPECT_TRUE(live->freeSpace().has_value());
}

TEST_F(NewSession, ReturnAndStartSessionStartOnceWithTheNameAsTyped)
{
    auto byKey = sheet();
    EXPECT_EQ(byKey->name(), "Show \u2013 Dec 14, 2026");
    byKey->show();
    byKey->nameField()->setFocus();
    byKey->nameField()->setText("  ");
    press(*byKey->nameField(), Qt::Key_Return);
    // Return pressed twice starts only once, and the whitespace-only name is passed on untrimmed.
    press(*byKey->nameField(), Qt::Key_Return);
    EXPECT_EQ(started, std::vector<QString>{"  "});
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});

    auto byClick = sheet();
    byClick->show();
    // Left untouched, the default name is what the Start button sends.
    byClick->startButton()->click();
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(started.back(), "Show \u2013 Dec 14, 2026");
}

TEST_F(NewSession, EscapeAndCancelCloseWithoutStarting)
{
    auto escaped = sheet();
    escaped->show();
    // Escape is sent to the name field, not to the dialog, and still rejects the sheet.
    press(*escaped->nameField(), Qt::Key_Escape);
    auto cancelled = sheet();
    cancelled->show();
    cancelled->cancelButton()->click();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(results, (std::vector<int>{QDialog::Rejected, QDialog::Rejected}));
}
