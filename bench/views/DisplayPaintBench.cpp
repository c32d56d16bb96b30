#include <cmath>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include "common/Clock.h"
#include "measurement/SPLMath.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "sessions/SessionStore.h"
#include "qlab/QLabClient.h"
#include "views/meter/BrightnessSlider.h"
#include "views/meter/LevelGraph.h"
#include "views/meter/LevelReadout.h"
#include "views/meter/MonitorView.h"
#include "views/meter/spectrum/SpectrogramRaster.h"
#include "views/meter/spectrum/SpectrogramView.h"
#include "views/meter/spectrum/SpectrumChart.h"
#include "views/meter/spectrum/SpectrumView.h"
#include "views/show/CurrentCueView.h"
#include "views/show/SessionToolbarButton.h"
#include "views/show/TimecodeReadout.h"

using namespace viruro;

namespace {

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

QLabCue runningCue(std::string id, std::string number, std::string name, std::string type)
{
    QLabCue cue;
    cue.id = std::move(id);
    cue.number = std::move(number);
    cue.name = std::move(name);
    cue.type = std::move(type);
    cue.startedAt = origin;
    cue.sampledAt = origin;
    cue.actionElapsed = 0;
    return cue;
}

// The main window at 1600 × 1000, its toolbar and monitor laid out as in the program, with a
// cue and a Timecode cue running and a meter fed `seconds` of intervals: each display has
// the size it has on such a screen.
struct Window {
    explicit Window(double seconds)
    {
        meter.setGraphDuration(seconds);
        for (k = 0; k < static_cast<int>(seconds * 10); ++k) {
            meter.ingest(interval(75 + 10 * std::sin(k * 0.05), k), origin + Seconds(k * 0.1));
            if (k % 300 == 150) {
                // Appended rather than concatenated: GCC 12 warns of an overlapping copy that
                // cannot happen in `"Q" + std::to_string(k)` once it is inlined here.
                std::string name = "Q";
                name += std::to_string(k);
                meter.addMarker(name, origin + Seconds(k * 0.1));
            }
        }
        clock.set(origin + Seconds(k * 0.1));
        QLabCue timecode = runningCue("tc", "", "Show Timecode", "Timecode");
        timecode.timecodeStart = "01:00:00:00";
        qlab.simulate(QLabClient::State::connected, QString("Show"),
            {runningCue("a", "12", "Storm rolls in over the harbour", "Audio"), timecode});

        monitor = new MonitorView(meter, settings, qlab, clock, &window);
        window.setCentralWidget(monitor);
        auto* toolbar = new QToolBar(&window);
        auto* spacer = new QWidget(toolbar);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        toolbar->addWidget(spacer);
        toolbar->addWidget(new BrightnessSlider(settings, toolbar));
        toolbar->addWidget(new SessionToolbarButton(sessions, clock, toolbar));
        window.addToolBar(Qt::TopToolBarArea, toolbar);
        window.resize(1600, 1000);
        window.show();
        QApplication::processEvents();
    }

    // The next interval, `count` tenths of a second on; the timecode follows the clock.
    void advance(int count = 1)
    {
        for (int i = 0; i < count; ++i, ++k)
            meter.ingest(interval(75 + 10 * std::sin(k * 0.05), k), origin + Seconds(k * 0.1));
        clock.set(origin + Seconds(k * 0.1));
        emit qlab.timecodeCueChanged();
    }

    // After a change of the settings, the displays take their places again.
    void relayout() { QApplication::processEvents(); }

    template <typename T>
    T& display()
    {
        return *monitor->findChild<T*>();
    }

