/*
 * Tests the crew views that lie over the monitor: the urgent-message banners, which show the three
 * newest pending urgent messages, count the rest, announce newcomers and send acknowledgements;
 * the lost-connection banner's wording; and how both are placed, scaled and repainted over
 * MonitorView through CrewOverlays. The fixture builds a CrewLink on a fake DNS-SD and a manual
 * clock, in UTC, configured as the primary "FOH", so a message from "FOH" counts as this station's
 * own and its acknowledgements carry that name. Tests feed the chat directly, or over the wire
 * through a FakeCrewPeer, and each wait is bounded by test::patience.
 */
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "EventLoopWait.h"
#include "TestAppearances.h"
#include "TestDates.h"
#include "common/Clock.h"
#include "crew/CrewLink.h"
#include "fakes/FakeCrewStation.h"
#include "fakes/FakeDnsSd.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "platform/OutsideText.h"
#include "qlab/QLabClient.h"
#include "views/common/AccessibleAnnouncer.h"
#include "views/common/RoleLabel.h"
#include "views/crew/CrewOverlays.h"
#include "views/crew/LostConnectionBanner.h"
#include "views/crew/UrgentBanner.h"
#include "views/crew/UrgentMessageBanners.h"
#include "views/meter/MonitorView.h"

using namespace viruro;
using namespace std::chrono_literals;

namespace {

// Builds a message dated `at` seconds after test::t0, passing true where the plain message in the
// acknowledgement test passes nothing; the alert and cue go through unchanged and decide the
// banner's symbol and its "Cue" part.
ChatMessage urgent(std::string sender, std::string text, double at, std::optional<QuickAlert> alert = std::nullopt,
    std::optional<std::string> cue = std::nullopt)
{
    return ChatMessage::make(std::move(sender), std::move(text), test::at(at), true, alert, std::move(cue));
}

// Members are built in declaration order, so the UTC zone is in force before the clock and link
// exist and is restored only after they are destroyed; the link takes the fake DNS-SD and clock
// declared above it.
struct CrewBannersTest : ::testing::Test {
    void SetUp() override
    {
        // US English is what makes a date read as "10:13:21 PM" and the other expected English
        // texts match.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Being "FOH" is why a message posted as "FOH" gets no banner and why the acknowledgements
        // seen on the wire name "FOH".
        crew.configure(CrewRole::primary, "FOH", "");
    }
    // Puts back the C locale so later tests do not inherit the US one.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Loopback only, so FakeCrewPeer reaches the link through listeningPort() on this machine.
    CrewLinkOptions options() const
    {
        CrewLinkOptions result;
        result.listenAddress = QHostAddress::LocalHost;
        return result;
    }

    test::TimeZoneScope zone{"UTC"};
    // Stands still unless a test moves it; at(100) is later than every message date used below
    // except the 200s of the layout test.
    ManualClock clock{test::at(100)};
    test::FakeDnsSd dnsSd;
    CrewLink crew{dnsSd, clock, options()};
};

// A monitor with the crew's banners over it.
struct BannersOverMonitor {
    // Members are built in declaration order, so meter, settings and qlab all exist before the
    // monitor takes them, and the monitor before the overlays.
    BannersOverMonitor(const Clock& clock, CrewLink& crew)
        : meter(clock), monitor(meter, settings, qlab, clock), overlays(monitor, crew, settings)
    {
    }

    MeterModel meter;
    AppSettings settings{nullptr, nullptr};
    // Unlike the meter and monitor, the QLab client is given the shared application clock rather
    // than the test's manual one.
    QLabClient qlab{AppClock::shared()};
    MonitorView monitor;
    CrewOverlays overlays;
};

} // namespace

