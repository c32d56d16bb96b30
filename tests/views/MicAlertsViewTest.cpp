
/*
 * Tests the mic alert banners and the view that holds them. MicAlertBanner's static functions give
 * the title, accessible label, colour, symbol and scaled metrics for each issue kind, and
 * MicAlertsView::announcements picks which issues are spoken. The view tests feed issue lists
 * through MicMonitor::simulate, then check the banners, their reuse, the announced signal and the
 * effect of the settings. The settings and the monitor are built with null arguments and driven
 * only through simulate and setters.
 */
#include <gtest/gtest.h>

#include "BidiReading.h"
#include "TestDates.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "views/monitors/MicAlertBanner.h"
#include "views/monitors/MicAlertsView.h"

namespace viruro {
namespace {

using Kind = MicIssue::Kind;
using test::at;

// Every issue starts at at(0); only key, name and kind vary between tests.
MicIssue issue(const std::string& key, const std::string& name, Kind kind)
{
    return MicIssue{key, name, kind, at(0)};
}

// Copies the announcement texts into a QStringList so they compare with the expected list.
QStringList texts(const std::vector<QString>& list)
{
    return QStringList(list.begin(), list.end());
}

TEST(MicAlertBannerTest, WordingColourAndSymbolFollowTheKind)
{
    struct Case {
        Kind kind;
        const char* plain;
        // The wording expected when title's second argument is true.
        const char* unhinged;
        ColorRole color;
        Symbol symbol;
    };
    const Case cases[] = {
        {Kind::dropout, "VARNOCK \u00B7 Dropout", "VARNOCK \u00B7 fucking died", ColorRole::red, Symbol::micSlash},
        {Kind::receiverOffline, "VARNOCK \u00B7 Not responding", "VARNOCK \u00B7 receiver's ghosting us", ColorRole::red,
            Symbol::warningFill},
        {Kind::lowSignal, "VARNOCK \u00B7 Low signal", "VARNOCK \u00B7 barely fucking there", ColorRole::orange,
            Symbol::antenna},
        {Kind::lowBattery, "VARNOCK \u00B7 Low battery", "VARNOCK \u00B7 batteries are fucked", ColorRole::orange,
            Symbol::batteryLow},
    };
    for (const Case& c : cases) {
        const MicIssue shown = issue("demo#3", "VARNOCK", c.kind);
        EXPECT_EQ(test::words(MicAlertBanner::title(shown, false)), QString::fromUtf8(c.plain));
        EXPECT_EQ(test::words(MicAlertBanner::title(shown, true)), QString::fromUtf8(c.unhinged));
        // The screen reader always hears the plain caption.
        EXPECT_EQ(MicAlertBanner::accessibleLabel(shown),
            QStringLiteral("VARNOCK, ") + QString::fromUtf8(c.plain).section(QStringLiteral(" \u00B7 "), 1));
        EXPECT_EQ(MicAlertBanner::color(c.kind), c.color);
        EXPECT_EQ(MicAlertBanner::symbol(c.kind), c.symbol);
    }
}

TEST(MicAlertBannerTest, SizesFollowTheScale)
{
    // At scale 1 the metrics are 17, 14, 6 and 12, and scale 2 doubles each one exactly.
    const auto one = MicAlertBanner::metrics(1);
    EXPECT_EQ((std::array{one.fontSize, one.horizontalPadding, one.verticalPadding, one.spacing}),
        (std::array{17.0, 14.0, 6.0, 12.0}));
    const auto two = MicAlertBanner::metrics(2);
    EXPECT_EQ((std::array{two.fontSize, two.horizontalPadding, two.verticalPadding, two.spacing}),
        (std::array{34.0, 28.0, 12.0, 24.0}));

    MicAlertBanner banner(issue("k", "VARNOCK", Kind::dropout));
    const QSize small = banner.sizeHint();
    banner.setScale(2);
    // Height doubles to within 2 pixels, and width must reach at least twice the small width less
    // 4.
    EXPECT_NEAR(banner.sizeHint().height(), small.height() * 2, 2);
    EXPECT_GT(banner.sizeHint().width(), small.width() * 2 - 4);
}

TEST(MicAlertsAnnouncementTest, OnlyNewDropoutsAndSilentReceiversAreAnnounced)
{
    // Two issues share the key A#2; only the dropout and receiverOffline kinds are ever announced.
    const MicIssue dropout = issue("A#1", "VARNOCK", Kind::dropout);
    const MicIssue silent = issue("B", "Rack 2", Kind::receiverOffline);
    const MicIssue weak = issue("A#2", "Lead", Kind::lowSignal);
    const MicIssue battery = issue("A#2", "Lead", Kind::lowBattery);
    struct Case {
        std::vector<MicIssue> before;
        std::vector<MicIssue> after;
        QStringList expected;
    };
    // An announcement is the name and the plain caption with no separator, such as "VARNOCK
    // Dropout"; in the last case key A#1 gains a dropout that was not there before, so it is
    // announced.
    const Case cases[] = {
        {{}, {}, {}},
        {{}, {dropout, silent}, {"VARNOCK Dropout", "Rack 2 Not responding"}},
        {{}, {weak, battery}, {}},
        {{dropout}, {dropout, silent}, {"Rack 2 Not responding"}},
        // A held issue that comes back keeps its id: never announced twice.
        {{dropout, silent}, {dropout}, {}},
        {{silent}, {issue("A#1", "VARNOCK", Kind::lowSignal), dropout}, {"VARNOCK Dropout"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(MicAlertsView::announcements(c.before, c.after)), c.expected);
}

class MicAlertsViewTest : public ::testing::Test {
protected:
    AppSettings settings{nullptr, nullptr};
    MicMonitor mics{nullptr, nullptr};
};

TEST_F(MicAlertsViewTest, ShowsOneBannerPerIssueInTheMonitorsOrder)
{
    // This issue exists before the view is made, so it is shown but never announced.
    mics.simulate({issue("A#1", "VARNOCK", Kind::dropout)});
    MicAlertsView view(mics, settings);
    QStringList announced;
    QObject::connect(&view, &MicAlertsView::announced, [&announced](const QString& text) { announced << text; });
    ASSERT_EQ(view.banners().size(), 1u);
    EXPECT_EQ(test::words(view.banners()[0]->title()), QStringLiteral("VARNOCK \u00B7 Dropout"));
    EXPECT_EQ(announced.count(), 0) << "what shows at first is not announced";

    // Two issues on one channel stand side by side, both orange.
    mics.simulate({issue("A#1", "VARNOCK", Kind::dropout), issue("A#2", "Lead", Kind::lowSignal),
        issue("A#2", "Lead", Kind::lowBattery)});
    // The banner pointers are kept to show that later updates reuse the same objects.
    auto banners = view.banners();
    ASSERT_EQ(banners.size(), 3u);
    EXPECT_EQ(banners[1]->issue().kind, Kind::lowSignal);
    EXPECT_EQ(banners[2]->issue().kind, Kind::lowBattery);
    EXPECT_EQ(announced.count(), 0);

    // A renamed channel keeps its banners, which show the new name; nothing is announced.
    mics.simulate({issue("A#1", "VARNOCK", Kind::dropout), issue("A#2", "Lead Vox", Kind::lowSignal),
        issue("A#2", "Lead Vox", Kind::lowBattery)});
    // After the rename the same banner objects remain, and they show the new name.
    ASSERT_EQ(view.banners(), banners);
    EXPECT_EQ(test::words(banners[1]->title()), QStringLiteral("Lead Vox · Low signal"));
    EXPECT_EQ(banners[2]->accessibleName(), QStringLiteral("Lead Vox, Low battery"));
    // The dropout leaves and comes back, and its return is announced exactly once.
    mics.simulate({issue("A#2", "Lead", Kind::lowSignal), issue("A#2", "Lead", Kind::lowBattery)});
    mics.simulate({issue("A#1", "VARNOCK", Kind::dropout), issue("A#2", "Lead", Kind::lowSignal),
        issue("A#2", "Lead", Kind::lowBattery)});
    ASSERT_EQ(view.banners().size(), 3u);
    EXPECT_EQ(test::words(view.banners()[1]->title()), QStringLiteral("Lead · Low signal")) << "also while the row changes";
    EXPECT_EQ(announced, QStringList{QStringLiteral("VARNOCK Dropout")});
    announced.clear();

    // Switching the setting on retitles the existing banners at once, but their accessible name
    // keeps the plain wording.
    settings.setUnhingedMode(true);
    EXPECT_EQ(test::words(view.banners()[0]->title()), QStringLiteral("VARNOCK \u00B7 fucking died"));
    EXPECT_EQ(view.banners()[0]->accessibleName(), QStringLiteral("VARNOCK, Dropout"));

    // An empty list removes every banner, and the view then asks for no height.
    mics.simulate({});
    EXPECT_TRUE(view.banners().empty());
    EXPECT_EQ(view.sizeHint().height(), 0);
}

TEST_F(MicAlertsViewTest, NothingShowsOrSpeaksWhileAlertsAreOff)
{
    MicAlertsView view(mics, settings);
    QStringList announced;
    QObject::connect(&view, &MicAlertsView::announced, [&announced](const QString& text) { announced << text; });
    // While alerts are off, an arriving issue leaves no banner and no announcement.
    view.setShowsAlerts(false);
    mics.simulate({issue("A#1", "VARNOCK", Kind::dropout)});
    EXPECT_TRUE(view.banners().empty());
    EXPECT_EQ(announced.count(), 0);

    // Switching alerts back on shows the held issue and announces it, unlike an issue already
    // present when the view is made.
    view.setShowsAlerts(true);
    ASSERT_EQ(view.banners().size(), 1u);
    EXPECT_EQ(announced, QStringList{"VARNOCK Dropout"});
}

} // namespace
} // namespace viruro
