/*
 * Tests the mic alert strip. MicAlertBanner's wording, colour, symbol and sizes follow the issue
 * kind and the scale, and MicAlertsView::announcements picks which new issues to speak. The view
 * is driven by MicMonitor::simulate and AppSettings. Tests check that it keeps one banner per
 * issue in the monitor's order, reuses banners across updates, and emits announced only for new
 * issues. They also check that it honours the alerts switch and lays banners out without overlap
 * at different widths and scales. Hidden banners are counted in a MicAlertMore capsule.
 */
#include <optional>
#include <tuple>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "TestDates.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "platform/OutsideText.h"
#include "views/monitors/MicAlertBanner.h"
#include "views/monitors/MicAlertMore.h"
#include "views/monitors/MicAlertsView.h"

namespace viruro {
namespace {

using IssueKind = MicIssue::Kind;
using test::at;

// Every test issue starts at time 0, so only key, name and kind tell issues apart.
MicIssue issue(const std::string& key, const std::string& name, IssueKind kind)
{
    return MicIssue{key, name, kind, at(0)};
}

// Converts to QStringList so announcement lists compare directly with QStringList literals.
QStringList texts(const std::vector<QString>& list)
{
    return QStringList(list.begin(), list.end());
}

TEST(MicAlertBannerTest, WordingColourAndSymbolFollowTheKind)
{
    // One issue kind with its expected plain title, unhinged title, colour role and symbol.
    struct Case {
        IssueKind kind;
        const char* plain;
        const char* unhinged;
        ColorRole color;
        Symbol symbol;
    };
    const Case cases[] = {
        {IssueKind::dropout, "VARNOCK \u00B7 Dropout", "VARNOCK \u00B7 fucking died", ColorRole::red, Symbol::micSlash},
        {IssueKind::receiverOffline, "VARNOCK \u00B7 Not responding", "VARNOCK \u00B7 receiver's ghosting us", ColorRole::red,
            Symbol::warningFill},
        {IssueKind::lowSignal, "VARNOCK \u00B7 Low signal", "VARNOCK \u00B7 barely fucking there", ColorRole::orange,
            Symbol::antenna},
        {IssueKind::lowBattery, "VARNOCK \u00B7 Low battery", "VARNOCK \u00B7 batteries are fucked", ColorRole::orange,
            Symbol::batteryLow},
    };
    for (const Case& c : cases) {
        const MicIssue shown = issue("demo#3", "VARNOCK", c.kind);
        // Only the title changes with unhinged mode; the accessible label below is built from the
        // plain wording either way.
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
    // Every metric scales linearly: at scale 1 the values are 17, 14, 6 and 12, and at scale 2
    // they double.
    const auto one = MicAlertBanner::metrics(1);
    EXPECT_EQ((std::array{one.fontSize, one.horizontalPadding, one.verticalPadding, one.spacing}),
        (std::array{17.0, 14.0, 6.0, 12.0}));
    const auto two = MicAlertBanner::metrics(2);
    EXPECT_EQ((std::array{two.fontSize, two.horizontalPadding, two.verticalPadding, two.spacing}),
        (std::array{34.0, 28.0, 12.0, 24.0}));

    MicAlertBanner banner(issue("k", "VARNOCK", IssueKind::dropout));
    const QSize small = banner.sizeHint();
    banner.setScale(2);
    // The banner's height roughly doubles at scale 2 (within 2 pixels), and its width grows to at
    // least twice the original minus 4.
    EXPECT_NEAR(banner.sizeHint().height(), small.height() * 2, 2);
    EXPECT_GT(banner.sizeHint().width(), small.width() * 2 - 4);
}

// Only dropouts and silent receivers are spoken, and each only the first time it appears. The text
// is the name followed by the plain caption.
TEST(MicAlertsAnnouncementTest, OnlyNewDropoutsAndSilentReceiversAreAnnounced)
{
    const MicIssue dropout = issue("A#1", "VARNOCK", IssueKind::dropout);
    const MicIssue silent = issue("B", "Rack 2", IssueKind::receiverOffline);
    const MicIssue weak = issue("A#2", "Lead", IssueKind::lowSignal);
    const MicIssue battery = issue("A#2", "Lead", IssueKind::lowBattery);
    struct Case {
        std::vector<MicIssue> before;
        std::vector<MicIssue> after;
        QStringList expected;
    };
    // In the last case the same key now has a low-signal issue next to a dropout, and only the
    // dropout is new enough and serious enough to speak.
    const Case cases[] = {
        {{}, {}, {}},
        {{}, {dropout, silent}, {"VARNOCK Dropout", "Rack 2 Not responding"}},
        {{}, {weak, battery}, {}},
        {{dropout}, {dropout, silent}, {"Rack 2 Not responding"}},
        // A held issue that comes back keeps its id: never announced twice.
        {{dropout, silent}, {dropout}, {}},
        {{silent}, {issue("A#1", "VARNOCK", IssueKind::lowSignal), dropout}, {"VARNOCK Dropout"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(MicAlertsView::announcements(c.before, c.after)), c.expected);
}

class MicAlertsViewTest : public ::testing::Test {
protected:
    AppSettings settings{nullptr, nullptr};
    // The monitor is built with null arguments and the shared clock; the tests feed it through
    // simulate alone.
    MicMonitor mics{nullptr, nullptr, AppClock::shared()};
};

TEST_F(MicAlertsViewTest, ShowsOneBannerPerIssueInTheMonitorsOrder)
{
    // The issue is already present when the view is built, so it shows a banner but must not be
    // announced.
    mics.simulate({issue("A#1", "VARNOCK", IssueKind::dropout)});
    MicAlertsView view(mics, settings);
    QStringList announced;
    QObject::connect(&view, &MicAlertsView::announced, [&announced](const QString& text) { announced << text; });
    ASSERT_EQ(view.banners().size(), 1u);
    EXPECT_EQ(test::words(view.banners()[0]->title()), QStringLiteral("VARNOCK \u00B7 Dropout"));
    EXPECT_EQ(announced.count(), 0) << "what shows at first is not announced";

    // Two issues on one channel stand side by side, both orange.
    mics.simulate({issue("A#1", "VARNOCK", IssueKind::dropout), issue("A#2", "Lead", IssueKind::lowSignal),
        issue("A#2", "Lead", IssueKind::lowBattery)});
    // The banner pointers are kept so the next step can check the same widgets are reused.
    auto banners = view.banners();
    ASSERT_EQ(banners.size(), 3u);
    EXPECT_EQ(banners[1]->issue().kind, IssueKind::lowSignal);
    EXPECT_EQ(banners[2]->issue().kind, IssueKind::lowBattery);
    EXPECT_EQ(announced.count(), 0);

    // A renamed channel keeps its banners, which show the new name; nothing is announced.
    mics.simulate({issue("A#1", "VARNOCK", IssueKind::dropout), issue("A#2", "Lead Vox", IssueKind::lowSignal),
        issue("A#2", "Lead Vox", IssueKind::lowBattery)});
    // Renaming the channel must keep the same banner objects and only update their text.
    ASSERT_EQ(view.banners(), banners);
    EXPECT_EQ(test::words(banners[1]->title()), QStringLiteral("Lead Vox · Low signal"));
    EXPECT_EQ(banners[2]->accessibleName(), QStringLiteral("Lead Vox, Low battery"));
    // Dropping the dropout and bringing it back makes it new again, so it is announced once. Its
    // return also moves the other banners along, and their titles must still follow.
    mics.simulate({issue("A#2", "Lead", IssueKind::lowSignal), issue("A#2", "Lead", IssueKind::lowBattery)});
    mics.simulate({issue("A#1", "VARNOCK", IssueKind::dropout), issue("A#2", "Lead", IssueKind::lowSignal),
        issue("A#2", "Lead", IssueKind::lowBattery)});
    ASSERT_EQ(view.banners().size(), 3u);
    EXPECT_EQ(test::words(view.banners()[1]->title()), QStringLiteral("Lead · Low signal")) << "also while the row changes";
    EXPECT_EQ(announced, QStringList{QStringLiteral("VARNOCK Dropout")});
    announced.clear();

    // Unhinged mode changes only the title. The accessible name keeps the plain wording.
    settings.setUnhingedMode(true);
    EXPECT_EQ(test::words(view.banners()[0]->title()), QStringLiteral("VARNOCK \u00B7 fucking died"));
    EXPECT_EQ(view.banners()[0]->accessibleName(), QStringLiteral("VARNOCK, Dropout"));

    // With no issues, the view removes every banner and asks for no height.
    mics.simulate({});
    EXPECT_TRUE(view.banners().empty());
    EXPECT_EQ(view.sizeHint().height(), 0);
}

TEST_F(MicAlertsViewTest, NothingShowsOrSpeaksWhileAlertsAreOff)
{
    MicAlertsView view(mics, settings);
    QStringList announced;
    QObject::connect(&view, &MicAlertsView::announced, [&announced](const QString& text) { announced << text; });
    // Alerts are turned off before the issue arrives, so no banner is built and nothing is said.
    view.setShowsAlerts(false);
    mics.simulate({issue("A#1", "VARNOCK", IssueKind::dropout)});
    EXPECT_TRUE(view.banners().empty());
    EXPECT_EQ(announced.count(), 0);

    // Turning alerts back on shows the held dropout and announces it, because it was never
    // announced while alerts were off.
    view.setShowsAlerts(true);
    ASSERT_EQ(view.banners().size(), 1u);
    EXPECT_EQ(announced, QStringList{"VARNOCK Dropout"});
}

} // namespace
} // namespace viruro

namespace viruro {
namespace {

// Names as a show has them, each a different length.
std::vector<MicIssue> showIssues(std::size_t count, std::optional<IssueKind> only = std::nullopt)
{
    // There are 24 names, so up to 24 issues each get a different name.
    static const char* const names[] = {"Lead Vox", "Charlie Foxtrot", "Ensemble Left 3", "Bass DI", "Sophie (Anna)",
        "Mr Peacock understudy", "Kit overhead L", "Hannah", "Rack 4 RX 2", "Narrator", "Chorus 12", "Keys 1",
        "Ensemble Right 14", "Juliet", "Tybalt", "Benvolio swing", "Nurse", "Mercutio", "Prince Escalus", "Friar",
        "Lady Capulet", "Sampson", "Gregory", "Balthasar"};
    // Without only, kinds cycle every four issues. With only, every issue gets that one kind.
    const IssueKind kinds[] = {IssueKind::dropout, IssueKind::receiverOffline, IssueKind::lowSignal, IssueKind::lowBattery};
    std::vector<MicIssue> issues;
    for (std::size_t i = 0; i < count; ++i)
        issues.push_back(issue("R#" + std::to_string(i), names[i % 24], only.value_or(kinds[i % 4])));
    return issues;
}

TEST_F(MicAlertsViewTest, EveryIssueShowsTheStartOfItsMicsNameOrIsCountedInTheLastCapsule)
{
    struct Case {
        std::size_t count;
        std::optional<IssueKind> kind;
        int width;
        double scale;
    };
    // The smallest window, and 1100 x 900; a rack that lost its power is twelve receivers
    // not responding at once.
    const Case cases[] = {
        {1, {}, 460, 0.8}, {5, {}, 460, 0.8}, {12, IssueKind::receiverOffline, 460, 0.8}, {24, {}, 460, 0.8},
        {1, {}, 1080, 1.25}, {5, {}, 1080, 1.25}, {12, IssueKind::receiverOffline, 1080, 1.25}, {24, {}, 1080, 1.25},
    };
    // Each case builds a fresh view over the simulated issues, scales it, and sizes it to the
    // height it asks for at that width.
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.count) + " issues at " + std::to_string(c.width);
        mics.simulate(showIssues(c.count, c.kind));
        MicAlertsView view(mics, settings);
        view.setScale(c.scale);
        view.resize(c.width, view.heightForWidth(c.width));
        view.show();
        EXPECT_GT(view.height(), 0) << at;
        // The view never uses more rows than maximumRows.
        EXPECT_LE(view.rows().rows.size(), MicAlertsView::maximumRows) << at;

        const QFontMetricsF font(MicAlertBanner::titleFont(c.scale));
        std::vector<QRect> taken;
        QStringList counted;
        for (MicAlertBanner* banner : view.banners()) {
            const QString name = QString::fromStdString(banner->issue().name);
            // A banner not visible within the view must be counted in the capsule instead.
            if (!banner->isVisibleTo(&view)) {
                counted << name;
                continue;
            }
            const QRect place = banner->geometry();
            // Each visible banner lies inside the view and overlaps no banner placed before it.
            EXPECT_TRUE(view.rect().contains(place)) << at << ": " << name.toStdString();
            for (const QRect& other : taken)
                EXPECT_FALSE(other.intersects(place)) << at << ": " << name.toStdString();
            taken.push_back(place);

            // What is drawn fits in the capsule beside the icon (which its whole width leaves a
            // pixel or two beside), cut after whole characters.
            const QString shown = banner->shownTitle();
            // beside is everything in the banner's preferred width other than its title text,
            // which is the icon, padding and spacing.
            const double beside = banner->sizeHint().width() - font.horizontalAdvance(banner->title());
            EXPECT_LE(font.horizontalAdvance(shown) + beside, place.width() + 2.0) << at << ": " << shown.toStdString();
            const QString plain = OutsideText::withoutBidiControls(shown);
            // A shortened title still starts with at least leastNameLength characters of the mic's
            // name, once bidi controls are removed.
            EXPECT_TRUE(plain.startsWith(name.left(MicAlertBanner::leastNameLength)))
                << at << ": " << shown.toStdString();
            // A title is either shown whole or cut and ended with an ellipsis, U+2026.
            EXPECT_TRUE(shown == banner->title() || plain.endsWith(QChar(0x2026))) << at << ": " << shown.toStdString();
        }
        const MicAlertMore& more = view.more();
        // The capsule shows only when something is hidden, and its text gives the hidden count.
        EXPECT_EQ(more.isVisibleTo(&view), !counted.isEmpty()) << at;
        if (!counted.isEmpty()) {
            EXPECT_EQ(more.text(), QStringLiteral("+%1 more").arg(counted.size())) << at;
            // (The tooltip's plain text keeps its spaces as no-break spaces.)
            const QString listed = more.toolTip().replace(QChar(0xA0), QLatin1Char(' '));
            for (const QString& name : counted)
                EXPECT_TRUE(listed.contains(name)) << at << ": " << name.toStdString();
            // The capsule also stays inside the view and clear of every visible banner.
            EXPECT_TRUE(view.rect().contains(more.geometry())) << at;
            for (const QRect& other : taken)
                EXPECT_FALSE(other.intersects(more.geometry())) << at;
        }
    }
}

TEST_F(MicAlertsViewTest, TheLastCapsuleIsRedWhenItCountsADropoutOrASilentReceiver)
{
    // Twenty-four low-battery issues at the smallest size leave some hidden, all of them orange.
    std::vector<MicIssue> issues = showIssues(24, IssueKind::lowBattery);
    mics.simulate(issues);
    MicAlertsView view(mics, settings);
    view.setScale(0.8);
    view.resize(460, view.heightForWidth(460));
    view.show();
    ASSERT_GT(view.rows().hidden, 0u);
    EXPECT_FALSE(view.more().isRed());
    // The capsule's accessible name is its visible text, and its description lists the hidden
    // issues by name and caption.
    EXPECT_EQ(view.more().accessibleName(), view.more().text());
    EXPECT_TRUE(view.more().accessibleDescription().contains(QStringLiteral("Balthasar, Low battery")));

    // The last issue is among the hidden ones. Turning it into a silent receiver must make the
    // capsule red.
    issues.back() = issue("R#23", "Balthasar", IssueKind::receiverOffline);
    mics.simulate(issues);
    EXPECT_TRUE(view.more().isRed());
}

TEST_F(MicAlertsViewTest, InAColumnTooNarrowForThemBannersKeepWhatNamesTheirMic)
{
    for (const auto& [count, width, scale] : {std::tuple{5u, 1080, 1.25}, std::tuple{12u, 1080, 1.25}, std::tuple{12u, 460, 0.8}}) {
        mics.simulate(showIssues(count, IssueKind::receiverOffline));
        // Laid out in a column of the window's width, as the monitor has it.
        QWidget window;
        // The view goes in a vertical layout over a stretch, so the layout alone decides its
        // width.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* view = new MicAlertsView(mics, settings);
        column->addWidget(view);
        column->addStretch(1);
        view->setScale(scale);
        window.setFixedSize(width, 400);
        window.show();
        // Runs pending layout requests now, so the geometry is final before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (MicAlertBanner* banner : view->banners()) {
            if (!banner->isVisibleTo(view))
                continue;
            const std::string at = std::to_string(count) + " at " + std::to_string(width) + ": " + banner->issue().name;
            // The layout must not squeeze a visible banner below its minimum size hint, nor push
            // it outside the view.
            EXPECT_GE(banner->width(), banner->minimumSizeHint().width()) << at;
            EXPECT_TRUE(view->rect().contains(banner->geometry())) << at;
        }
    }
}

} // namespace
} // namespace viruro
