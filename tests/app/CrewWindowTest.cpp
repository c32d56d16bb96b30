/*
 * Tests the main window of a station whose crew role is set straight on its CrewLink. It covers
 * the chat side panel, shortcut clashes, the overlays over the monitor, the Crew settings tab and
 * text colours after appearance changes. The fixture builds an inert AppModel with a manual clock,
 * a temporary library folder and a fake DNS-SD. Through the fake DNS-SD, tests add browsed
 * services and resolve them to fake primaries on the loopback address. Pictures are written only
 * when VIRURO_WRITE_RENDERS names a folder, and tests that change the appearance set it back to
 * system at the end.
 */
#include <map>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QDockWidget>
#include <QLabel>
#include <QShortcut>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "fakes/FakeCrewStation.h"
#include "fakes/FakeDnsSd.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppearanceMode.h"
#include "EventLoopWait.h"
#include "views/common/DisplayColors.h"
#include "views/common/RoleLabel.h"
#include "views/crew/ChatComposer.h"
#include "views/crew/CrewChatPanel.h"
#include "views/crew/CrewOverlays.h"
#include "views/crew/CrewHeader.h"
#include "views/crew/CrewStatusLabel.h"
#include "views/crew/UrgentBanner.h"
#include "views/common/StatusLabel.h"
#include "platform/OutsideText.h"
#include "views/crew/LostConnectionBanner.h"
#include "views/crew/UrgentMessageBanners.h"
#include "views/meter/MonitorView.h"
#include "views/crew/CrewChatToolbarButton.h"
#include "views/meter/DimmingOverlay.h"
#include "views/settings/CrewSettings.h"

namespace viruro {
namespace {

using namespace std::chrono_literals;

// The main window of a station whose crew role the test sets directly.
class CrewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment is filled in first because it is moved whole into the AppModel below.
        AppModelEnvironment environment;
        environment.clock = &clock;
        environment.libraryFolder = library.path();
        auto dnsSd = std::make_unique<test::FakeDnsSd>();
        // The raw pointer is taken before the unique_ptr is moved away, so tests can still reach
        // the fake while the model owns it.
        discovery = dnsSd.get();
        environment.dnsSd = std::move(dnsSd);
        // The crew link listens on the loopback address, which is also where the fake primaries in
        // these tests resolve.
        environment.crewOptions.listenAddress = QHostAddress::LocalHost;
        app = std::make_unique<ViruroApp>(
            *qApp, std::make_unique<AppModel>(AppModel::Mode::inert, nullptr, std::move(environment)));
        // Showing the window matters because QWidget::isVisible is true only when every ancestor
        // is shown, and the dock and overlay checks rely on it.
        app->show();
    }

    // These shortcuts assume SetUp has already created the app.
    CrewLink& crew() const { return app->model().crew(); }
    MainWindow& window() const { return app->mainWindow(); }

    // Writes `image` into the folder VIRURO_WRITE_RENDERS names, if it names one.
    static void keep(const QImage& image, const QString& name)
    {
        if (const QString folder = qEnvironmentVariable("VIRURO_WRITE_RENDERS"); !folder.isEmpty())
            image.save(QDir(folder).filePath(name));
    }

    // Keeps the window, 1300 by 900, and the Crew tab `tab` in both appearances, as
    // "<name>-secondary-<appearance>.png" and "<name>-crew-tab-<appearance>.png".
    void keepWindowAndTab(CrewSettings& tab, const QString& name)
    {
        // Resizing first gives every picture of the window the same size.
        window().resize(1300, 900);
        for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
            app->model().settings().setAppearance(mode);
            QCoreApplication::processEvents();
            // Posted layout requests are flushed so that the grab shows geometry that has settled
            // after the appearance change.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QString appearance = mode == AppearanceMode::light ? "light" : "dark";
            keep(window().grab().toImage(), QStringLiteral("%1-secondary-%2.png").arg(name, appearance));
            keep(tab.grab().toImage(), QStringLiteral("%1-crew-tab-%2.png").arg(name, appearance));
        }
        app->model().settings().setAppearance(AppearanceMode::system);
    }

    // Members are destroyed in reverse order, so the app goes first and the clock and library
    // folder it points at outlive it.
    QTemporaryDir library;
    ManualClock clock;
    test::FakeDnsSd* discovery = nullptr;
    std::unique_ptr<ViruroApp> app;
};

