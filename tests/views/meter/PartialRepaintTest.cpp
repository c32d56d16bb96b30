#include <memory>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "ImageCompare.h"
#include "MeterFeed.h"
#include "common/Clock.h"
#include "meter/MeterModel.h"
#include "views/common/raster/TextLine.h"
#include "views/common/Typography.h"
#include "views/meter/spectrum/SpectrumChart.h"

// Displays that repaint part of themselves: what the screen shows afterwards is what a
// display drawn afresh shows.

using namespace viruro;
using namespace viruro::test;

namespace {

// What the window of a shown widget holds on screen, once it has painted.
QImage onScreen(QWidget& widget)
{
    EXPECT_TRUE(waitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); },
        test::patience));
    QApplication::processEvents();
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The regions a widget was asked to paint.
struct PaintRecorder : QObject {
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

} // namespace

// A large number shown on screen: a new value repaints only the digits that changed, and
// the screen then shows exactly what a fresh number with the new value shows.
TEST(TextLineTest, ANewValueRepaintsOnlyItsChangedDigitsAndShowsLikeAFreshLine)
{
    auto number = [](const QString& text) {
        auto* line = new TextLine;
        line->setFont(Typography::font(150, QFont::Light));
        line->setMinimumScaleFactor(0.5);
        line->setText(text);
        line->resize(520, 180);
        line->show();
        return line;
    };
    std::unique_ptr<TextLine> shown(number(QStringLiteral("84.6")));
    onScreen(*shown);
    PaintRecorder painted(*shown);

    struct Step {
        const char* text;
        bool lastDigit; // only the last digit changes
    };
    const Step steps[] = {{"84.7", true}, {"84.9", true}, {"85.0", false}, {"102.3", false},
        {"\u2013\u2013.\u2013", false}, {"72.3", false}, {"72.4", true}};
    for (const Step& step : steps) {
        painted.regions.clear();
        shown->setText(QString::fromUtf8(step.text));
        const QImage after = onScreen(*shown);
        std::unique_ptr<TextLine> fresh(number(QString::fromUtf8(step.text)));
        const ImageDifference difference = compareImages(after, onScreen(*fresh), 4);
        EXPECT_EQ(difference.differing, 0) << step.text << " worst " << difference.worst;
        ASSERT_FALSE(painted.regions.empty()) << step.text;
        const QRect area = painted.regions.back().boundingRect();
        if (step.lastDigit) {
            EXPECT_LT(area.width(), shown->width() / 3) << step.text;
        }
    }
}

// A new spectrum in the same level range repaints the plot alone; a new range repaints the
// axes too. Either way the screen shows what a chart drawn afresh shows.
TEST(SpectrumChartRepaintTest, ANewSpectrumRepaintsThePlotAndShowsLikeAFreshChart)
{
    ManualClock clock(at(0));
    MeterModel meter(clock);
    auto chart = [&meter] {
        auto* made = new SpectrumChart(meter, SpectrumResolution::third, SpectrumChart::Style::bars);
        made->resize(700, 160);
        made->show();
        return made;
    };
    meter.ingest(withSpectrum(flatSpectrum(62)), at(0));
    std::unique_ptr<SpectrumChart> shown(chart());
    onScreen(*shown);
    PaintRecorder painted(*shown);

    struct Step {
        double level;
        bool sameRange; // 0…70 dB while the highest peak stays under 67 dB
    };
    const Step steps[] = {{58, true}, {64, true}, {85, false}, {30, false}};
    double time = 0;
    for (const Step& step : steps) {
        painted.regions.clear();
        for (int k = 0; k < 30; ++k) // long enough for the held peaks to fall
            meter.ingest(withSpectrum(flatSpectrum(step.level)), at(time += 0.1));
        const QImage after = onScreen(*shown);
        std::unique_ptr<SpectrumChart> fresh(chart());
        const ImageDifference difference = compareImages(after, onScreen(*fresh), 4);
        EXPECT_EQ(difference.differing, 0) << step.level << " dB, worst " << difference.worst;
        ASSERT_FALSE(painted.regions.empty()) << step.level;
        const QRect area = painted.regions.back().boundingRect();
        if (step.sameRange) {
            EXPECT_LT(area.width(), shown->width() - 10) << step.level; // the level labels are left be
        }
    }
}