// Each case's message text is its index, so the first and last banner texts tell which messages
// were picked and in what order.
TEST(UrgentMessageBannersSlice, TheThreeNewestAreBannersAndTheRestAreCounted)
{
    struct Case {
        std::size_t pending;
        std::size_t firstShown;
        std::size_t shown;
        std::size_t more;
    };
    // With 4 pending, messages 1 to 3 are banners and 1 is counted; with 10, messages 7 to 9 are
    // banners and 7 are counted; 3 or fewer leave nothing to count.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 1, 0}, Case{3, 0, 3, 0}, Case{4, 1, 3, 1}, Case{10, 7, 3, 7}}) {
        ChatMessages pending;
        for (std::size_t i = 0; i < c.pending; ++i)
            pending.push_back(urgent("Stage", std::to_string(i), static_cast<double>(i)));
        const UrgentMessageBanners::Slice slice = UrgentMessageBanners::slice(pending);
        ASSERT_EQ(slice.banners.size(), c.shown) << c.pending;
        if (c.shown > 0) {
            EXPECT_EQ(slice.banners.front().text, std::to_string(c.firstShown)) << c.pending;
            EXPECT_EQ(slice.banners.back().text, std::to_string(c.pending - 1)) << c.pending;
        }
        EXPECT_EQ(slice.more, c.more) << c.pending;
    }
    EXPECT_EQ(UrgentMessageBanners::moreText(1), "1 more urgent messages in the chat");
    EXPECT_EQ(UrgentMessageBanners::moreText(7), "7 more urgent messages in the chat");
}

// The table pins the rule: the title names the linked station, else the preferred one, else "the
// primary", and the form is searching only when nothing is linked and nothing was found.
TEST(LostConnectionBannerTest, SearchingOnlyWithoutALinkedOrAFoundPrimary)
{
    using Form = LostConnectionBanner::Form;
    struct Case {
        const char* what;
        std::optional<std::string> linked;
        StationNames found;
        QString preferred;
        Form form;
        QString title;
    };
    const Case cases[] = {
        {"linked, readings stopped", "FOH", {"FOH", "Mon"}, "Mon", Form::lost, "Lost connection to FOH"},
        {"linked, nothing found any more", "FOH", {}, "", Form::lost, "Lost connection to FOH"},
        {"none linked, one found, none preferred", std::nullopt, {"FOH"}, "", Form::lost,
            "Lost connection to the primary"},
        {"none linked, the preferred found", std::nullopt, {"Mon", "FOH"}, "FOH", Form::lost,
            "Lost connection to FOH"},
        {"none linked, the preferred not found, another found", std::nullopt, {"Mon"}, "FOH", Form::lost,
            "Lost connection to FOH"},
        {"none linked, none found, one preferred", std::nullopt, {}, "FOH", Form::searching,
            QString::fromUtf8("Looking for the primary computer\u2026")},
    };
    for (const Case& c : cases) {
        const LostConnectionBanner::Wording wording = LostConnectionBanner::wording(c.linked, c.found, c.preferred);
        EXPECT_EQ(wording.form, c.form) << c.what;
        // Compared through test::words, whereas the name-clash title below is compared raw against
        // OutsideText::isolated.
        EXPECT_EQ(test::words(wording.title), c.title) << c.what;
        // The symbol follows the form alone: an exclamation mark over the signal when lost, an
        // antenna while searching.
        EXPECT_EQ(wording.symbol, c.form == Form::lost ? Symbol::wifiExclamationmark : Symbol::antenna);
    }

    // A primary of this station's name, whatever else is known: only a new name mends it.
    const LostConnectionBanner::Wording clash
        = LostConnectionBanner::wording("FOH", {"FOH"}, "FOH", std::string("FOH \u202eevil"));
    // The fourth argument holds a right-to-left override; the title must embed it through
    // OutsideText::isolated rather than as raw text.
    EXPECT_EQ(clash.form, Form::nameClash);
    EXPECT_EQ(clash.title,
        QStringLiteral("Another station is called %1.").arg(OutsideText::isolated(QStringLiteral("FOH \u202eevil"))));
    EXPECT_EQ(clash.explanation, QString::fromUtf8("Give this computer its own name in Settings \u203a Crew."));
}

