/*
 * Tests the Crew settings tab over a CrewLink that runs on a fake service discovery and a manual
 * clock, on loopback with short reconnect and watchdog delays. The fixture reconfigures the link
 * from the settings whenever the role, station name or chosen primary changes, so the pane only
 * writes settings and the link follows them. The tests click role radio buttons, type into the
 * station name, pick from Connect To, and read which rows are visible by object name. The last
 * tests run a second CrewLink on the same fake discovery to make a real name clash. They wait on
 * the event loop up to patience and advance the clock by formerStationsLimit to expire remembered
 * stations.
 */
#include <chrono>
#include <memory>

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "SettingsFixture.h"
#include "TestAppearances.h"
#include "TextContrast.h"
#include "common/Clock.h"
#include "crew/CrewLink.h"
#include "EventLoopWait.h"
#include "fakes/FakeDnsSd.h"
#include "platform/OutsideText.h"
#include "views/common/text/ViewText.h"
#include "views/settings/CrewSettings.h"
#include "views/settings/SettingsSection.h"

using namespace viruro;
using namespace viruro::test;
using namespace std::chrono_literals;

namespace {

using Choice = CrewSettings::Choice;

// The Crew tab over the fixture's settings and a crew link on a fake service discovery,
// configured from the settings as the application would, on loopback with short delays.
struct CrewSettingsTest : SettingsFixture {
    FakeDnsSd dnsSd;
    ManualClock clock;
    CrewLinkOptions options;
    std::unique_ptr<CrewLink> crew;
    std::unique_ptr<CrewSettings> pane;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The delays are cut short so reconnects and watchdog checks happen within a test's wait.
        options.reconnectDelay = 60ms;
        options.watchdogInterval = 10ms;
        options.listenAddress = QHostAddress::LocalHost;
        crew = std::make_unique<CrewLink>(dnsSd, clock, options);
        // Any of the three settings signals reruns configure(), the only path from the pane's
        // writes to the link.
        for (auto changed : {&AppSettings::crewRoleChanged, &AppSettings::stationNameChanged,
                 &AppSettings::crewPrimaryChanged})
            QObject::connect(settings.get(), changed, crew.get(), [this] { configure(); });
        // "Booth Mac" is passed as the computer's name, which becomes the name field's placeholder
        // and stands in for a blank name.
        pane = std::make_unique<CrewSettings>(*settings, *crew, QStringLiteral("Booth Mac"));
        pane->show();
    }
    void TearDown() override
    {
        // The pane, built over the link, is destroyed before it, and both go before the fixture's
        // settings.
        pane.reset();
        crew.reset();
        SettingsFixture::TearDown();
    }
    void configure()
    {
        crew->configure(
            settings->crewRole(), settings->stationName().toStdString(), settings->crewPrimary().toStdString());
    }
    void chooseRole(CrewRole role)
    {
        // Buttons are picked by the enum's integer value, so their order must be standalone,
        // primary, secondary, as the titles check below confirms.
        child<QWidget>(*pane, "crewRole").findChildren<QRadioButton*>()[static_cast<int>(role)]->click();
    }
    // Whether the row or section holding `name` is on screen.
    bool shows(const char* name) { return child<QWidget>(*pane, name).isVisibleTo(pane.get()); }
    // The first SettingsSection holds the role choice, and its footer describes the chosen role.
    QString roleFooter() { return pane->findChildren<SettingsSection*>()[0]->footer(); }
};

} // namespace