TEST_F(CrewWindowTest, TheChatIsASidePanelOfAStationInACrew)
{
    EXPECT_FALSE(window().showsChatButton()) << "a standalone station has no chat";
    EXPECT_TRUE(window().showsSessionButton());
    // Asking for the chat while standalone only records the wish, and the dock stays hidden until
    // the role joins a crew.
    window().setShowsChat(true);
    EXPECT_FALSE(window().chatDock().isVisible());

    crew().configure(CrewRole::primary, "FOH", "");
    EXPECT_TRUE(window().showsChatButton());
    EXPECT_TRUE(window().showsSessionButton());
    ASSERT_TRUE(window().chatDock().isVisible()) << "asked for while standalone, shown once in a crew";
    EXPECT_TRUE(window().chatButton().isPresented());
    // The panel opens at a width between 280 and 480 pixels.
    EXPECT_GE(window().chatDock().width(), 280);
    EXPECT_LE(window().chatDock().width(), 480);
    EXPECT_TRUE(crew().chat().isChatVisible());
    // The dimming lies over the panel too.
    app->model().settings().setScreenBrightness(0.2);
    // A brightness of 0.2 brings up the dimming overlay, which covers the whole window rect, dock
    // included.
    EXPECT_EQ(window().dimming().geometry(), window().rect());
    EXPECT_TRUE(window().dimming().isVisible());
    EXPECT_TRUE(window().dimming().geometry().contains(window().chatDock().geometry()));

    // Closed by its own button, the panel stays away until asked for again.
    window().chatDock().close();
    EXPECT_FALSE(window().showsChat());
    EXPECT_FALSE(window().chatButton().isPresented());
    EXPECT_FALSE(crew().chat().isChatVisible());
    // The chat button is the way back, and clicking it shows the dock again.
    window().chatButton().click();
    EXPECT_TRUE(window().chatDock().isVisible());

    // Standalone hides it; back in a crew it returns, as a secondary without the session button.
    crew().configure(CrewRole::standalone, "FOH", "");
    EXPECT_FALSE(window().chatDock().isVisible());
    EXPECT_FALSE(window().showsChatButton());
    EXPECT_FALSE(crew().chat().isChatVisible());
    // Joining as a secondary brings the chat back but drops the session button, which returns when
    // the role is primary again.
    crew().configure(CrewRole::secondary, "Stage", "");
    EXPECT_TRUE(window().chatDock().isVisible());
    EXPECT_FALSE(window().showsSessionButton());
    crew().configure(CrewRole::primary, "FOH", "");
    EXPECT_TRUE(window().showsSessionButton());
}

TEST_F(CrewWindowTest, NoTwoCommandsOfTheMainWindowShareAShortcut)
{
    // The window is put in a crew first, so its shortcuts are collected in that state.
    crew().configure(CrewRole::primary, "FOH", "");
    std::map<QString, QString> owners;
    const auto claim = [&](const QKeySequence& sequence, const QString& owner) {
        // Commands without a shortcut have empty sequences and are skipped, so they cannot collide
        // with each other.
        if (sequence.isEmpty())
            return;
        // PortableText gives a string that does not depend on the locale, so keys compare as text
        // and match the literal checked at the end.
        const QString keys = sequence.toString(QKeySequence::PortableText);
        // emplace leaves an existing entry in place and returns false, so a second owner of the
        // same keys fails with both owners named.
        const auto [where, fresh] = owners.emplace(keys, owner);
        EXPECT_TRUE(fresh) << keys.toStdString() << ": " << owner.toStdString() << " and "
                           << where->second.toStdString();
    };
    for (QAction* action : window().findChildren<QAction*>())
        for (const QKeySequence& sequence : action->shortcuts())
            claim(sequence, action->text());
    for (QShortcut* shortcut : window().findChildren<QShortcut*>())
        claim(shortcut->key(), shortcut->objectName());
    // This check makes sure the scan found shortcuts at all: one known sequence must be among
    // those claimed.
    EXPECT_TRUE(owners.count(QStringLiteral("Ctrl+Shift+T")));
}

