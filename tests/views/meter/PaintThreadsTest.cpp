#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include <QImage>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "MeterFeed.h"
#include "common/Clock.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "qlab/QLabClient.h"
#include "views/meter/DimmingOverlay.h"
#include "views/meter/LevelGraph.h"
#include "views/meter/LevelReadout.h"
#include "views/meter/spectrum/SpectrogramView.h"
#include "views/meter/spectrum/SpectrumChart.h"
#include "views/show/TimecodeReadout.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// Runs `paint` while every thread of Qt's global pool is held. The raster engine splits a
// large fill across that pool and waits for its parts, so a paint that uses the pool can
// only finish once a watchdog lets the threads go: true when `paint` finished before that.
bool paintsWithoutThePool(const std::function<void()>& paint)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    QSemaphore running;
    QSemaphore release;
    for (int i = 0; i < threads; ++i)
        pool.start([&] {
            running.release();
            release.acquire();
        });
    running.acquire(threads);
    std::atomic<bool> painted = false;
    std::atomic<bool> letGo = false;
    std::thread watchdog([&] {
        // A paint that does not need the pool finishes however long a busy machine makes it.
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!painted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        letGo = !painted;
        release.release(threads);
    });
    paint();
    painted = true;
    watchdog.join();
    pool.waitForDone();
    return !letGo;
}

void renderOnce(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

MeasurementInterval sloped(double level, int k)
{
    Spectrum spectrum;
    for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
        spectrum.bandLevels[i] = level - 0.5 * static_cast<double>(i) + 5 * std::sin(static_cast<double>(i) + k);
    for (std::size_t i = 0; i < spectrum.fineBandLevels.size(); ++i)
        spectrum.fineBandLevels[i] = level - 0.1 * static_cast<double>(i) + 5 * std::sin(0.1 * static_cast<double>(i) + k);
    return withSpectrum(spectrum, level);
}

} // namespace

// The displays that change with every interval or frame, once drawn, draw again without
// Qt's global pool: their large text, bars, grids and images are copies, and what is many
// rows tall (the cue rules, the dimming layer) is filled a band at a time.
TEST(PaintThreadsTest, DisplaysRepaintWithoutQtsGlobalPool)
{
    ManualClock clock(at(0));
    MeterModel meter(clock);
    AppSettings settings(nullptr, nullptr);
    int k = 0;
    auto next = [&] {
        meter.ingest(sloped(70 + 15 * std::sin(k * 0.3), k), at(k * 0.1));
        ++k;
        clock.set(at(k * 0.1));
    };
    for (int i = 0; i < 50; ++i) {
        next();
        if (i % 15 == 5)
            meter.addMarker("Q" + std::to_string(i), at(i * 0.1));
    }

    LevelReadout readout(meter, settings);
    readout.setNumberSize(132 * 1.33);
    readout.resize(readout.sizeHint().expandedTo(QSize(700, 0)));
    SpectrumChart third(meter, SpectrumResolution::third, SpectrumChart::Style::bars);
    SpectrumChart fine(meter, SpectrumResolution::twentyFourth, SpectrumChart::Style::bars);
    SpectrogramView spectrogram(meter);
    for (QWidget* display : std::initializer_list<QWidget*>{&third, &fine, &spectrogram})
        display->resize(728, 164);

    QLabClient qlab{AppClock::shared()};
    QLabCue timecode;
    timecode.id = "tc";
    timecode.type = "Timecode";
    timecode.startedAt = at(0);
    timecode.sampledAt = at(0);
    timecode.actionElapsed = 0;
    timecode.timecodeStart = "01:00:00:00";
    qlab.simulate(QLabClient::State::connected, QString("Show"), {timecode});
    TimecodeReadout timecodeReadout(qlab, clock);
    timecodeReadout.setScale(1.33);
    timecodeReadout.resize(720, 140);

    QWidget window;
    window.resize(400, 300);
    DimmingOverlay dimming(window);
    dimming.setBrightness(0.4);

    LevelGraph graph(meter, clock);
    graph.setLineWidth(2);
    graph.resize(728, 171);

    const std::initializer_list<QWidget*> displays{
        &readout, &third, &fine, &spectrogram, &timecodeReadout, &window, &graph};
    // Every digit drawn once, as in the first seconds of a show.
    for (int i = 0; i < 30; ++i) {
        next();
        emit qlab.timecodeCueChanged();
        for (QWidget* display : displays)
            renderOnce(*display);
    }
    for (QWidget* display : displays) {
        next();
        emit qlab.timecodeCueChanged();
        EXPECT_TRUE(paintsWithoutThePool([&] { renderOnce(*display); })) << display->metaObject()->className();
    }
}