TEST(CrewPrimaryChoices, FirstOneFoundTheFoundPrimariesAndAStoredOneNotFound)
{
    const Choice first{"First one found", ""};
    const Choice divider{"", "", true};
    // A divider appears only once some primary is found. A stored primary that was not found is
    // added last as "(not found)" with its own name as value, and an empty stored name adds
    // nothing.
    struct Case {
        StationNames available;
        QString preferred;
        std::vector<Choice> choices;
    } cases[] = {
        {{}, "", {first}},
        {{}, "FOH", {first, {"FOH (not found)", "FOH"}}},
        {{"FOH", "Stage 2"}, "", {first, divider, {"FOH", "FOH"}, {"Stage 2", "Stage 2"}}},
        {{"FOH", "Stage 2"}, "Stage 2", {first, divider, {"FOH", "FOH"}, {"Stage 2", "Stage 2"}}},
        {{"FOH", "Stage 2"}, "Monitors",
            {first, divider, {"FOH", "FOH"}, {"Stage 2", "Stage 2"}, {"Monitors (not found)", "Monitors"}}},
        // Names are compared exactly.
        {{"FOH"}, "foh", {first, divider, {"FOH", "FOH"}, {"foh (not found)", "foh"}}},
    };
    for (const Case& c : cases) {
        std::vector<Choice> choices = CrewSettings::primaryChoices(c.available, c.preferred);
        for (Choice& choice : choices)
            choice.title = test::words(choice.title);
        QStringList titles;
        for (const Choice& choice : choices)
            titles << (choice.isDivider ? QStringLiteral("--") : choice.title + "=" + choice.value);
        // On failure, dividers print as "--" and other choices as title=value.
        EXPECT_TRUE(choices == c.choices) << "preferred " << c.preferred.toStdString() << ": "
                                          << titles.join(", ").toStdString();
    }
}

TEST_F(CrewSettingsTest, EachRoleShowsItsRowsAndSections)
{
    // This sentence is added to the footer for every role except standalone.
    const QString crewSentence = " Every computer running Viruro Live on this network can join and read the chat.";
    struct Case {
        CrewRole role;
        bool nameEnabled, status, primary, messages;
    } cases[] = {
        {CrewRole::standalone, false, false, false, false},
        {CrewRole::primary, true, true, false, true},
        {CrewRole::secondary, true, true, true, true},
        {CrewRole::standalone, false, false, false, false},
    };
    // The list ends back on standalone, so the rows must hide again and not only appear.
    for (const Case& c : cases) {
        chooseRole(c.role);
        const std::string role(rawValue(c.role));
        EXPECT_EQ(settings->crewRole(), c.role);
        // The link's role changes through the fixture's configure(), not through the pane.
        EXPECT_EQ(crew->role(), c.role) << role;
        EXPECT_EQ(child<QLineEdit>(*pane, "stationName").isEnabled(), c.nameEnabled) << role;
        EXPECT_EQ(shows("crewStatus"), c.status) << role;
        EXPECT_EQ(shows("connectTo"), c.primary) << role;
        EXPECT_EQ(shows("clearChat"), c.messages) << role;
        EXPECT_TRUE(roleFooter().startsWith(fromView(summary(c.role)))) << role;
        EXPECT_EQ(roleFooter().contains(crewSentence), c.role != CrewRole::standalone) << role;
    }
    QStringList titles;
    for (auto* button : child<QWidget>(*pane, "crewRole").findChildren<QRadioButton*>())
        titles << button->text();
    EXPECT_EQ(titles, (QStringList{"Standalone", "Primary (FOH)", "Secondary"}));
}

TEST_F(CrewSettingsTest, TheStationNameIsStoredAsTypedUnderTheComputersNameAsPrompt)
{
    auto& name = child<QLineEdit>(*pane, "stationName");
    EXPECT_EQ(name.placeholderText(), "Booth Mac");
    // With an empty computer name the prompt falls back to "FOH".
    EXPECT_EQ(CrewSettings::namePrompt(QString()), "FOH");
    chooseRole(CrewRole::primary);
    // Spaces are stored as typed, with no trimming, and survive a reopen.
    typeKeys(name, "   ");
    EXPECT_EQ(settings->stationName(), "   ");
    EXPECT_EQ(open()->stationName(), "   ");
    // The crew link takes the computer's name for a blank one.
    EXPECT_FALSE(CrewLink::isBlankName(crew->stationName()));
    name.selectAll();
    typeKeys(name, " Stage Left ");
    // Leading and trailing spaces also reach the link unchanged.
    EXPECT_EQ(crew->stationName(), " Stage Left ");
}