TEST_F(CrewBannersTest, PendingUrgentMessagesStandAsBannersUntilThisStationAcknowledgesThem)
{
    CrewChat& chat = crew.chat();
    // A mic-dead alert with cue "12": the banner must show the slashed microphone and end its
    // detail with "Cue 12".
    chat.receive(urgent("Stage", "Mic dead: Anna", 1, QuickAlert::micDead, "12"), true);
    // Made after the message arrived, so the banner stands from the start but is not announced.
    UrgentMessageBanners banners(crew);
    QSignalSpy announced(&banners.announcer(), &AccessibleAnnouncer::announced);
    ASSERT_EQ(banners.bannerCount(), 1);
    EXPECT_TRUE(announced.isEmpty()) << "what waits already is not announced";
    const UrgentBanner& first = banners.banner(0);
    EXPECT_EQ(first.text(), "Mic dead: Anna");
    EXPECT_EQ(test::words(first.detail()), QString::fromUtf8("From Stage at 10:13:21 PM \u00B7 Cue 12"));
    EXPECT_EQ(first.shownSymbol(), Symbol::micSlashFill);
    EXPECT_EQ(first.accessibleName(), "Urgent from Stage: Mic dead: Anna");
    EXPECT_EQ(first.gotIt().toolTip(), "Acknowledge (Ctrl+Return)");

    // Neither this station's own urgent message nor an ordinary one has a banner.
    chat.post(urgent("FOH", "own", 2));
    // ChatMessage::make without the urgent flag; like the post above, it must leave the count at
    // one.
    chat.receive(ChatMessage::make("Stage", "plain", test::at(3)), true);
    EXPECT_EQ(banners.bannerCount(), 1);
    EXPECT_TRUE(announced.isEmpty());

    // Three more from Mon make four pending: the three newest are banners and the mic-dead message
    // is the one counted.
    for (int i = 0; i < 3; ++i)
        chat.receive(urgent("Mon", "Feedback " + std::to_string(i), 10 + i), true);
    ASSERT_EQ(banners.bannerCount(), 3);
    EXPECT_EQ(banners.banner(0).text(), "Feedback 0");
    EXPECT_EQ(banners.banner(2).text(), "Feedback 2");
    // No cue, so the detail stops after the time; no alert, so the generic warning symbol follows.
    EXPECT_EQ(test::words(banners.banner(2).detail()), "From Mon at 10:13:32 PM");
    EXPECT_EQ(banners.banner(2).shownSymbol(), Symbol::warningFill);
    EXPECT_TRUE(banners.moreLine().isVisibleTo(&banners));
    EXPECT_EQ(banners.moreLine().text(), "1 more urgent messages in the chat");
    ASSERT_EQ(announced.size(), 3);
    EXPECT_EQ(announced.last().at(0).toString(), "Urgent from Mon: Feedback 2");

    // Ctrl+Return takes the newest; the older message moves up into a banner.
    EXPECT_EQ(banners.acknowledgeShortcut().key(), QKeySequence("Ctrl+Return"));
    // Takes Feedback 2; the remaining three now fit, so the counting line hides and the new
    // newest, Feedback 1, is announced.
    banners.acknowledgeNewest();
    EXPECT_EQ(chat.messages().back().acknowledgedBy, std::vector<std::string>{"FOH"});
    ASSERT_EQ(banners.bannerCount(), 3);
    EXPECT_EQ(banners.banner(0).text(), "Mic dead: Anna");
    EXPECT_FALSE(banners.moreLine().isVisibleTo(&banners));
    ASSERT_EQ(announced.size(), 4);
    EXPECT_EQ(announced.last().at(0).toString(), "Urgent from Mon: Feedback 1");

    // Another station's acknowledgement leaves the banner here.
    chat.applyAcknowledgement(chat.messages().front().id, "Mon");
    // Only this station's own acknowledgement takes a banner away.
    EXPECT_EQ(banners.bannerCount(), 3);

    // Got It on the oldest banner removes it without announcing, since the newest is still
    // Feedback 1.
    banners.banner(0).gotIt().click();
    EXPECT_EQ(banners.bannerCount(), 2);
    EXPECT_EQ(banners.banner(0).text(), "Feedback 0");
    banners.acknowledgeNewest();
    banners.acknowledgeNewest();
    EXPECT_EQ(banners.bannerCount(), 0);
    EXPECT_FALSE(banners.isVisibleTo(nullptr));
    // Counting: three arrivals, Feedback 1 after the first acknowledgeNewest, Feedback 0 after the
    // next; the last acknowledgement empties the list, so five.
    EXPECT_EQ(announced.size(), 5) << "emptying the list announces nothing";
    // With nothing pending this must do nothing.
    banners.acknowledgeNewest();
}

