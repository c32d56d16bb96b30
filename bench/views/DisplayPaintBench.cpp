#include <cmath>

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "common/Clock.h"
#include "measurement/SPLMath.h"
#include "model/MeterModel.h"
#include "views/meter/LevelGraph.h"
#include "views/meter/SpectrogramRaster.h"
#include "views/meter/SpectrogramView.h"
#include "views/meter/SpectrumChart.h"

using namespace viruro;

namespace {

// The displays' sizes in the default 480 × 780 window (scale 480 / 560): the graph row is
// 150 × scale tall and split in two columns under their captions.
const QSize graphSize(194, 108);
const QSize spectrumSize(194, 103);

const Date origin{Seconds(1'700'000'000)};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "viruro_bench_views";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

MeasurementInterval interval(double level, int k)
{
    MeasurementInterval result;
    result.sampleCount = 4800;
    result.sampleRate = 48000;
    result.energy = SPLMath::power(level) * 4800;
    result.peakPower = SPLMath::power(level + 3);
    result.level = level;
    result.maxLevel = level;
    result.rawEnergy = SPLMath::power(-20) * 4800;
    Spectrum spectrum;
    for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
        spectrum.bandLevels[i] = 60 + 15 * std::sin(static_cast<double>(i) * 0.4 + k * 0.05);
    for (std::size_t i = 0; i < spectrum.fineBandLevels.size(); ++i)
        spectrum.fineBandLevels[i] = 55 + 20 * std::sin(static_cast<double>(i) * 0.05 + k * 0.03);
    spectrum.dominantFrequency = 1000;
    result.spectrum = spectrum;
    return result;
}

// A meter fed `seconds` of intervals, its graph and spectrogram kept for as long.
void feed(MeterModel& meter, double seconds)
{
    meter.setGraphDuration(seconds);
    const int count = static_cast<int>(seconds * 10);
    for (int k = 0; k < count; ++k) {
        meter.ingest(interval(75 + 10 * std::sin(k * 0.05), k), origin + Seconds(k * 0.1));
        if (k % 300 == 150)
            meter.addMarker("Q" + std::to_string(k), origin + Seconds(k * 0.1));
    }
}

void paint(QWidget& widget, QImage& image)
{
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace

// 600 graph points: 180 s of intervals, a point every third.
static void LevelGraphPaint(benchmark::State& state)
{
    application();
    ManualClock clock(origin);
    MeterModel meter(clock);
    feed(meter, 180);
    LevelGraph graph(meter, nullptr, clock);
    graph.setLineWidth(2);
    graph.resize(graphSize);
    QImage image(graphSize, QImage::Format_ARGB32_Premultiplied);
    state.counters["points"] = static_cast<double>(graph.visiblePoints().size());
    for (auto _ : state) {
        emit meter.graphPointsChanged();
        paint(graph, image);
    }
}
BENCHMARK(LevelGraphPaint)->Unit(benchmark::kMicrosecond);

static void SpectrumBarsPaint(benchmark::State& state)
{
    application();
    ManualClock clock(origin);
    MeterModel meter(clock);
    feed(meter, 10);
    SpectrumChart chart(meter, SpectrumResolution::twentyFourth,
        state.range(0) == 0 ? SpectrumChart::Style::bars : SpectrumChart::Style::line);
    chart.resize(spectrumSize);
    QImage image(spectrumSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        emit meter.spectrumChanged();
        paint(chart, image);
    }
}
BENCHMARK(SpectrumBarsPaint)->Arg(0)->Arg(1)->ArgName("line")->Unit(benchmark::kMicrosecond);

// 120 s of spectra (1210 columns of 240 cells), a new spectrum before every paint as in
// use: the image takes the new column and is drawn turned upright.
static void SpectrogramPaint(benchmark::State& state)
{
    application();
    ManualClock clock(origin);
    MeterModel meter(clock);
    feed(meter, 120);
    SpectrogramView view(meter);
    view.resize(spectrumSize);
    QImage image(spectrumSize, QImage::Format_ARGB32_Premultiplied);
    int k = 1200;
    for (auto _ : state) {
        state.PauseTiming();
        meter.ingest(interval(75, k), origin + Seconds(k * 0.1));
        ++k;
        state.ResumeTiming();
        paint(view, image);
    }
}
BENCHMARK(SpectrogramPaint)->Unit(benchmark::kMicrosecond);

// Every column drawn again, as after a change of the level range or the appearance.
static void SpectrogramFullRedraw(benchmark::State& state)
{
    application();
    ManualClock clock(origin);
    MeterModel meter(clock);
    feed(meter, 120);
    const auto palette = SpectrogramImage::palette(false);
    SpectrogramRaster raster;
    for (auto _ : state) {
        raster.invalidate();
        raster.update(meter.spectrogram(), palette);
        benchmark::DoNotOptimize(raster.image().constBits());
    }
}
BENCHMARK(SpectrogramFullRedraw)->Unit(benchmark::kMicrosecond);