TEST_F(CrewSettingsTest, ConnectToFollowsWhatBrowsingFindsAndKeepsTheStoredPrimaryInSight)
{
    settings->setCrewPrimary("FOH");
    chooseRole(CrewRole::secondary);
    auto& picker = child<QComboBox>(*pane, "connectTo");
    // The stored "FOH" is not found yet, so it is listed with the suffix and chosen, and there is
    // no divider.
    EXPECT_EQ(items(picker), (QStringList{"First one found", "FOH (not found)"}));
    EXPECT_EQ(test::words(picker.currentText()), "FOH (not found)");

    ASSERT_NE(dnsSd.browser(), nullptr);
    dnsSd.browser()->add("Stage 2");
    // The found Stage 2 comes before the still-missing stored FOH.
    EXPECT_EQ(items(picker), (QStringList{"First one found", "--", "Stage 2", "FOH (not found)"}));
    EXPECT_EQ(test::words(picker.currentText()), "FOH (not found)");
    dnsSd.browser()->add("FOH");
    // Once FOH is found it loses the suffix, takes its found place and stays chosen.
    EXPECT_EQ(items(picker), (QStringList{"First one found", "--", "FOH", "Stage 2"}));
    EXPECT_EQ(test::words(picker.currentText()), "FOH");

    // "First one found" stores an empty primary.
    choose(picker, 0);
    EXPECT_EQ(settings->crewPrimary(), "");
    EXPECT_EQ(test::words(picker.currentText()), "First one found");
    // Index 3 is Stage 2, after First one found, the divider and FOH.
    choose(picker, 3);
    EXPECT_EQ(settings->crewPrimary(), "Stage 2");
    EXPECT_EQ(open()->crewPrimary(), "Stage 2");
}

TEST_F(CrewSettingsTest, ClearChatEmptiesThisStationsCopyOnceThereIsOne)
{
    chooseRole(CrewRole::primary);
    auto& clear = child<QPushButton>(*pane, "clearChat");
    // The button stays disabled until this station holds a message.
    EXPECT_FALSE(clear.isEnabled());
    // receive returns true when the message is taken into the chat.
    ASSERT_TRUE(crew->chat().receive(ChatMessage::make("Stage 2", "Mic 3 is crackling", Date{}), true));
    EXPECT_TRUE(clear.isEnabled());
    clear.click();
    EXPECT_TRUE(crew->chat().messages().empty());
    EXPECT_EQ(crew->chat().unreadCount(), 0);
    EXPECT_FALSE(clear.isEnabled());
}

// Each keystroke renames the station at once, so the warning stands while the name is one the
// crew already has, and while the link reports a clash.
TEST_F(CrewSettingsTest, TheNameOfAnotherStationIsWarnedAbout)
{
    auto& name = child<QLineEdit>(*pane, "stationName");
    auto& warning = child<QLabel>(*pane, "nameWarning");
    chooseRole(CrewRole::secondary);
    EXPECT_FALSE(shows("nameWarning"));

    typeKeys(name, "FOH");
    // This station is named FOH and a browsed station is also FOH, so the names clash.
    dnsSd.browser()->add("FOH");
    EXPECT_TRUE(shows("nameWarning"));
    EXPECT_EQ(warning.text(), QStringLiteral("Another station is called %1. Give this computer its own name in "
                                             "the Station Name field above.")
                                  .arg(OutsideText::isolated(QStringLiteral("FOH"))));
    pane->resize(480, 560);
    // The warning is rendered and its contrast checked in each test appearance.
    for (const auto& [appearance, palette] : appearances()) {
        const AppearanceScope scope(palette);
        keepRender(pane->grab().toImage(), QStringLiteral("settings-crew-name-warning-%1.png").arg(appearance));
        EXPECT_GE(contrastOnBackground(warning), DisplayColors::textContrast) << appearance.toStdString();
    }
    // The name becomes "FOH 2", so another FOH sighting no longer clashes.
    typeKeys(name, " 2");
    dnsSd.browser()->add("FOH");
    EXPECT_FALSE(shows("nameWarning"));

    // A blank name stands for the computer's.
    EXPECT_FALSE(CrewSettings::nameWarning(" ", "FOH", *crew).isEmpty());
    EXPECT_TRUE(CrewSettings::nameWarning(" ", "Booth Mac", *crew).isEmpty());
    // Standalone has no crew, so the warning hides.
    chooseRole(CrewRole::standalone);
    EXPECT_FALSE(shows("nameWarning"));
}

