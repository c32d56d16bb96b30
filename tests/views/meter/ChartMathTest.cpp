/*
 * Tests the arithmetic behind the meter charts. It covers the level graph's snapped decibel
 * domain, grid step and time window, and the monotone curve staying within its points. It covers
 * the spectrum chart's level domain, its rows, bar extents, edge hit-testing and spoken summary.
 * It also checks the window scale factor and how ranges clamp NaN. The points helper turns plain
 * level lists into graph points.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "MeterFeed.h"
#include "measurement/spectrum/SpectrumBand.h"
#include "meter/BandDisplay.h"
#include "views/common/chart/ChartScale.h"
#include "views/meter/LevelGraph.h"
#include "views/meter/MonotoneCurve.h"
#include "views/meter/spectrum/SpectrumChart.h"
#include "views/common/WindowScale.h"

using namespace viruro;
using viruro::test::at;

namespace {

// Ids count from zero and times step by 0.25 s, so n levels span (n − 1) / 4 seconds.
std::vector<GraphPoint> points(std::initializer_list<double> levels)
{
    std::vector<GraphPoint> result;
    std::int64_t id = 0;
    for (double level : levels)
        result.push_back({id, at(0.25 * static_cast<double>(id)), level}), ++id;
    return result;
}

} // namespace

TEST(LevelGraph, LevelDomainSnapsToTenDecibelsAndKeepsThirtyTall)
{
    const struct {
        std::vector<GraphPoint> points;
        ClosedRange<double> domain;
        double step;
    } cases[] = {
        {points({}), {40, 100}, 20},
        {points({0, -5, std::nan("")}), {40, 100}, 20},
        {points({62.4, 71.0}), {50, 80}, 10},
        {points({70.0, 72.0}), {55, 85}, 10},
        {points({80.0}), {65, 95}, 10},
        {points({2.0, 5.0}), {0, 15}, 10},
        {points({95.0, 135.0}), {90, 140}, 20},
        {points({53.0, 87.0}), {50, 90}, 10}, // exactly 40 dB keeps the 10 dB grid
        {points({-3.0, 70.0, 72.0}), {55, 85}, 10},
    };
    // Levels at or below zero and NaN are ignored, and none left gives 40…100 with 20 dB marks. A
    // lone 80 gives 65…95, a 30 dB window centred on it. Exactly 40 dB, 50…90, keeps 10 dB marks,
    // while 90…140 switches to 20.
    for (const auto& c : cases) {
        const auto domain = LevelGraph::levelDomain(c.points);
        EXPECT_EQ(domain, c.domain) << c.domain.lower << "…" << c.domain.upper;
        EXPECT_EQ(LevelGraph::markStep(domain), c.step);
    }
    // Marks are the step's multiples inside the domain, ends included: 55…85 by 10 gives 60, 70
    // and 80.
    EXPECT_EQ(axisMarks({55, 85}, 10), (std::vector<double>{60, 70, 80}));
    EXPECT_EQ(axisMarks({40, 100}, 20), (std::vector<double>{40, 60, 80, 100}));
}

TEST(LevelGraph, WindowEndsAtTheNewestPointOrNowWithoutPoints)
{
    GraphPoints ring;
    // With no points the window ends now: 60 s back from 100 starts at 40.
    auto empty = LevelGraph::timeWindow(ring, 60, at(100));
    EXPECT_EQ(empty.end, at(100));
    EXPECT_EQ(empty.start, at(40));
    ring.push_back({0, at(10), 70});
    ring.push_back({1, at(12), 71});
    // With points it ends at the newest one, 12, even though now is 100; 30 s earlier is −18.
    auto window = LevelGraph::timeWindow(ring, 30, at(100));
    EXPECT_EQ(window.end, at(12));
    EXPECT_EQ(window.start, at(-18));
}

TEST(MonotoneCurve, NeverOvershootsItsPoints)
{
    const std::vector<QPointF> steps{{0, 0}, {1, 0}, {2, 10}, {3, 10}, {4, 2}, {5, 9}, {9, 9.5}};
    // A Bézier curve stays inside its control points, so their box lying within 0…10 shows no
    // overshoot past the flat runs and turns.
    const QRectF controls = MonotoneCurve::path(steps).controlPointRect();
    EXPECT_GE(controls.top(), 0);
    EXPECT_LE(controls.bottom(), 10);
    // A single point gives just its move-to element.
    EXPECT_EQ(MonotoneCurve::path(std::vector<QPointF>{{1, 2}}).elementCount(), 1);
    const QRectF area = MonotoneCurve::area(steps, 20).controlPointRect();
    // The area closes down to the given baseline, 20.
    EXPECT_EQ(area.bottom(), 20);
}

TEST(SpectrumChart, LevelDomainIsEightyTallFromItsTop)
{
    const struct {
        std::vector<double> peaks;
        ClosedRange<double> domain;
    } cases[] = {
        {{}, {20, 100}},
        {{0, -10}, {20, 100}},
        {{72}, {0, 80}},
        {{57}, {0, 60}},
        {{57.1}, {0, 70}},
        {{95, 10}, {20, 100}},
        {{117}, {40, 120}},
        {{std::nan(""), 72}, {0, 80}},
    };
    // The top is the loudest peak rounded up to ten, and the bottom lies 80 below, never under
    // zero: 72 gives 0…80, 57 gives 0…60, 57.1 gives 0…70 and 117 gives 40…120. No positive peak
    // falls back to 20…100.
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumChart::levelDomain(c.peaks), c.domain) << (c.peaks.empty() ? 0 : c.peaks[0]);
}

TEST(SpectrumChart, RowsFollowTheDisplayInsideTheAudioBand)
{
    // Without a display there are no rows.
    EXPECT_TRUE(SpectrumChart::rows(std::nullopt, SpectrumResolution::third).empty());

    // Thirds: bands 0…30; all lie within 20 Hz…20 kHz.
    BandDisplay display{std::vector<double>(31, 50.0), std::vector<double>(10, 60.0)};
    auto rows = SpectrumChart::rows(display, SpectrumResolution::third);
    ASSERT_EQ(rows.size(), 31u);
    // Held peaks cover only the first ten bands, so from row 10 on a row's peak falls back to its
    // level.
    EXPECT_EQ(rows[9].peak, 60);
    EXPECT_EQ(rows[10].peak, 50); // no held peak: its level
    EXPECT_EQ(rows[30].geometry, SpectrumBand::thirdOctave()[30]);

    display.levels.resize(5);
    // Five levels give five rows, even with more held peaks and band geometry left over.
    EXPECT_EQ(SpectrumChart::rows(display, SpectrumResolution::third).size(), 5u);

    // Fine bands reach below 20 Hz and above 20 kHz: only the overlapping ones are rows.
    BandDisplay fine{std::vector<double>(240, 40.0), std::vector<double>(240, 40.0)};
    // Only bands overlapping 20 Hz…20 kHz become rows, checked here by their edges.
    for (const auto& row : SpectrumChart::rows(fine, SpectrumResolution::twentyFourth)) {
        EXPECT_GT(row.geometry.upper, 20);
        EXPECT_LT(row.geometry.lower, 20000);
    }
}

TEST(SpectrumChart, BarsFillTheMiddleOfTheLogarithmicWidth)
{
    // The band spans one octave, 100…200 Hz, so the bar's width in octaves equals the fill.
    const SpectrumChart::Band band{0, {100, 0, 200}, 0, 0};
    for (double fill : {0.72, 0.8}) {
        const auto [start, end] = band.barExtent(fill);
        EXPECT_NEAR(std::log(end / start) / std::log(2.0), fill, 1e-12);
        // Equal ratios below and above centre the bar: at 0.8, start ≈ 100·2^0.1 ≈ 107.2 and end ≈
        // 186.6.
        EXPECT_NEAR(start / 100, 200 / end, 1e-12); // equal gaps either side
    }
    EXPECT_EQ(SpectrumChart::barFill(SpectrumResolution::twentyFourth), 0.8);
    EXPECT_EQ(SpectrumChart::barFill(SpectrumResolution::third), 0.72);
    EXPECT_EQ(SpectrumChart::barFill(SpectrumResolution::twelfth), 0.72);
}

TEST(SpectrumChart, EdgeFrequencyBelongsToTheUpperBandAndSummaryNamesTheLoudest)
{
    const std::vector<SpectrumChart::Band> rows{
        {0, {100, 110, 120}, 72.4, 72.4}, {1, {120, 130, 140}, 72.4, 80}, {2, {1000, 1000, 1100}, 60, 60}};
    // 120 is row 0's top edge and row 1's bottom edge, and belongs to row 1; 500 falls in the gap
    // between rows 1 and 2.
    EXPECT_EQ(SpectrumChart::rowContaining(rows, 120), 1u);
    EXPECT_EQ(SpectrumChart::rowContaining(rows, 119.99), 0u);
    EXPECT_EQ(SpectrumChart::rowContaining(rows, 500), std::nullopt);

    // Rows 0 and 1 tie at 72.4 and the first wins, so row 1's 80 in the last field does not count;
    // 72.4 is spoken as 72 and the band by its 110 Hz centre.
    EXPECT_EQ(SpectrumChart::accessibilitySummary(rows), "Loudest band 110 Hz at 72 decibels");
    EXPECT_EQ(SpectrumChart::accessibilitySummary({}), "No signal");
    const std::vector<SpectrumChart::Band> half{{0, {900, 1000, 1100}, 71.5, 71.5}};
    // 71.5 rounds up to 72, and 1000 Hz is spoken as 1.00 kHz.
    EXPECT_EQ(SpectrumChart::accessibilitySummary(half), "Loudest band 1.00 kHz at 72 decibels");
}

TEST(WindowScale, SmallerRatioClampedToItsLimits)
{
    // The expected values are the smaller of width / 560 and height / 720, held to 0.8…3. For 480
    // × 600 that is min(0.857, 0.833); 1120 × 1440 gives 2, 2000 × 2400 is held at 3, and 0 × 0 at
    // 0.8.
    EXPECT_NEAR(WindowScale::forSize({480, 600}), 600.0 / 720.0, 1e-12);
    EXPECT_NEAR(WindowScale::forSize({480, 780}), 480.0 / 560.0, 1e-12);
    EXPECT_EQ(WindowScale::forSize({1120, 1440}), 2.0);
    EXPECT_EQ(WindowScale::forSize({400, 500}), 0.8);
    EXPECT_EQ(WindowScale::forSize({2000, 2400}), 3.0);
    EXPECT_EQ(WindowScale::forSize({0, 0}), 0.8);
}

TEST(ClosedRange, ClampPutsNotANumberOnTheLowerBound)
{
    const ClosedRange<double> range{40, 100};
    EXPECT_EQ(range.clamp(-5), 40);
    EXPECT_EQ(range.clamp(150), 100);
    EXPECT_EQ(range.clamp(70), 70);
    // NaN clamps to the lower bound, 40, instead of passing through.
    EXPECT_EQ(range.clamp(std::nan("")), 40);
}
