/*
 * Tests for the data settings pane, which is built over the fixture's settings, an AppUpdater and
 * an Export pair of callbacks. Each fixture test builds a pane through DataPane::pane, clicks
 * named child widgets, then checks the settings, the section footers or how often a callback ran.
 * Footer text is found by walking up from a control to its enclosing SettingsSection. The texts
 * test changes the default locale and sets it back to C, so later tests format numbers the same
 * way.
 */
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "SettingsFixture.h"
#include "model/AppUpdater.h"
#include "sessions/SessionArchive.h"
#include "views/settings/DataSettings.h"
#include "views/settings/SettingsSection.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// Returns the footer of the nearest enclosing SettingsSection. A control outside any section gives
// an empty string, so a footer comparison fails instead of crashing.
QString footerOf(QWidget& control)
{
    for (QWidget* parent = control.parentWidget(); parent; parent = parent->parentWidget())
        if (auto* section = qobject_cast<SettingsSection*>(parent))
            return section->footer();
    return {};
}

struct DataPane : SettingsFixture {
    // Built with false, which the update test shows leaves the update toggle hidden.
    AppUpdater unavailable{false};
    // The export-availability callback reads this each time the pane asks, so a test can flip it
    // and then call exportChanged.
    bool canExport = false;
    int exports = 0;

    // Each call builds a new pane. Its lambdas capture this, so the pane must not outlive the
    // fixture.
    std::unique_ptr<DataSettings> pane(AppUpdater& updater)
    {
        return std::make_unique<DataSettings>(*settings, updater,
            DataSettings::Export{[this] { return canExport; }, [this] { ++exports; }});
    }
};

} // namespace

TEST(DataTexts, TheHourlySizeIsInDecimalUnitsInTheLocale)
{
    // 51,264,000 bytes is 51.264 MB in decimal units, shown with one decimal as 51.3. The German
    // locale only swaps the decimal point for a comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(DataSettings::recordingFooter(51'264'000).endsWith("About 51.3 MB per hour."))
        << DataSettings::recordingFooter(51'264'000).toStdString();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(DataSettings::recordingFooter(51'264'000).endsWith("About 51,3 MB per hour."));
    QLocale::setDefault(QLocale::c());
}

TEST_F(DataPane, RecordingTogglesWriteAndSwitchOnlyTheStorageFooter)
{
    auto shown = pane(unavailable);
    auto& audio = child<QCheckBox>(*shown, "recordsSessions");
    auto& history = child<QCheckBox>(*shown, "recordsLevelHistory");
    const QString sizeFooter = footerOf(audio);
    EXPECT_TRUE(sizeFooter.startsWith("Saves the microphone's audio"));
    auto& reveal = child<QPushButton>(*shown, "showInFiles");
    EXPECT_EQ(footerOf(reveal),
        "Sessions and their recordings stay on this computer. Delete recordings in the Recordings window.");

    // Turning both recordings off changes the storage footer under the show-in-files button, while
    // the footers under the two toggles keep their text.
    audio.click();
    history.click();
    EXPECT_EQ(footerOf(reveal), "Viruro Live stores measurements only. Microphone audio is never recorded or saved.");
    EXPECT_EQ(footerOf(audio), sizeFooter);
    EXPECT_EQ(footerOf(history), "Stores one Leq and Max value per second, for CSV export.");
    // These checks go through open() rather than settings, so they pass only if the clicks reached
    // what open() reads.
    const auto reopened = open();
    EXPECT_FALSE(reopened->recordsSessions());
    EXPECT_FALSE(reopened->recordsLevelHistory());
    // A change made in code, not by a click, must still move the checkbox.
    settings->setRecordsSessions(true);
    EXPECT_TRUE(audio.isChecked());
}

TEST_F(DataPane, TheUpdateToggleAppearsOnlyWhenUpdatesAreAvailable)
{
    auto without = pane(unavailable);
    EXPECT_TRUE(child<QCheckBox>(*without, "checksForUpdates").isHidden());

    // The appcast URL is on the loopback address, so nothing leaves the machine.
    AppUpdater available(true, QStringLiteral("http://127.0.0.1:9/appcast.xml"));
    ASSERT_TRUE(available.isAvailable());
    auto with = pane(available);
    auto& toggle = child<QCheckBox>(*with, "checksForUpdates");
    EXPECT_FALSE(toggle.isHidden());
    EXPECT_EQ(toggle.isChecked(), available.checksAutomatically());
    toggle.click();
    EXPECT_EQ(available.checksAutomatically(), toggle.isChecked());
}

TEST_F(DataPane, ExportFollowsWhetherThereIsASession)
{
    auto shown = pane(unavailable);
    auto& exportButton = child<QPushButton>(*shown, "exportSession");
    EXPECT_FALSE(exportButton.isEnabled());
    canExport = true;
    // The pane does not poll canExport. It reads it again only when exportChanged is called.
    shown->exportChanged();
    ASSERT_TRUE(exportButton.isEnabled());
    exportButton.click();
    EXPECT_EQ(exports, 1);
}

TEST_F(DataPane, ShowInFilesCreatesTheSessionsFolderShowsItOrSaysItCouldNot)
{
    // Runs once with a file manager that reports success and once with one that fails. In both
    // cases the folder must be created and handed over.
    for (const bool opens : {true, false}) {
        auto shown = pane(unavailable);
        QList<QUrl> opened;
        // The injected FileManager records the URL instead of launching anything. Its return value
        // decides whether the pane emits errorOccurred.
        shown->setFileManager(FileManager(QStringLiteral("org.viruro.test.NoFileManager"), [&](const QUrl& folder) {
            opened << folder;
            return opens;
        }));
        QStringList errors;
        QObject::connect(shown.get(), &DataSettings::errorOccurred, [&](const QString& message) { errors << message; });
        child<QPushButton>(*shown, "showInFiles").click();
        // Waits on the event loop, up to patience, for the file manager to be called.
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, viruro::test::patience));
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(SessionArchive::folder())});
        EXPECT_TRUE(QDir(SessionArchive::folder()).exists());
        EXPECT_EQ(errors, opens ? QStringList() : QStringList{FileManager::failureMessage});
    }
}
