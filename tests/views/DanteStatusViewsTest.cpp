/*
 * Tests the compact Dante status views: the DanteStatusView pill and the DanteWidget panel. Their
 * static text helpers are tested first on plain device lists, then the widgets themselves over a
 * DanteMonitor fed by a fake DNS-SD. The devices helper builds lists with the offline names first.
 * The fixture's show turns such a list into a roster for the monitor, and each view is read
 * straight afterwards with no event pass. The checks cover texts, spoken announcements, click
 * signals, behaviour while browsing is interrupted, how the warning renders in each appearance,
 * and the timing of the panel's cross-fade.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "SettingsFixture.h"
#include "TestAppearances.h"
#include "TestDates.h"
#include "dante/DanteMonitor.h"
#include "fakes/FakeDnsSd.h"
#include "views/common/DisplayColors.h"
#include "views/monitors/DanteStatusView.h"
#include "views/monitors/DanteWidget.h"

namespace viruro {
namespace {

// `online` devices named Device-1… and the `offline` names, offline.
std::vector<DanteDevice> devices(int online, const std::vector<std::string>& offline = {})
{
    // A negative online count reserves nothing extra and adds no online devices.
    std::vector<DanteDevice> list;
    list.reserve(offline.size() + static_cast<std::size_t>(std::max(online, 0)));
    for (const std::string& name : offline)
        list.push_back(DanteDevice{.id = name, .isOnline = false});
    for (int i = 1; i <= online; ++i)
        list.push_back(DanteDevice{.id = "Device-" + std::to_string(i)});
    return list;
}

void click(QWidget& widget)
{
    const QPointF centre = QRectF(widget.rect()).center();
    // The press carries the left button as held; the release carries no held buttons. Both are
    // delivered synchronously at the widget's centre.
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget.mapToGlobal(centre), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

QStringList statusTexts(const std::vector<QString>& list)
{
    return QStringList(list.begin(), list.end());
}

TEST(DanteStatusViewTest, PillSaysHowManyAreOnlineOrWhichAreOffline)
{
    struct Case {
        std::vector<DanteDevice> devices;
        const char* text;
        ColorRole color;
        bool warning;
        const char* label;
    };
    const Case cases[] = {
        {devices(6), "Dante \u00B7 6 devices", ColorRole::secondary, false, "Dante, 6 devices online"},
        {devices(1), "Dante \u00B7 1 device", ColorRole::secondary, false, "Dante, 1 devices online"},
        {devices(5, {"Amp-Rack-L"}), "Amp-Rack-L offline", ColorRole::orange, true, "Dante warning, 1 offline"},
        {devices(4, {"Amp-Rack-L", "Stage-Box-2"}), "2 Dante devices offline", ColorRole::orange, true,
            "Dante warning, 2 offline"},
    };
    for (const Case& c : cases) {
        // Texts are compared through test::words because they may contain device names. The
        // interrupted text below is compared as it stands because it names no device.
        const auto pill = DanteStatusView::pill(c.devices);
        EXPECT_EQ(test::words(pill.text), QString::fromUtf8(c.text));
        EXPECT_EQ(pill.color, c.color);
        EXPECT_EQ(pill.isWarning, c.warning);
        EXPECT_EQ(pill.accessibleLabel, QString::fromUtf8(c.label));
        // The dot stays green whether devices are offline or not. Only an interruption changes it.
        EXPECT_EQ(pill.dot, ColorRole::green);

        // While browsing is interrupted nothing says the devices are there, or gone.
        const auto interrupted = DanteStatusView::pill(c.devices, true);
        EXPECT_EQ(interrupted.text, QStringLiteral("Dante \u00B7 not monitoring"));
        EXPECT_EQ(interrupted.accessibleLabel, QStringLiteral("Dante, not monitoring"));
        EXPECT_FALSE(interrupted.isWarning);
        EXPECT_NE(interrupted.dot, ColorRole::green);
    }
}

TEST(DanteWidgetTest, PanelTexts)
{
    struct Case {
        std::vector<DanteDevice> devices;
        std::optional<QString> state;
        const char* summary;
        const char* label;
    };
    const Case cases[] = {
        {devices(6), std::nullopt, "6 of 6 online", "Dante, 6 devices online"},
        {devices(5, {"Amp-Rack-L"}), QStringLiteral("Amp-Rack-L offline"), "5 of 6 online",
            "Dante warning, 1 offline, 5 of 6 online"},
        {devices(4, {"A", "B"}), QStringLiteral("2 devices offline"), "4 of 6 online",
            "Dante warning, 2 offline, 4 of 6 online"},
    };
    for (const Case& c : cases) {
        // offlineTitle is empty when nothing is offline; it names the device when exactly one is
        // offline and counts them when there are more.
        EXPECT_EQ(test::words(DanteWidget::offlineTitle(c.devices)), c.state);
        EXPECT_EQ(DanteWidget::onlineSummary(c.devices), QString::fromUtf8(c.summary));
        EXPECT_EQ(DanteWidget::accessibleLabel(c.devices), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(DanteWidget::onlineCaption(1), QStringLiteral("device online"));
    EXPECT_EQ(DanteWidget::onlineCaption(6), QStringLiteral("devices online"));
    // moreText(total, limit) counts what exceeds the limit: 10 against 8 gives "+2 more", while 8
    // or fewer gives nothing.
    EXPECT_EQ(DanteWidget::moreText(10, 8), QStringLiteral("+2 more"));
    EXPECT_EQ(DanteWidget::moreText(8, 8), std::nullopt);
    EXPECT_EQ(DanteWidget::moreText(3, 8), std::nullopt);

    // Columns of at least 150 × scale, 14 × scale apart.
    EXPECT_EQ(DanteWidget::columnCount(520, 1), 3);
    EXPECT_EQ(DanteWidget::columnCount(313, 1), 1);
    EXPECT_EQ(DanteWidget::columnCount(314, 1), 2);
    EXPECT_EQ(DanteWidget::columnCount(628, 2), 2);
    EXPECT_EQ(DanteWidget::columnCount(0, 1), 1);
}

class DanteViewsTest : public test::SettingsFixture {
protected:
    void show(const std::vector<DanteDevice>& list)
    {
        // The roster is built from the list alone, with an empty second argument.
        monitor.simulate(DanteRoster(list, {}));
    }

    test::FakeDnsSd dnsSd;
    ManualClock clock;
    DanteMonitor monitor{dnsSd, clock};
};

TEST_F(DanteViewsTest, PillIsDrawnOnlyWhereAllowedButEveryDropoutIsSpoken)
{
    show(devices(3, {"Amp-Rack-L"}));
    // The view is not allowed to draw its pill yet, but it still announces.
    DanteStatusView status(monitor);
    QStringList announced;
    QObject::connect(&status, &DanteStatusView::announced, [&announced](const QString& text) { announced << text; });
    int opened = 0;
    QObject::connect(&status, &DanteStatusView::openRequested, [&opened] { ++opened; });
    EXPECT_FALSE(status.showsPill()) << "the side column does not show the timecode";

    // Two devices drop out in one update: two announcements in list order, also while hidden.
    show(devices(1, {"Amp-Rack-L", "Device-2", "Device-3"}));
    EXPECT_EQ(announced, (QStringList{"Dante device Device-2 went offline", "Dante device Device-3 went offline"}));

    // A return is not announced; the same device dropping out again is.
    show(devices(3, {"Amp-Rack-L"}));
    show(devices(2, {"Amp-Rack-L", "Device-3"}));
    EXPECT_EQ(announced.size(), 3);
    // announcements compares the earlier offline names with the current ones and keeps the new
    // ones in current order. A was already offline, so only B and C are spoken.
    EXPECT_EQ(statusTexts(DanteStatusView::announcements({"A"}, {"B", "A", "C"})),
        (QStringList{"Dante device B went offline", "Dante device C went offline"}));

    status.setAllowed(true);
    EXPECT_TRUE(status.showsPill());
    EXPECT_EQ(status.pill().text, QStringLiteral("2 Dante devices offline"));
    EXPECT_EQ(status.accessibleName(), QStringLiteral("Dante warning, 2 offline"));
    // Turning Dante off hides the pill even while it is allowed.
    status.setShowsDante(false);
    EXPECT_FALSE(status.showsPill());
    status.setShowsDante(true);
    show({});
    EXPECT_FALSE(status.showsPill()) << "no devices";

    show(devices(6));
    const QSize small = status.sizeHint();
    // Sized to its hint so the click lands inside the widget.
    status.resize(small);
    click(status);
    EXPECT_EQ(opened, 1);

    // The daemon goes: the pill says so at once, and again how many once it is back.
    monitor.start();
    dnsSd.browser()->fail("Daemon connection failed");
    EXPECT_EQ(status.pill().text, QStringLiteral("Dante \u00B7 not monitoring"));
    EXPECT_EQ(status.accessibleName(), QStringLiteral("Dante, not monitoring"));
    monitor.start();
    dnsSd.browser()->ready();
    EXPECT_EQ(status.pill().text, QStringLiteral("Dante \u00B7 6 devices"));
    // Neither the interruption nor the recovery adds an announcement.
    EXPECT_EQ(announced.size(), 3) << "no dropout is announced for it";
}

TEST_F(DanteViewsTest, PanelListsTheFirstDevicesOfflineFirstAndSumsUpTheRest)
{
    std::vector<DanteDevice> ten = devices(9, {"Amp-Rack-L"});
    show(ten);
    // The second argument caps the names listed; the rest are summed up in the more text.
    DanteWidget panel(monitor, 8);
    int opened = 0;
    QObject::connect(&panel, &DanteWidget::openRequested, [&opened] { ++opened; });
    const auto names = panel.listedNames();
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(test::words(names.front()), QStringLiteral("Amp-Rack-L")) << "offline first";
    EXPECT_EQ(panel.shownMoreText(), QStringLiteral("+2 more"));
    EXPECT_EQ(DanteWidget::moreText(8, 8), std::nullopt);
    EXPECT_EQ(test::words(panel.stateText()), QStringLiteral("Amp-Rack-L offline"));
    EXPECT_EQ(panel.captionText(), QStringLiteral("9 of 10 online"));

    show(devices(8));
    EXPECT_EQ(panel.listedNames().size(), 8u);
    EXPECT_EQ(panel.shownMoreText(), std::nullopt);
    // With nothing offline the state shows the online count and the caption uses the plural.
    EXPECT_EQ(panel.stateText(), QStringLiteral("8"));
    EXPECT_EQ(panel.captionText(), QStringLiteral("devices online"));
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("Dante, 8 devices online"));

    // Every size doubles at scale 2.
    const int height = panel.heightForWidth(400);
    panel.setScale(2);
    EXPECT_NEAR(panel.heightForWidth(800), height * 2, 6);

    // A panel given less height than its grid needs lists what fits and counts the rest.
    show(ten);
    panel.setScale(0.83);
    struct Fit {
        int shorter;
        std::size_t listed;
        const char* more;
    };
    // At width 180 and scale 0.83, two columns would need about 261 pixels, so the grid is one
    // column of 8 rows. One pixel short drops the last row, leaving 7 listed and "+3 more". At
    // 1000 short the height clamps to 1, so nothing is listed and all 10 are counted.
    for (const Fit& fit : {Fit{0, 8, "+2 more"}, Fit{1, 7, "+3 more"}, Fit{1000, 0, "+10 more"}}) {
        panel.resize(180, std::max(1, panel.heightForWidth(180) - fit.shorter));
        EXPECT_EQ(panel.listedNames().size(), fit.listed) << fit.shorter;
        EXPECT_EQ(panel.shownMoreText(), QString::fromUtf8(fit.more)) << fit.shorter;
        // With nothing listed there is no drawn height worth checking.
        if (fit.listed > 0) {
            EXPECT_LE(panel.drawnHeight(), panel.height()) << fit.shorter;
        }
    }

    // Restored to full height before clicking.
    panel.resize(400, panel.heightForWidth(400));
    click(panel);
    EXPECT_EQ(opened, 1);

    monitor.start();
    dnsSd.browser()->fail("Daemon connection failed");
    // While interrupted, the caption and spoken name change, but the state keeps the roster as
    // last seen.
    EXPECT_EQ(panel.captionText(), QStringLiteral("Monitoring interrupted"));
    EXPECT_EQ(test::words(panel.stateText()), QStringLiteral("Amp-Rack-L offline")) << "the roster as last seen";
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("Dante, monitoring interrupted, 10 devices as last seen"));
    monitor.start();
    dnsSd.browser()->ready();
    EXPECT_EQ(panel.captionText(), QStringLiteral("9 of 10 online"));
}

// The warning's words start on a whole pixel, so their stems are drawn in the words' own
// colour, which reads on the window, rather than spread over two columns in a fainter one:
// whatever the names, in either appearance.
TEST_F(DanteViewsTest, TheWarningsWordsStandOnWholePixels)
{
    // One set of offline names per case. They vary the shown text between one name and a count.
    const std::vector<std::string> offline[] = {{"Stage-Box-2"}, {"Amp-Rack-L"}, {"Amp-Rack-L", "Stage-Box-2"}};
    for (const auto& [appearance, palette] : test::appearances()) {
        const test::AppearanceScope scope(palette);
        for (const std::vector<std::string>& names : offline) {
            show(devices(3, names));
            DanteStatusView status(monitor);
            // The pill is allowed, sized to fit and shown so that grab renders the warning.
            status.setAllowed(true);
            status.adjustSize();
            status.show();
            // Past its fades.
            for (QVariantAnimation* fade : status.findChildren<QVariantAnimation*>())
                fade->setCurrentTime(fade->duration());
            const QImage image = status.grab().toImage();
            // The render is saved four times enlarged, named by appearance, first offline name and
            // offline count.
            test::keepRender(image.scaled(image.size() * 4),
                QStringLiteral("dante-pill-%1-%2-%3.png")
                    .arg(appearance, QString::fromStdString(names.front()))
                    .arg(names.size()));
            const std::string shown = status.pill().text.toStdString() + " in " + appearance.toStdString();

            // The words begin past the warning sign, which is as wide as a line is tall; the
            // colour of most contrast that covers more than one of their pixels.
            const QColor ground = status.palette().color(QPalette::Window);
            // The scan starts one rounded-up line height in, which is where the warning sign ends.
            const int words = static_cast<int>(std::ceil(QFontMetricsF(status.font()).height()));
            std::map<QRgb, int> covered;
            for (int y = 0; y < image.height(); ++y)
                for (int x = words; x < image.width(); ++x)
                    ++covered[image.pixel(x, y)];
            double strongest = 1;
            for (const auto& [pixel, count] : covered)
                if (count > 1)
                    strongest = std::max(strongest, DisplayColors::contrast(QColor::fromRgb(pixel), ground));
            const QColor pen = DisplayColors::textColor(ColorRole::orange, status.palette());
            EXPECT_GE(strongest, DisplayColors::textContrast) << shown;
            // The strongest colour must reach the text-contrast threshold and match the orange
            // text pen within 0.01. That holds only if the stems are drawn in the pen colour
            // itself.
            EXPECT_NEAR(strongest, DisplayColors::contrast(pen, ground), 0.01) << shown;
        }
    }
}

// A dropout eases in over 0.5 s (0.2 s with less motion) rather than snapping in: the panel
// starts as it was, ends as it is, and shows neither alone in between.
TEST_F(DanteViewsTest, APanelChangeCrossFades)
{
    show(devices(6));
    DanteWidget panel(monitor, 8);
    panel.resize(400, 300);
    panel.show();
    const auto image = [&panel] { return panel.grab().toImage(); };
    const QImage before = image();
    // The panel's one change animation is driven by hand, through setCurrentTime, so that each
    // frame can be grabbed.
    QVariantAnimation& hand = panel.changeAnimation();

    // A dropout starts the fade at 500 ms. At 0 the panel still looks as before, at 250 it differs
    // from both ends, and at 500 it shows the new state.
    show(devices(5, {"Device-6"}));
    ASSERT_EQ(hand.state(), QAbstractAnimation::Running);
    EXPECT_EQ(hand.duration(), 500);
    hand.setCurrentTime(0);
    EXPECT_EQ(image(), before);
    hand.setCurrentTime(250);
    const QImage between = image();
    hand.setCurrentTime(500);
    const QImage after = image();
    EXPECT_NE(after, before);
    EXPECT_NE(between, before);
    EXPECT_NE(between, after);

    panel.setReducesMotion(true);
    // With reduced motion, the return to six online fades over 200 ms. At its end the panel
    // matches the first image again.
    show(devices(6));
    EXPECT_EQ(hand.duration(), 200);
    hand.setCurrentTime(200);
    EXPECT_EQ(image(), before);
}

} // namespace
} // namespace viruro
