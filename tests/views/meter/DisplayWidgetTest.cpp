/*
 * Widget tests for the meter's displays: the level readout, statistics footer, dominant-frequency
 * label, feedback banner, level graph, spectrum chart and view, spectrogram and a text line that
 * shrinks to fit. Each test feeds the Displays fixture's MeterModel through ingest calls stamped
 * with ManualClock times. It then reads back widget texts, accessible names and descriptions, or
 * paints the widget with render and inspects the pixels. The pixel helpers all treat pure white as
 * empty. That holds only because render paints onto a white image without the window background.
 * The fixture pins the default locale to US English so number formats are fixed, and restores the
 * C locale afterwards.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "MeterFeed.h"
#include "common/Clock.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "views/meter/CaptionedValue.h"
#include "views/meter/DominantFrequencyLabel.h"
#include "views/meter/FeedbackWarningView.h"
#include "views/meter/LevelGraph.h"
#include "views/meter/LevelReadout.h"
#include "views/common/LinkButton.h"
#include "views/meter/spectrum/SpectrogramView.h"
#include "views/meter/spectrum/SpectrumChart.h"
#include "views/meter/spectrum/SpectrumOptionsMenu.h"
#include "views/meter/spectrum/SpectrumView.h"
#include "views/meter/StatisticsFooter.h"
#include "views/common/StatusLabel.h"
#include "views/common/chart/ChartAxes.h"
#include "views/common/chart/ChartScale.h"
#include "views/common/raster/TextLine.h"
#include "views/common/Typography.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// Shared state for each test: a manual clock starting at time zero, a meter reading that clock,
// and settings built with null arguments; every widget under test is constructed against these.
struct Displays : ::testing::Test {
    ManualClock clock{at(0)};
    MeterModel meter{clock};
    AppSettings settings{nullptr, nullptr};

    // Widgets format numbers with the default locale, so fixing it makes "85.0" rather than "85,0"
    // the expected text on any machine.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Ten intervals a second from `from` up to and including `to`.
    void feed(double from, double to, const MeasurementInterval& each)
    {
        // The 1e-9 slack keeps the last step when repeated tenths drift past `to` in floating
        // point; feed(0, 1.0, ...) ingests 11 intervals at 0.0, 0.1, …, 1.0, and feed(0.1, 2.1,
        // ...) ingests 21.
        for (int k = 0; from + 0.1 * k <= to + 1e-9; ++k)
            meter.ingest(each, at(from + 0.1 * k));
    }
};

// Paints a widget at the given size into a fresh image and returns it.
QImage render(QWidget& widget, QSize size)
{
    // Resizing first lets the widget lay out its children for the size the image is drawn at.
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Leaving out DrawWindowBackground keeps every pixel the widget does not paint pure white,
    // which is what isBlank and the ink helpers look for.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return image;
}

// True only when every pixel equals opaque white; an image with no pixels counts as blank.
bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// The rows between the first and the last that hold anything but white.
std::pair<int, int> inkRows(const QImage& image)
{
    // Both stay -1 when the image holds no ink at all.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (first < 0)
                    first = y;
                last = y;
                // One inked pixel settles the row, so the scan moves on to the next row.
                break;
            }
    return {first, last};
}

// The lengths of the runs of ink in `area` along `along` (rows for Qt::Vertical), runs
// parted by at least one blank row or column.
std::vector<int> inkRuns(const QImage& image, const QRect& area, Qt::Orientation along)
{
    // For Qt::Vertical, i walks the rows of the area and j the columns across each row; for
    // Qt::Horizontal the roles swap.
    const bool vertical = along == Qt::Vertical;
    const int count = vertical ? area.height() : area.width();
    const int across = vertical ? area.width() : area.height();
    std::vector<int> runs;
    bool inRun = false;
    for (int i = 0; i < count; ++i) {
        bool ink = false;
        for (int j = 0; j < across && !ink; ++j) {
            const QPoint at = vertical ? QPoint(area.left() + j, area.top() + i) : QPoint(area.left() + i, area.top() + j);
            ink = image.pixel(at) != qRgb(255, 255, 255);
        }
        // A run opens on the first inked line after a blank one; along rows inked as blank, ink,
        // ink, blank, ink the result is {2, 1}.
        if (ink && !inRun)
            runs.push_back(0);
        if (ink)
            ++runs.back();
        inRun = ink;
    }
    return runs;
}

// The spans of columns that hold anything but white, first and last column of each.
std::vector<std::pair<int, int>> inkSpans(const QImage& image)
{
    std::vector<std::pair<int, int>> spans;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = image.pixel(x, y) != qRgb(255, 255, 255);
        if (!ink)
            continue;
        // Extends the last span when this column touches it; inked columns 3, 4, 5 and 9 give {(3,
        // 5), (9, 9)}.
        if (!spans.empty() && spans.back().second == x - 1)
            spans.back().second = x;
        else
            spans.emplace_back(x, x);
    }
    return spans;
}

// Looks up a descendant of type T by object name; the name goes into the failure message when the
// lookup finds nothing.
template <typename T>
T& namedChild(QWidget& parent, const char* name)
{
    auto* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

} // namespace

TEST_F(Displays, ReadoutShowsTheLevelWithOneDecimalAndDashesWithoutSignal)
{
    LevelReadout readout(meter, settings);
    auto& number = namedChild<TextLine>(readout, "levelNumber");
    auto& status = namedChild<StatusLabel>(readout, "meterStatus");
    auto& peak = namedChild<CaptionedValue>(readout, "peak");
    auto& link = namedChild<LinkButton>(readout, "calibrationLink");

    // Before the first interval: dashes, no status, the link while uncalibrated.
    EXPECT_EQ(number.text(), "\u2013\u2013.\u2013");
    EXPECT_EQ(number.accessibleDescription(), "No signal");
    EXPECT_TRUE(status.isHidden());
    EXPECT_EQ(peak.value(), "\u2014");
    EXPECT_EQ(peak.accessibleDescription(), "None");
    EXPECT_FALSE(link.isHidden());

    meter.ingest(interval(84.96), at(0));
    EXPECT_EQ(number.text(), "85.0");
    EXPECT_EQ(number.accessibleDescription(), "85.0 decibels, Normal"); // range from the unrounded level
    EXPECT_EQ(status.text(), "Normal");
    EXPECT_EQ(status.color(), ColorRole::green);
    EXPECT_EQ(peak.value(), "88.0 dB");
    EXPECT_EQ(peak.valueColor(), ColorRole::orange); // 88 dB is elevated

    // Changing the readout's own locale reformats the shown number at once, before any new
    // interval arrives.
    readout.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(number.text(), "85,0");

    // Two seconds of digital silence: no signal wins over clipping; the peak stays.
    feed(0.1, 2.1, interval(84.96, -120, true));
    // The feed covers 0.1 to 2.1 s, 21 intervals; afterwards the meter reports no signal, and the
    // peak keeps its earlier value, now in the German format set above.
    EXPECT_FALSE(meter.hasSignal());
    EXPECT_EQ(number.text(), "\u2013\u2013.\u2013");
    EXPECT_EQ(status.text(), "No Signal");
    EXPECT_EQ(status.color(), ColorRole::secondary);
    EXPECT_EQ(peak.value(), "88,0 dB");

    // Only checks that painting at 480×300 yields an image; its pixels are not inspected.
    EXPECT_FALSE(render(readout, {480, 300}).isNull());
}

TEST_F(Displays, ReadoutStatusFollowsClippingAndUnhingedModeButSpeaksPlainly)
{
    LevelReadout readout(meter, settings);
    auto& status = namedChild<StatusLabel>(readout, "meterStatus");
    auto& link = namedChild<LinkButton>(readout, "calibrationLink");
    meter.ingest(interval(95, -1, true), at(0));
    EXPECT_EQ(status.text(), "Input Overload");
    EXPECT_EQ(status.color(), ColorRole::red);

    // Unhinged mode swaps the visible texts while the accessible names keep the plain wording, so
    // a screen reader hears only the plain captions.
    settings.setUnhingedMode(true);
    EXPECT_EQ(status.text(), "Clipping like a bastard");
    EXPECT_EQ(status.accessibleName(), "Input Overload");
    EXPECT_EQ(namedChild<CaptionedValue>(readout, "peak").caption(), "LOUDEST SHIT");
    EXPECT_EQ(link.text(), "Uncalibrated (it's lying to you)");
    EXPECT_EQ(link.accessibleName(), "Uncalibrated");

    // The link's click must reach the readout's calibrationLinkActivated signal exactly once.
    int clicked = 0;
    QObject::connect(&readout, &LevelReadout::calibrationLinkActivated, [&] { ++clicked; });
    link.click();
    EXPECT_EQ(clicked, 1);
    // Marking the readout calibrated hides the link.
    readout.setCalibrated(true);
    EXPECT_TRUE(link.isHidden());
}

TEST_F(Displays, SizesFollowTheNumberSizeAndTheScaleWithTheirMinimums)
{
    LevelReadout readout(meter, settings);
    auto pixels = [&](const char* name) { return namedChild<QWidget>(readout, name).font().pixelSize(); };
    // 132 * 2.0 gives 264 px for the number; the smaller texts follow it at 53, 45 and 37 px.
    readout.setNumberSize(132 * 2.0);
    EXPECT_EQ(pixels("levelNumber"), 264);
    EXPECT_EQ(pixels("unit"), 53);
    EXPECT_EQ(pixels("peak"), 45);
    EXPECT_EQ(pixels("meterSetting"), 37);
    readout.setNumberSize(40); // the smaller texts keep their minimum sizes
    EXPECT_EQ(pixels("levelNumber"), 40);
    EXPECT_EQ(pixels("unit"), 13);
    EXPECT_EQ(pixels("peak"), 12);
    EXPECT_EQ(pixels("meterSetting"), 11);

    // The tone gives the banner a warning to show; a banner without one has a zero size hint, as
    // the feedback test below checks.
    feed(0, 1.0, withSpectrum(flatSpectrum(50, 1000, feedbackTone())));
    FeedbackWarningView banner(meter, settings);
    const QSize normal = banner.sizeHint();
    banner.setScale(2);
    // At scale 2 the height may miss exact doubling by 2 px and the width by 5 %, leaving room for
    // rounding.
    EXPECT_NEAR(banner.sizeHint().height(), 2 * normal.height(), 2);
    EXPECT_NEAR(banner.sizeHint().width(), 2 * normal.width(), 0.05 * normal.width());
}

TEST_F(Displays, ReplayContextShowsTheReplayedMeterAndItsRecordedSetting)
{
    LevelReadout readout(meter, settings);
    StatisticsFooter footer(meter);
    DominantFrequencyLabel dominant(meter);
    // The replayed meter shares the fixture's clock but holds its own data; all three widgets are
    // pointed at it with the recorded setting "C / Slow".
    auto replayed = std::make_shared<MeterModel>(clock);
    readout.setReplay(ReplayContext{replayed, "C / Slow"});
    footer.setReplay(ReplayContext{replayed, "C / Slow"});
    dominant.setReplay(ReplayContext{replayed, "C / Slow"});

    // The recorded setting is shown upper-cased with a middle dot in place of the slash.
    EXPECT_EQ(namedChild<TextLine>(readout, "meterSetting").text(), "C \u00B7 SLOW");
    EXPECT_TRUE(namedChild<LinkButton>(readout, "calibrationLink").isHidden()); // even uncalibrated

    // The live meter gets a 70 dB spectrum and the replay a 60 dB one at 2.5 kHz, so each value
    // read below tells which meter a widget follows.
    meter.ingest(withSpectrum(flatSpectrum(70, 440)), at(0));
    replayed->ingest(withSpectrum(flatSpectrum(60, 2500), 60), at(0));
    // Level, statistics and dominant frequency all come from the replay, not from the live meter's
    // 70 dB.
    EXPECT_EQ(namedChild<TextLine>(readout, "levelNumber").text(), "60.0");
    EXPECT_EQ(namedChild<CaptionedValue>(footer, "Peak").value(), "63.0 dB");
    EXPECT_EQ(namedChild<CaptionedValue>(footer, "Leq").value(), "60.0 dB");
    EXPECT_EQ(namedChild<CaptionedValue>(footer, "Max").value(), "61.0 dB");
    EXPECT_EQ(dominant.valueText(), "2.50 kHz");
    EXPECT_EQ(dominant.accessibleDescription(), "2.50 kHz");

    // Clearing the replay on the readout returns it to the live meter and to the live setting,
    // shown as A · FAST.
    readout.setReplay(std::nullopt);
    EXPECT_EQ(namedChild<TextLine>(readout, "levelNumber").text(), "70.0");
    EXPECT_EQ(namedChild<TextLine>(readout, "meterSetting").text(), "A \u00B7 FAST");
}

TEST_F(Displays, FooterAndDominantFrequencyShowDashesWhenEmpty)
{
    StatisticsFooter footer(meter);
    DominantFrequencyLabel dominant(meter);
    // With no interval ingested, each statistic shows an em dash and reports "None" as its
    // description rather than a number.
    for (const char* name : {"Peak", "Max", "Leq"}) {
        EXPECT_EQ(namedChild<CaptionedValue>(footer, name).value(), "\u2014") << name;
        EXPECT_EQ(namedChild<CaptionedValue>(footer, name).accessibleDescription(), "None") << name;
    }
    EXPECT_EQ(dominant.valueText(), "\u2014");
    EXPECT_EQ(dominant.accessibleName(), "Dominant frequency");
    EXPECT_EQ(dominant.accessibleDescription(), "None");
}

TEST_F(Displays, FeedbackBannerAnnouncesEachNewFrequencyInPlainWords)
{
    // A warning already present when the banner appears is not announced.
    feed(0, 1.0, withSpectrum(flatSpectrum(50, 1000, feedbackTone())));
    // ASSERT ends the test if the tone raised no warning, since everything after depends on one.
    ASSERT_TRUE(meter.feedbackWarning());
    FeedbackWarningView banner(meter, settings);
    std::vector<QString> announced;
    // Collects each announcement so the test can count them.
    QObject::connect(&banner, &FeedbackWarningView::announced, [&](const QString& text) { announced.push_back(text); });
    EXPECT_EQ(banner.shownTitle(), "Possible feedback \u00B7 1.00 kHz");
    EXPECT_GT(banner.sizeHint().width(), 0);

    settings.setUnhingedMode(true);
    EXPECT_EQ(banner.shownTitle(), "FEEDBACK, PULL THE FUCKING FADER \u00B7 1.00 kHz");
    EXPECT_EQ(banner.accessibleName(), "Possible feedback \u00B7 1.00 kHz");
    EXPECT_FALSE(isBlank(render(banner, {480, 60})));

    // Cleared: the pill goes and nothing is said.
    meter.setDetectsFeedback(false);
    EXPECT_EQ(banner.shownTitle(), "");
    // A cleared banner asks for no space at all and paints nothing.
    EXPECT_EQ(banner.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(isBlank(render(banner, {480, 60})));
    EXPECT_TRUE(announced.empty());

    // Raised again: announced, in plain words although unhinged mode is on.
    meter.setDetectsFeedback(true);
    // 1.1 to 2.4 s adds 14 more intervals of the tone, raising the warning anew while the banner
    // is watching.
    feed(1.1, 2.4, withSpectrum(flatSpectrum(50, 1000, feedbackTone())));
    ASSERT_TRUE(meter.feedbackWarning());
    ASSERT_EQ(announced.size(), 1u);
    // The announcement uses "at" where the title uses a middle dot.
    EXPECT_EQ(announced[0], "Possible feedback at 1.00 kHz");

    // Another meter shown: its present warning is not announced; the live one is ignored.
    auto replayed = std::make_shared<MeterModel>(clock);
    // Eleven intervals of a 2 kHz tone, 0.0 to 1.0 s, raise a warning on the replayed meter before
    // the banner is pointed at it.
    for (int k = 0; k <= 10; ++k)
        replayed->ingest(withSpectrum(flatSpectrum(50, 2000, feedbackTone(2000))), at(0.1 * k));
    banner.setReplay(ReplayContext{replayed, "A / Fast"});
    EXPECT_EQ(banner.accessibleName(), "Possible feedback \u00B7 2.00 kHz");
    // Clearing detection on the live meter changes nothing while the replay is shown.
    meter.setDetectsFeedback(false);
    EXPECT_EQ(banner.accessibleName(), "Possible feedback \u00B7 2.00 kHz");
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(Displays, LevelGraphDrawsARulePerCueInTheWindow)
{
    // A 30-second window over data running to 40 s covers 10 to 40 s: the cue at 9.5 s falls
    // outside it, those at 15, 25 and 35 s inside.
    meter.setGraphDuration(30);
    feed(0, 40, interval(70));
    meter.addMarker("1", at(9.5)); // after the trim cutoff, before the window: kept, not drawn
    meter.addMarker("2", at(15));
    meter.addMarker("3", at(25));
    meter.addMarker("4", at(35));
    LevelGraph graph(meter, clock);
    EXPECT_EQ(graph.accessibleName(), "Sound level over the last 30 seconds");
    ASSERT_EQ(meter.markers().size(), 4u);
    ASSERT_EQ(graph.visibleMarkers().size(), 3u);
    EXPECT_EQ(graph.domain(), (ClosedRange<double>{55, 85}));

    // With the curve far below, a band of rows near the top of the plot crosses only the rules.
    meter.resetAll();
    meter.addMarker("2", at(15));
    meter.addMarker("3", at(25));
    meter.addMarker("4", at(35));
    clock.set(at(40));
    LevelGraph empty(meter, clock);
    const QImage image = render(empty, {400, 150});
    const QRectF plot = empty.plotArea();
    std::vector<bool> inked(static_cast<std::size_t>(plot.width()), false);
    // The five-row band starts a sixth of the way down the plot.
    const int top = static_cast<int>(plot.top() + plot.height() / 6);
    for (int y = top; y < top + 5; ++y)
        for (int x = 0; x < static_cast<int>(plot.width()); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                inked[static_cast<std::size_t>(x)] = true;
    // Counts the left edges of runs of inked columns, one per rule, so three cues give 3.
    int rules = 0;
    for (std::size_t x = 0; x < inked.size(); ++x)
        rules += inked[x] && (x == 0 || !inked[x - 1]);
    EXPECT_EQ(rules, 3);
}

// A squeezed graph leaves out the level labels and the cue labels that would run into
// the ones before them; every rule stays.
TEST_F(Displays, ASqueezedLevelGraphNeverRunsItsLabelsTogether)
{
    meter.setGraphDuration(30);
    feed(0, 20, interval(60));
    // 60 dB for the first 20 s, then 82 dB up to 40 s, gives the 50–90 domain asserted below.
    feed(20.1, 40, interval(82)); // 50…90: five level labels
    LevelGraph graph(meter, clock);
    graph.resize(240, 54);
    const QRectF plot = graph.plotArea();
    const QFontMetricsF metrics(Typography::font(TextStyle::caption2));
    // Cues closer together than their labels are wide.
    const double secondsPerPixel = 30 / plot.width();
    // Converts 0.6 of a digit's width in pixels into seconds, so neighbouring cues sit closer on
    // screen than a one-digit label is wide.
    const double apart = metrics.horizontalAdvance("5") * 0.6 * secondsPerPixel;
    for (const auto& [label, k] : {std::pair{"1", 0}, {"5", 1}, {"12", 2}})
        meter.addMarker(label, at(25 + k * apart));
    ASSERT_EQ(graph.visibleMarkers().size(), 3u);
    ASSERT_EQ(graph.domain(), (ClosedRange<double>{50, 90}));

    const QImage image = render(graph, graph.size());
    // The level labels start right of the plot, past ChartAxes::labelGap; rounding up keeps the
    // plot's own pixels out of the strip.
    const int labelsLeft = static_cast<int>(std::ceil(plot.right() + ChartAxes::labelGap));
    const std::vector<int> levels =
        inkRuns(image, QRect(labelsLeft, 0, image.width() - labelsLeft, image.height()), Qt::Vertical);
    // At least two level labels must remain, and each vertical run may be no taller than one line
    // of the caption font, or two labels touched.
    EXPECT_GE(levels.size(), 2u);
    for (int run : levels)
        EXPECT_LE(run, metrics.height()) << "two level labels ran together";
    const std::vector<int> cues =
        inkRuns(image, QRect(0, 0, labelsLeft, static_cast<int>(plot.top()) - 2), Qt::Horizontal);
    // The cue labels sit in the strip ending two rows above the plot; a run wider than "12" plus 2
    // px means two labels merged.
    EXPECT_GE(cues.size(), 1u);
    for (int run : cues)
        EXPECT_LE(run, metrics.horizontalAdvance("12") + 2) << "two cue labels ran together";
}

// Two cue labels closer than a space's width would read as one label ("1" and "5" as "15"):
// the later one is left out. A space apart, both stand.
TEST_F(Displays, CueLabelsKeepASpaceBetweenThem)
{
    const QSize size(240, 54);
    const QFontMetricsF metrics(Typography::font(TextStyle::caption2));
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    // The narrow case is still more than two pixels apart.
    for (const auto& [gap, labels] : {std::pair{space - 0.8, 1u}, {space + 0.5, 2u}}) {
        // Each gap gets a fresh model and graph with 401 intervals at 70 dB from 0 to 40 s, so the
        // cases share no cues.
        MeterModel shown(clock);
        shown.setGraphDuration(30);
        for (int k = 0; k <= 400; ++k)
            shown.ingest(interval(70), at(0.1 * k));
        LevelGraph graph(shown, clock);
        graph.resize(size);
        const QRectF plot = graph.plotArea();
        shown.addMarker("1", at(20));
        // At 30 / plot.width() seconds per pixel, the second cue lands the width of "1" plus the
        // gap to the right of the first.
        shown.addMarker("5", at(20 + (metrics.horizontalAdvance("1") + gap) * 30 / plot.width()));
        const QImage image = render(graph, size);
        const int labelsLeft = static_cast<int>(std::ceil(plot.right() + ChartAxes::labelGap));
        const QRect strip(0, 0, labelsLeft, static_cast<int>(plot.top()) - 2);
        // With the gap just under a space the strip holds one run of ink; with it just over, two.
        EXPECT_EQ(inkRuns(image, strip, Qt::Horizontal).size(), labels) << "cue labels " << gap << " px apart";
    }
}

// The status dot stands a space before its word, as a typed bullet would, at every size the
// readout's description takes.
TEST_F(Displays, AStatusDotKeepsASpaceBeforeItsWord)
{
    for (const double size : {11.0, 15.0, 40.0}) {
        const QFont font = Typography::font(size);
        StatusLabel label(QStringLiteral("Elevated"), ColorRole::orange);
        label.setFont(font);
        const QImage drawn = render(label, label.sizeHint());
        const std::vector<std::pair<int, int>> dot = inkSpans(drawn);

        // The comparison image is widened by the font size in pixels so the typed bullet text has
        // room.
        QImage typed(drawn.size() + QSize(static_cast<int>(size), 0), QImage::Format_ARGB32_Premultiplied);
        typed.fill(Qt::white);
        QPainter painter(&typed);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(typed.rect()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u2022 Elevated"));
        painter.end();
        const std::vector<std::pair<int, int>> bullet = inkSpans(typed);
        ASSERT_GE(dot.size(), 2u);
        ASSERT_GE(bullet.size(), 2u);
        // Span 0 is the dot and span 1 the first letter; the blank columns between them must be at
        // least as many as between a typed bullet and its word.
        EXPECT_GE(dot[1].first - dot[0].second, bullet[1].first - bullet[0].second) << size << " px";
    }
}

TEST_F(Displays, SpectrumViewFollowsTheStyleAndResolutionSettings)
{
    SpectrumView view(meter, settings);
    SpectrumOptionsMenu menu(settings);
    // shown() returns whichever child view is in use; the chart comes first.
    EXPECT_EQ(view.shown(), &view.chart());
    EXPECT_EQ(view.chart().accessibleDescription(), "No signal");
    EXPECT_EQ(menu.text(), "1/3 Oct");

    // Triggering a menu action writes the setting, and the view's chart and the menu's title both
    // follow it.
    menu.resolutionAction(SpectrumResolution::sixth)->trigger();
    EXPECT_EQ(settings.spectrumResolution(), SpectrumResolution::sixth);
    EXPECT_EQ(view.chart().resolution(), SpectrumResolution::sixth);
    EXPECT_EQ(menu.text(), "1/6 Oct");
    EXPECT_EQ(view.chart().accessibleName(), "1/6 Octave spectrum");

    menu.styleAction(SpectrumStyle::spectrogram)->trigger();
    EXPECT_EQ(settings.spectrumStyle(), SpectrumStyle::spectrogram);
    EXPECT_EQ(view.shown(), &view.spectrogram());
    EXPECT_EQ(menu.text(), "Spectrogram");
    // While the spectrogram is shown the menu disables the resolution actions.
    EXPECT_FALSE(menu.resolutionAction(SpectrumResolution::third)->isEnabled());

    menu.styleAction(SpectrumStyle::line)->trigger();
    EXPECT_EQ(view.shown(), &view.chart());
    EXPECT_EQ(view.chart().style(), SpectrumChart::Style::line);
    // Returning from the spectrogram keeps the resolution chosen earlier.
    EXPECT_EQ(view.chart().resolution(), SpectrumResolution::sixth);
    EXPECT_TRUE(menu.resolutionAction(SpectrumResolution::third)->isEnabled());
}

TEST_F(Displays, SpectrumChartDrawsEachStyleAndTracksThePointer)
{
    feed(0, 1.0, withSpectrum(flatSpectrum(72, 1000, feedbackTone())));
    ASSERT_TRUE(meter.feedbackWarning());
    // Every resolution in both chart styles must paint something and describe its loudest band.
    for (auto resolution : allSpectrumResolutions)
        for (auto style : {SpectrumChart::Style::bars, SpectrumChart::Style::line}) {
            SpectrumChart chart(meter, resolution, style);
            EXPECT_FALSE(isBlank(render(chart, {300, 150})));
            EXPECT_TRUE(chart.accessibleDescription().startsWith("Loudest band ")) << chart.accessibleDescription().toStdString();
        }

    SpectrumChart chart(meter, SpectrumResolution::third, SpectrumChart::Style::bars);
    chart.resize(300, 150);
    const QRectF plot = chart.plotArea();
    // The axis is logarithmic over 20 Hz–20 kHz, so its middle is the geometric mean √(20 × 20000)
    // ≈ 632.5 Hz, checked to within 1 Hz.
    chart.hoverAt(plot.left() + plot.width() / 2); // the middle of 20 Hz…20 kHz: about 632 Hz
    ASSERT_TRUE(chart.hoverFrequency());
    EXPECT_NEAR(*chart.hoverFrequency(), 632.5, 1);
    EXPECT_FALSE(isBlank(render(chart, {300, 150})));
    // A pointer 20 px right of the plot yields no frequency.
    chart.hoverAt(plot.right() + 20);
    EXPECT_FALSE(chart.hoverFrequency());
}

// A large number the layout gives less height than its line shrinks, as far as its
// minimum scale allows, so that its digits stay whole; with room to spare it keeps its size.
TEST_F(Displays, ASqueezedLineShrinksToKeepItsGlyphsWhole)
{
    TextLine line;
    line.setFont(Typography::font(160, QFont::Light));
    line.setMinimumScaleFactor(0.5);
    line.setText(QStringLiteral("88.8"));
    const QSize hint = line.sizeHint();
    // A minimum scale factor of 0.5 lets the line be squeezed to half its natural height, rounded
    // up; a 201 px hint gives 101.
    EXPECT_EQ(line.minimumSizeHint().height(), static_cast<int>(std::ceil(hint.height() * 0.5)));
    // The digits' ink height at full size is the reference; top > 0 confirms blank rows above the
    // glyphs.
    const auto [top, bottom] = inkRows(render(line, hint));
    const int digits = bottom - top + 1;
    ASSERT_GT(top, 0);

    struct Squeeze {
        double share; // of the line's height
        bool shrinks;
    };
    // At 90 % of the height the digits still fit whole at full size; at 60 % and 50 % they fit
    // only by shrinking, to under 95 % of their full height.
    for (const Squeeze squeeze : {Squeeze{0.9, false}, Squeeze{0.6, true}, Squeeze{0.5, true}}) {
        const int height = static_cast<int>(hint.height() * squeeze.share);
        const auto [first, last] = inkRows(render(line, {hint.width(), height}));
        // first > 0 and last < height − 1 mean no ink touches the image's top or bottom row, so no
        // glyph was cut.
        EXPECT_GT(first, 0) << squeeze.share << ": the tops of the digits are whole";
        EXPECT_LT(last, height - 1) << squeeze.share << ": the feet of the digits are whole";
        if (squeeze.shrinks) {
            EXPECT_LT(last - first + 1, digits * 0.95) << squeeze.share;
        } else {
            EXPECT_EQ(last - first + 1, digits) << squeeze.share;
        }
    }
    // Below the minimum scale it is cut rather than shrunk further.
    const int tiny = hint.height() / 4;
    // A quarter of the height lies below the 0.5 floor, so the digits stay at that scale and ink
    // reaches both edges.
    const auto [first, last] = inkRows(render(line, {hint.width(), tiny}));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, tiny - 1);
}

// The octave labels under a narrow spectrum leave out those that would run together.
TEST_F(Displays, FrequencyLabelsNeverRunTogether)
{
    std::vector<AxisMark> octaves;
    // Labels below 1 kHz are rounded integers, 31.5 becoming 32; the rest are kilohertz with a k,
    // 16000 becoming 16k.
    for (double centre : {31.5, 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0})
        octaves.push_back({centre, centre < 1000 ? QString::number(std::lround(centre)) : QString("%1k").arg(centre / 1000)});
    const QFont font = Typography::font(TextStyle::caption2);
    const QFontMetricsF metrics(font);
    // The widest label bounds a single run; anything wider than it plus 2 px is two labels joined.
    double widest = 0;
    for (const auto& mark : octaves)
        widest = std::max(widest, metrics.horizontalAdvance(mark.label));

    struct Case {
        int width;
        bool all;
    };
    // At 600 px every octave label fits; at 200 and 90 px some are dropped, but at least two
    // remain.
    for (const Case chart : {Case{600, true}, Case{200, false}, Case{90, false}}) {
        QImage image(chart.width, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QRectF plot(0, 0, chart.width, 4);
        ChartAxes::drawFrequencyLabels(painter, plot, LogScale({20, 20000}, 0, chart.width), octaves, font, Qt::black);
        painter.end();
        // Runs of columns with ink, apart by at least two blank columns: one per label.
        std::vector<int> runs;
        // Starting blank at 2 lets the first inked column open a run; a single blank column, such
        // as between two digits, does not split a label.
        int blank = 2;
        for (int x = 0; x < image.width(); ++x) {
            bool ink = false;
            for (int y = 0; y < image.height() && !ink; ++y)
                ink = image.pixel(x, y) != qRgb(255, 255, 255);
            if (ink && blank >= 2)
                runs.push_back(0);
            if (ink)
                ++runs.back();
            blank = ink ? 0 : blank + 1;
        }
        if (chart.all) {
            EXPECT_EQ(runs.size(), octaves.size()) << chart.width;
        } else {
            EXPECT_LT(runs.size(), octaves.size()) << chart.width;
            EXPECT_GE(runs.size(), 2u) << chart.width;
        }
        for (int run : runs)
            EXPECT_LE(run, widest + 2) << chart.width << ": two labels ran together";
    }
}

// The plot leaves room for the level labels as the current font measures them.
TEST_F(Displays, SpectrumPlotAreaFollowsTheApplicationFont)
{
    feed(0, 1.0, withSpectrum(flatSpectrum(72)));
    SpectrumChart chart(meter, SpectrumResolution::third, SpectrumChart::Style::bars);
    chart.resize(300, 150);
    const QRectF before = chart.plotArea();

    const QFont original = QApplication::font();
    QFont wide = original;
    wide.setFamily(QStringLiteral("DejaVu Serif"));
    // A serif family with 3 px of extra letter spacing widens the level labels, so the plot must
    // narrow to leave room.
    wide.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QApplication::setFont(wide);
    // What a running application sends its windows (a test's never runs).
    QEvent changed(QEvent::ApplicationFontChange);
    QApplication::sendEvent(&chart, &changed);
    // A chart built after the font change gives the layout the running chart should reach after
    // the event.
    SpectrumChart fresh(meter, SpectrumResolution::third, SpectrumChart::Style::bars);
    fresh.resize(300, 150);
    const QRectF after = chart.plotArea();
    const QRectF expected = fresh.plotArea();
    // The original font is restored before the checks, so later tests see it whatever the outcome.
    QApplication::setFont(original);

    // EXPECT_EQ compares the whole rectangle, so the event must update both the plot's position
    // and its size.
    EXPECT_LT(expected.width(), before.width());
    EXPECT_EQ(after, expected);
}

TEST_F(Displays, SpectrogramShowsAColumnPerSpectrumNewestAtTheRight)
{
    SpectrogramView view(meter);
    EXPECT_EQ(view.accessibleName(), "Spectrogram of the last 60 seconds");
    EXPECT_FALSE(isBlank(render(view, {200, 100}))); // grid and "Waiting for audio…"

    // 100 of 610 columns filled; at 610 points wide each column is one pixel.
    feed(0, 9.9, withSpectrum(flatSpectrum(80)));
    // feed(0, 9.9) ingests 100 intervals; the image keeps one row per time column, 610 for 60 s,
    // 1210 for 120 s and 110 for 10 s.
    EXPECT_EQ(view.image().height(), 610);
    EXPECT_EQ(view.image().width(), 240);
    const QImage shown = render(view, {610, 240});
    const int y = 120; // between the grid lines
    // Drawn 610 wide, each column is one pixel; the 100 filled columns are the rightmost, x 510 to
    // 609, while x 509 stays white.
    EXPECT_EQ(shown.pixel(509, y), qRgb(255, 255, 255));
    EXPECT_NE(shown.pixel(510, y), qRgb(255, 255, 255));
    EXPECT_NE(shown.pixel(609, y), qRgb(255, 255, 255));

    meter.setGraphDuration(120);
    EXPECT_EQ(view.accessibleName(), "Spectrogram of the last 120 seconds");
    // Changing the graph duration resizes the image at once: 120 s gives 1210 rows.
    EXPECT_EQ(view.image().height(), 1210);

    // Once the ring has wrapped, time still runs left to right: louder and louder spectra
    // are darker and darker blue towards the right edge.
    meter.setGraphDuration(10); // 110 columns
    // 150 spectra overfill the 110 columns, so the ring wraps; the level rises by 0.5 dB per
    // interval, starting at 20.
    for (int k = 0; k < 150; ++k)
        meter.ingest(withSpectrum(flatSpectrum(20 + k * 0.5)), at(10 + k * 0.1));
    const QImage wrapped = render(view, {110, 240});
    // 256 lies above any lightness QColor reports, so the first sample always passes; each third
    // column must then be no lighter than the one before.
    int previous = 256;
    for (int x = 0; x < 110; x += 3) {
        const int lightness = QColor(wrapped.pixel(x, y)).lightness();
        EXPECT_LE(lightness, previous) << x;
        previous = lightness;
    }
    // The newest column, at the right, must be strictly darker than the oldest at the left.
    EXPECT_LT(QColor(wrapped.pixel(109, y)).lightness(), QColor(wrapped.pixel(0, y)).lightness());
}