// The window with the chat open, in both appearances, on a primary and on a secondary.
// VIRURO_WRITE_RENDERS names a folder to keep the pictures in, to look at.
TEST_F(CrewWindowTest, RendersTheChatInBothAppearances)
{
    crew().configure(CrewRole::primary, "FOH", "");
    CrewChat& chat = crew().chat();
    ChatMessage urgent = ChatMessage::make("Stage left", "Mic dead: Anna", clock.now(), true, QuickAlert::micDead, "12");
    chat.receive(ChatMessage::make("Stage left", "Standing by for the storm cue", clock.now() - Seconds(60)), true);
    chat.post(ChatMessage::make("FOH", "Go when ready, the band is a little late tonight so hold for the wave",
        clock.now() - Seconds(30), false, std::nullopt, "11.5"));
    chat.receive(urgent, true);
    ChatMessage seen = ChatMessage::make("FOH", "Feedback", clock.now(), true, QuickAlert::feedback);
    // The posted feedback alert is marked as acknowledged by two other stations.
    seen.acknowledgedBy = {"Stage left", "Monitors"};
    chat.post(seen);
    chat.receive(ChatMessage::make("Monitors", "Feedback", clock.now() - Seconds(5), true, QuickAlert::feedback), true);
    window().setShowsChat(true);
    window().resize(1300, 900);
    // A draft near the longest a message may be counts what is left.
    window().chatPanel().composer().field().setPlainText(QString(1990, QLatin1Char('a')));
    for (const CrewRole role : {CrewRole::primary, CrewRole::secondary}) {
        // On the secondary, the primary named FOH has no fake behind it, so the link cannot
        // connect, which is why the monitor greys and the banner shows.
        crew().configure(role, role == CrewRole::primary ? "FOH" : "Stage right", "FOH");
        // The monitor greys out and the lost-connection banner fades in on the secondary.
        const double greyness = role == CrewRole::secondary ? 1.0 : 0.0;
        // Polling is needed because the greyness eases towards its target over time rather than
        // jumping.
        EXPECT_TRUE(test::waitUntil([&] { return window().monitor().greyness() == greyness; }, test::patience));
        EXPECT_EQ(window().crewOverlays().lostConnection().isVisible(), role == CrewRole::secondary);
        EXPECT_TRUE(window().crewOverlays().urgent().isVisible());
        for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
            app->model().settings().setAppearance(mode);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QImage image = window().grab().toImage();
            const QImage panel = window().chatPanel().grab().toImage();
            // The bubbles are drawn: the red of the urgent ones is there.
            bool red = false;
            // The scan visits every second pixel in each direction and stops at the first match.
            // For example, (220, 40, 40) counts as red, while (220, 120, 40) does not because its
            // green is too high.
            for (int y = 0; y < panel.height() && !red; y += 2)
                for (int x = 0; x < panel.width() && !red; x += 2) {
                    const QColor pixel = panel.pixelColor(x, y);
                    red = pixel.red() > 200 && pixel.green() < 90 && pixel.blue() < 90;
                }
            EXPECT_TRUE(red);
            // The files are named, for example, chat-primary-light.png and
            // chat-secondary-dark.png.
            keep(image, QStringLiteral("chat-%1-%2.png")
                            .arg(role == CrewRole::primary ? "primary" : "secondary",
                                mode == AppearanceMode::light ? "light" : "dark"));
        }
    }
    app->model().settings().setAppearance(AppearanceMode::system);
}