// Got It sends the acknowledgement of the message its own banner shows, whichever banner it
// is: acknowledging gives the banners above the newest another message at once.
TEST_F(CrewBannersTest, GotItAcknowledgesOnTheWireTheMessageOfItsOwnBanner)
{
    // Waits for the first three messages the link sends a newcomer before the peer says hello as a
    // secondary.
    auto stage = test::FakeCrewPeer::connectTo(crew.listeningPort());
    ASSERT_TRUE(stage->waitForMessages(3));
    stage->hello("Stage", CrewRole::secondary);
    // Two stations: this one and Stage.
    ASSERT_TRUE(test::waitUntil([&] { return crew.stations().size() == 2; }, test::patience));
    UrgentMessageBanners banners(crew);

    struct Case {
        int pending;
        int clicked;
    };
    // Covers every banner of a two-stack and of a three-stack, so a wrong index would send another
    // message's id.
    for (const Case c : {Case{2, 0}, Case{2, 1}, Case{3, 0}, Case{3, 1}, Case{3, 2}}) {
        // Each case starts with nothing pending, so banner i shows sent[i], oldest first.
        crew.clearMessages();
        ChatMessages sent;
        for (int i = 0; i < c.pending; ++i) {
            sent.push_back(urgent("Stage", i == 0 ? "Feedback" : "Mic dead " + std::to_string(i), 10 + i));
            stage->send({CrewMessage::Chat{sent.back()}});
        }
        ASSERT_TRUE(test::waitUntil([&] { return banners.bannerCount() == c.pending; }, test::patience));
        stage->forget();

        banners.banner(c.clicked).gotIt().click();
        // The roster that answered the hello may reach the peer only now, so other kinds
        // may come first.
        ASSERT_TRUE(test::waitUntil(
            [&] { return !stage->all<CrewMessage::Acknowledge>().empty(); }, test::patience));
        const auto acknowledgements = stage->all<CrewMessage::Acknowledge>();
        // Exactly one per case although all cases share the peer, which depends on forget() above.
        ASSERT_EQ(acknowledgements.size(), 1u);
        EXPECT_EQ(acknowledgements.front(), (CrewMessage::Acknowledge{sent[static_cast<std::size_t>(c.clicked)].id, "FOH"}))
            << c.pending << " banners, Got It of banner " << c.clicked;
        const ChatMessages pending = crew.chat().pendingUrgent();
        // Exactly the clicked message stops being pending, the others stay.
        EXPECT_EQ(pending.size(), static_cast<std::size_t>(c.pending - 1));
        for (const ChatMessage& message : pending)
            EXPECT_NE(message.id, sent[static_cast<std::size_t>(c.clicked)].id);
    }
}