// Typing a name renames the station at once, and the new name restarts the link, which starts
// with a crew of one: the others are remembered while they find it again, and the clash holds
// the warning once the secondary of that name is back.
TEST_F(CrewSettingsTest, TheWarningForAnotherStationsNameOutlastsTheRestartThatTheNameCauses)
{
    auto& name = child<QLineEdit>(*pane, "stationName");
    auto& warning = child<QLabel>(*pane, "nameWarning");
    chooseRole(CrewRole::primary);
    typeKeys(name, "FOH");
    // A second link on the same fake discovery joins as the secondary "Mixer".
    auto mixer = std::make_unique<CrewLink>(dnsSd, clock, options);
    mixer->configure(CrewRole::secondary, "Mixer", "");
    // Every resolver for that name is pointed at this link's loopback port, so the mixer can
    // connect to it.
    auto findPrimary = [&](const std::string& primary) {
        dnsSd.browser()->add(primary);
        for (FakeDnsSd::Resolver* resolver : dnsSd.resolvers(primary))
            resolver->resolve(DnsSdResolver::Resolution{primary + ".local", "127.0.0.1", crew->listeningPort(), {}});
    };
    findPrimary("FOH");
    // Waits until both stations are known, giving up after patience.
    ASSERT_TRUE(waitUntil([&] { return crew->stations() == StationNames{"FOH", "Mixer"}; }, patience));
    EXPECT_FALSE(shows("nameWarning"));

    name.selectAll();
    // Renaming restarts the link, yet the warning shows at once because the departed Mixer is
    // still remembered.
    typeKeys(name, "Mixer");
    ASSERT_EQ(crew->stationName(), "Mixer");
    EXPECT_TRUE(shows("nameWarning"));
    EXPECT_EQ(test::words(warning.text()), "Another station is called Mixer. Give this computer its own name in "
                                           "the Station Name field above.");
    // The old FOH advert goes and "Mixer" is advertised, so the mixer reconnects and the link
    // reports a clash.
    dnsSd.browser()->remove("FOH");
    findPrimary("Mixer");
    bool stood = true;
    ASSERT_TRUE(waitUntil(
        [&] {
            // stood stays true only if the warning showed at every poll until the clash arrived.
            stood = stood && shows("nameWarning");
            return crew->nameClash().has_value();
        },
        patience));
    EXPECT_TRUE(stood);
    // After formerStationsLimit the remembered stations expire, but the live clash keeps the
    // warning.
    clock.advance(options.formerStationsLimit);
    runEventLoop(100ms);
    EXPECT_TRUE(shows("nameWarning"));

    // "Mixer 2" matches no one, so the warning goes.
    typeKeys(name, " 2");
    EXPECT_FALSE(shows("nameWarning"));
    // Without the clash, only for as long as the station would take to come back.
    mixer.reset();
    // Two backspaces turn "Mixer 2" back into "Mixer".
    pressKey(name, Qt::Key_Backspace);
    pressKey(name, Qt::Key_Backspace);
    ASSERT_EQ(crew->stationName(), "Mixer");
    runEventLoop(100ms);
    // The mixer is gone, but it is still remembered, so the warning returns.
    EXPECT_TRUE(shows("nameWarning"));
    clock.advance(options.formerStationsLimit);
    // Once formerStationsLimit passes, the remembered mixer expires and the warning clears.
    EXPECT_TRUE(waitUntil([&] { return !shows("nameWarning"); }, patience));
}