// A secondary that reached a primary of its own name says so over its greyed monitor, with
// nothing to wait for, and in its Crew tab.
TEST_F(CrewWindowTest, ASecondaryNamedLikeItsPrimarySaysSoOverTheMonitorAndInTheCrewTab)
{
    // This fake primary is announced under the very name this station uses.
    test::FakeCrewPrimary twin("Stage right");
    crew().configure(CrewRole::secondary, "Stage right", "");
    discovery->browser()->add("Stage right");
    // Each resolver started for that name resolves to the fake's loopback port, which lets the
    // link connect to it.
    for (test::FakeDnsSd::Resolver* resolver : discovery->resolvers("Stage right"))
        resolver->resolve(DnsSdResolver::Resolution{"stage.local", "127.0.0.1", twin.port(), {}});
    LostConnectionBanner& banner = window().crewOverlays().lostConnection();
    // An ASSERT is used because the checks that follow all depend on the name-clash banner.
    ASSERT_TRUE(test::waitUntil(
        [&] { return banner.shown().form == LostConnectionBanner::Form::nameClash; }, test::patience));
    EXPECT_TRUE(test::waitUntil([&] { return window().monitor().greyness() == 1.0; }, test::patience));
    EXPECT_EQ(banner.accessibleName(),
        QString::fromUtf8("Another station is called Stage right. Give this computer its own name in Settings \u203a "
                          "Crew."));
    // isVisibleTo(&banner) tests the activity child's own visibility relative to the banner,
    // whatever the banner's fade state.
    EXPECT_FALSE(banner.findChild<QWidget*>(QStringLiteral("activity"))->isVisibleTo(&banner))
        << "nothing to wait for";

    // A separate Crew tab is built on the same settings and crew link, so it reflects the clash
    // the link has found.
    CrewSettings tab(app->model().settings(), crew(), QStringLiteral("Booth"));
    tab.resize(500, 520);
    // The tab must be shown for the warning label's isVisible to be able to return true.
    tab.show();
    EXPECT_TRUE(tab.findChild<QLabel*>(QStringLiteral("nameWarning"))->isVisible());

    keepWindowAndTab(tab, QStringLiteral("name-clash"));
}

// A secondary kept out as another secondary of its name is in the crew says so over its
// greyed monitor, as the status of its link in the chat and in its Crew tab, and in the tab's
// name warning. An urgent message that comes after the last banner went stands whole.
TEST_F(CrewWindowTest, AKeptOutSecondarySaysWhyWhereverItShowsItsLink)
{
    test::FakeCrewPrimary foh("FOH");
    crew().configure(CrewRole::secondary, "Stage right", "");
    discovery->browser()->add("FOH");
    for (test::FakeDnsSd::Resolver* resolver : discovery->resolvers("FOH"))
        resolver->resolve(DnsSdResolver::Resolution{"foh.local", "127.0.0.1", foh.port(), {}});
    // The test waits for a real connection to the fake FOH before sending it a roster.
    ASSERT_TRUE(test::waitUntil([&] { return crew().status() == CrewLinkStatus::connected("FOH"); }, test::patience));
    // The roster names Stage right twice, which puts a second station of this name in the crew.
    foh.peer()->send({CrewMessage::Roster{{"FOH", "Stage right", "Stage right"}}});
    LostConnectionBanner& banner = window().crewOverlays().lostConnection();
    ASSERT_TRUE(test::waitUntil(
        [&] { return banner.shown().form == LostConnectionBanner::Form::nameClash; }, test::patience));
    EXPECT_TRUE(test::waitUntil([&] { return window().monitor().greyness() == 1.0; }, test::patience));

    window().setShowsChat(true);
    // The settings are given the same role and name, so the tab built from them matches the link.
    app->model().settings().setCrewRole(CrewRole::secondary);
    app->model().settings().setStationName(QStringLiteral("Stage right"));
    CrewSettings tab(app->model().settings(), crew(), QStringLiteral("Booth"));
    tab.resize(500, 520);
    tab.show();
    const QString clash = QStringLiteral("Another station is called Stage right");
    // One status comes from the chat header, and the loop adds each CrewStatusLabel in the tab, so
    // exactly two are expected.
    std::vector<const StatusLabel*> statuses{&window().chatPanel().header().status().label()};
    for (QWidget* widget : tab.findChildren<QWidget*>())
        if (const auto* status = dynamic_cast<const CrewStatusLabel*>(widget))
            statuses.push_back(&status->label());
    ASSERT_EQ(statuses.size(), 2u);
    for (const StatusLabel* status : statuses) {
        // Bidi control characters are stripped so that the shown text compares equal to the plain
        // string.
        EXPECT_EQ(OutsideText::withoutBidiControls(status->text()), clash);
        EXPECT_EQ(status->color(), ColorRole::red);
    }
    EXPECT_TRUE(tab.findChild<QLabel*>(QStringLiteral("nameWarning"))->isVisible());

    // An urgent message, acknowledged, and then another one.
    foh.peer()->send({CrewMessage::Chat{ChatMessage::make("FOH", "Feedback", clock.now(), true, QuickAlert::feedback)}});
    UrgentMessageBanners& urgent = window().crewOverlays().urgent();
    ASSERT_TRUE(test::waitUntil([&] { return urgent.bannerCount() == 1; }, test::patience));
    urgent.banner(0).gotIt().click();
    // The second alert is stamped one second later than the first, so it counts as a new message.
    foh.peer()->send({CrewMessage::Chat{
        ChatMessage::make("FOH", "Mic dead: Anna", clock.now() + Seconds(1), true, QuickAlert::micDead, "12")}});
    // Waiting for one banner showing the new text checks that the acknowledged banner went and the
    // new one replaced it.
    ASSERT_TRUE(test::waitUntil(
        [&] { return urgent.bannerCount() == 1 && urgent.banner(0).text() == QStringLiteral("Mic dead: Anna"); },
        test::patience));
    // The banner may still be growing into place, so the test waits until it reaches its minimum
    // size hint and shows whole.
    EXPECT_TRUE(test::waitUntil(
        [&] { return urgent.banner(0).height() >= urgent.banner(0).minimumSizeHint().height(); }, test::patience));

    keepWindowAndTab(tab, QStringLiteral("kept-out"));
}