// The banners over the monitor scale less than it does, and the lost-connection banner
// fades in over the greying column and out again.
TEST_F(CrewBannersTest, OverTheMonitorTheBannersScaleLessAndTheLostLinkGreysTheColumn)
{
    BannersOverMonitor over(clock, crew);
    MonitorView& monitor = over.monitor;
    CrewOverlays& overlays = over.overlays;
    crew.chat().receive(urgent("Stage", "Mic dead", 1, QuickAlert::micDead), true);
    monitor.resize(2000, 2400);
    monitor.show();
    QCoreApplication::processEvents();
    // 2000 by 2400 gives the monitor a scale of 3, which the banners' smaller 1.4 is measured
    // against.
    ASSERT_EQ(monitor.scale(), 3.0);
    UrgentMessageBanners& banners = overlays.urgent();
    EXPECT_EQ(banners.scale(), 1.4);
    EXPECT_EQ(banners.geometry().top(), 12);
    // The banners' 720-wide stack at 1.4 is 1008 wide, 12 pixels down and centred across the
    // monitor.
    EXPECT_EQ(banners.width(), 1008) << "720 at 1.4";
    EXPECT_EQ(banners.geometry().center().x(), monitor.rect().center().x());

    // (Smaller from here: greying a large monitor is slow in a sanitizer build.)
    monitor.resize(600, 720);
    QCoreApplication::processEvents();
    // Overlays and monitor are told separately; the banner and the greying follow their own call
    // each.
    overlays.setMirrorLive(false);
    monitor.setMirrorLive(false);
    LostConnectionBanner& lost = overlays.lostConnection();
    EXPECT_TRUE(lost.isVisible());
    EXPECT_LT(monitor.greyness(), 1.0) << "eased in, not at once";
    EXPECT_TRUE(test::waitUntil([&] { return monitor.greyness() == 1.0; }, test::patience));
    EXPECT_EQ(lost.geometry().center(), monitor.rect().center());
    // Searching, because nothing is linked and no station was found.
    EXPECT_EQ(lost.shown().form, LostConnectionBanner::Form::searching);

    overlays.setMirrorLive(true);
    monitor.setMirrorLive(true);
    EXPECT_TRUE(test::waitUntil([&] { return !lost.isVisible() && monitor.greyness() == 0.0; }, test::patience));
}

// Whatever came before, a pending message's banner is laid out where it can be seen: the
// first one after the monitor is shown, and one that comes when the last was acknowledged,
// by its Got It or through the link.
TEST_F(CrewBannersTest, ABannerThatComesWhileNoneIsShownIsLaidOutWhole)
{
    BannersOverMonitor over(clock, crew);
    MonitorView& monitor = over.monitor;
    UrgentMessageBanners& banners = over.overlays.urgent();
    monitor.resize(900, 700);
    monitor.show();
    QCoreApplication::processEvents();
    // Nothing is pending yet, so the stack stays hidden.
    ASSERT_FALSE(banners.isVisible());

    // Every banner the pending list asks for is on screen, whole, inside the stack.
    const auto shown = [&](std::size_t count) {
        // A banner counts only when visible, at least as tall as its minimum size hint and inside
        // a stack that is itself inside the monitor.
        if (!banners.isVisible() || static_cast<std::size_t>(banners.bannerCount()) != count)
            return false;
        for (int i = 0; i < banners.bannerCount(); ++i) {
            const UrgentBanner& banner = banners.banner(i);
            if (!banner.isVisible() || banner.height() < banner.minimumSizeHint().height()
                || !banners.rect().contains(banner.geometry()))
                return false;
        }
        return monitor.rect().contains(banners.geometry());
    };
    // Each arrival takes the next second after 200, so every message is later than the one before.
    double date = 200;
    const auto arrives = [&](const std::string& text) { crew.chat().receive(urgent("Stage", text, ++date), true); };

    arrives("Feedback");
    EXPECT_TRUE(test::waitUntil([&] { return shown(1); }, test::patience)) << "the first after the monitor shows";
    banners.banner(0).gotIt().click();
    EXPECT_TRUE(test::waitUntil([&] { return !banners.isVisible(); }, test::patience));

    arrives("Mic dead");
    EXPECT_TRUE(test::waitUntil([&] { return shown(1); }, test::patience)) << "after a Got It";
    for (const auto& [appearance, palette] : test::appearances()) {
        const test::AppearanceScope scope(palette);
        test::keepRenderSettled(monitor, QStringLiteral("banner-after-got-it-%1.png").arg(appearance));
    }
    // A second pending message after the first reappeared, acknowledged below through the link
    // rather than a Got It.
    arrives("Mic 3 crackles");
    EXPECT_TRUE(test::waitUntil([&] { return shown(2); }, test::patience));
    for (const ChatMessage& message : crew.chat().pendingUrgent())
        crew.acknowledge(message.id);
    EXPECT_TRUE(test::waitUntil([&] { return !banners.isVisible(); }, test::patience));

    arrives("Places");
    EXPECT_TRUE(test::waitUntil([&] { return shown(1); }, test::patience)) << "after an acknowledgement by the link";
}