    struct ApplicationFirst {
        ApplicationFirst() { application(); }
    } applicationFirst;
    ManualClock clock{origin};
    MeterModel meter{clock};
    AppSettings settings{nullptr, nullptr};
    QLabClient qlab{AppClock::shared()};
    QTemporaryDir folder;
    SessionStore sessions{clock, folder.path()};
    QMainWindow window;
    MonitorView* monitor = nullptr;
    int k = 0;
};

void paint(QWidget& widget, QImage& image)
{
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

QImage canvas(const QWidget& widget)
{
    return QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
}

void reportSize(benchmark::State& state, const QWidget& widget)
{
    state.counters["width"] = widget.width();
    state.counters["height"] = widget.height();
}

} // namespace

// 120 s of graph, a new point before every paint (four a second in use).
static void LevelGraphPaint(benchmark::State& state)
{
    Window window(120);
    auto& graph = window.display<LevelGraph>();
    QImage image = canvas(graph);
    reportSize(state, graph);
    state.counters["points"] = static_cast<double>(graph.visiblePoints().size());
    for (auto _ : state) {
        state.PauseTiming();
        window.advance(3);
        state.ResumeTiming();
        paint(graph, image);
    }
}
BENCHMARK(LevelGraphPaint)->Unit(benchmark::kMicrosecond);

// Bars or line at 1/3 and 1/24 octave, a new spectrum before every paint.
static void SpectrumPaint(benchmark::State& state)
{
    Window window(10);
    window.settings.setSpectrumStyle(state.range(0) == 0 ? SpectrumStyle::bars : SpectrumStyle::line);
    window.settings.setSpectrumResolution(
        state.range(1) == 3 ? SpectrumResolution::third : SpectrumResolution::twentyFourth);
    window.relayout();
    auto& chart = window.display<SpectrumChart>();
    QImage image = canvas(chart);
    reportSize(state, chart);
    for (auto _ : state) {
        state.PauseTiming();
        window.advance();
        state.ResumeTiming();
        paint(chart, image);
    }
}
BENCHMARK(SpectrumPaint)
    ->ArgsProduct({{0, 1}, {3, 24}})
    ->ArgNames({"line", "fraction"})
    ->Unit(benchmark::kMicrosecond);

// 120 s of spectra (1210 columns of 240 cells), a new spectrum before every paint as in
// use: the image takes the new column and is drawn turned upright.
static void SpectrogramPaint(benchmark::State& state)
{
    Window window(120);
    window.settings.setSpectrumStyle(SpectrumStyle::spectrogram);
    window.relayout();
    auto& view = window.display<SpectrogramView>();
    QImage image = canvas(view);
    reportSize(state, view);
    for (auto _ : state) {
        state.PauseTiming();
        window.advance();
        state.ResumeTiming();
        paint(view, image);
    }
}
BENCHMARK(SpectrogramPaint)->Unit(benchmark::kMicrosecond);

// Every column drawn again, as after a change of the level range or the appearance.
static void SpectrogramFullRedraw(benchmark::State& state)
{
    Window window(120);
    const auto palette = SpectrogramImage::palette(false);
    SpectrogramRaster raster;
    for (auto _ : state) {
        raster.invalidate();
        raster.update(window.meter.spectrogram(), palette);
        benchmark::DoNotOptimize(raster.image().constBits());
    }
}
BENCHMARK(SpectrogramFullRedraw)->Unit(benchmark::kMicrosecond);

// The three large texts of the monitor as they change in use: the level number with each
// interval, the timecode with each frame; the cue number drawn with them.
static void LargeTextsPaint(benchmark::State& state)
{
    Window window(10);
    auto& readout = window.display<LevelReadout>();
    auto& timecode = window.display<TimecodeReadout>();
    auto& cue = window.display<CurrentCueView>();
    QImage readoutImage = canvas(readout);
    QImage timecodeImage = canvas(timecode);
    QImage cueImage = canvas(cue);
    state.counters["number"] = readout.findChild<QWidget*>("levelNumber")->font().pixelSize();
    state.counters["timecode"] = timecode.height();
    for (auto _ : state) {
        state.PauseTiming();
        window.advance();
        state.ResumeTiming();
        paint(readout, readoutImage);
        paint(timecode, timecodeImage);
        paint(cue, cueImage);
    }
}
BENCHMARK(LargeTextsPaint)->Unit(benchmark::kMicrosecond);