// Every text takes its colour from the appearance shown, also one whose panel could not be
// used while the appearance changed: Automatic, then the other appearance, then this one,
// all while standalone, and then the chat opened on a primary.
TEST_F(CrewWindowTest, EveryTextFollowsAChangeOfAppearance)
{
    AppSettings& settings = app->model().settings();
    window().resize(1300, 900);
    for (const AppearanceMode shown : {AppearanceMode::light, AppearanceMode::dark}) {
        // While standalone the chat panel is hidden, so its labels see each appearance change
        // without being shown.
        crew().configure(CrewRole::standalone, "FOH", "");
        // For shown = light, the sequence is system, then dark, then light, ending on the
        // appearance under test.
        for (const AppearanceMode mode : {AppearanceMode::system,
                 shown == AppearanceMode::light ? AppearanceMode::dark : AppearanceMode::light, shown}) {
            settings.setAppearance(mode);
            QCoreApplication::processEvents();
        }
        crew().configure(CrewRole::primary, "FOH", "");
        window().setShowsChat(true);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString name = shown == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        keep(window().chatPanel().grab().toImage(), QStringLiteral("chat-panel-after-appearance-changes-%1.png").arg(name));

        int checked = 0;
        // Each visible RoleLabel must carry the colour DisplayColors derives from its role and its
        // parent's palette.
        for (const QLabel* shownLabel : window().findChildren<QLabel*>()) {
            const auto* label = dynamic_cast<const RoleLabel*>(shownLabel);
            if (label == nullptr || !label->isVisible())
                continue;
            const QColor expected = DisplayColors::textColor(label->role(), label->parentWidget()->palette());
            EXPECT_EQ(label->palette().color(label->foregroundRole()), expected)
                << '"' << label->text().toStdString() << "\" in the " << name.toStdString() << " appearance";
            ++checked;
        }
        // At least one label must have been checked, so that the loop cannot pass without testing
        // anything.
        EXPECT_GT(checked, 0);
    }
    settings.setAppearance(AppearanceMode::system);
}

} // namespace
} // namespace viruro