namespace {

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
    // Returns false so every event still reaches its widget; only paints are counted, per object.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
    std::map<QObject*, int> paints;
};

} // namespace

// While the column stands grey under the lost-connection banner, a turn of the spinner repaints
// the spinner alone, not the panel or the displays under and around it, and its square looks
// like the panel around it; what else is repainted looks as it does when the whole window is
// drawn.
TEST_F(CrewBannersTest, UnderTheLostLinkOnlyWhatChangesIsRepainted)
{
    BannersOverMonitor over(clock, crew);
    MonitorView& monitor = over.monitor;
    CrewOverlays& overlays = over.overlays;
    monitor.resize(900, 700);
    monitor.show();
    QCoreApplication::processEvents();
    overlays.setMirrorLive(false);
    monitor.setMirrorLive(false);
    LostConnectionBanner& lost = overlays.lostConnection();
    // Waits until the column is fully grey and the banner's fade has left no graphics effect on
    // it.
    ASSERT_TRUE(test::waitUntil(
        [&] { return monitor.greyness() == 1.0 && lost.graphicsEffect() == nullptr; }, test::patience));

    // The last step of the fades asked for a repaint of the whole monitor: done now.
    monitor.repaint();
    QCoreApplication::processEvents();

    // The spinner is the banner's child named "activity"; its rectangle in monitor coordinates is
    // what may repaint.
    QWidget& spinner = *lost.findChild<QWidget*>(QStringLiteral("activity"));
    const QRect turning(spinner.mapTo(&monitor, QPoint()), spinner.size());
    PaintCounter counter;
    spinner.installEventFilter(&counter);
    int watched = 0;
    // The monitor itself and every other visible child are watched; the spinner is left out of the
    // loop as it is watched already.
    monitor.installEventFilter(&counter);
    for (QWidget* widget : monitor.findChildren<QWidget*>()) {
        if (widget->isVisible() && widget != &spinner) {
            widget->installEventFilter(&counter);
            ++watched;
        }
    }
    // More than ten watched widgets keeps the no-other-paints check from passing trivially.
    ASSERT_GT(watched, 10);
    // Three spinner paints show turns really happen; after dropping its entry, any widget left in
    // the map painted and is reported.
    ASSERT_TRUE(test::waitUntil([&] { return counter.paints[&spinner] >= 3; }, test::patience));
    counter.paints.erase(&spinner);
    for (const auto& [widget, paints] : counter.paints)
        ADD_FAILURE() << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " painted "
                      << paints << " times";
    // The spinner's corner, clear of its spokes, against the panel beside it.
    const QImage around = monitor.grab(turning.adjusted(-4, -4, 4, 4)).toImage();
    // With a 4-pixel margin, (5, 5) is one pixel inside the spinner's corner and (1, 1) three
    // pixels outside it; their summed channel difference may be at most 6.
    const QColor inside = around.pixelColor(5, 5);
    const QColor beside = around.pixelColor(1, 1);
    EXPECT_LE(std::abs(inside.red() - beside.red()) + std::abs(inside.green() - beside.green())
            + std::abs(inside.blue() - beside.blue()),
        6)
        << inside.name().toStdString() << " in the spinner's square, " << beside.name().toStdString() << " beside it";

    // A display that changes is repainted alone, drained as the rest of the column.
    QWidget& readout = *monitor.findChild<QWidget*>(QStringLiteral("levelNumber"));
    // Kept clear of the spinner, so its turns cannot explain any difference found here.
    const QRect changed(readout.mapTo(&monitor, QPoint()), readout.size());
    ASSERT_FALSE(changed.intersects(turning));
    readout.update();
    QCoreApplication::processEvents();
    // What the screen shows after the partial repaint, against a fresh render of the same region
    // by grab(); no pixel may differ by more than 6 in summed channels.
    const QImage shown = monitor.screen()->grabWindow(monitor.winId()).toImage().copy(changed);
    const QImage whole = monitor.grab(changed).toImage();
    ASSERT_EQ(shown.size(), whole.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = whole.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 6)
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}
