#include <algorithm>

#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench/sessions/ThreeHourShow.h"
#include "common/Clock.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "sessions/SessionPlayer.h"
#include "views/recordings/ReplayView.h"

using namespace viruro;

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "viruro_bench_replay";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A three-hour show with its audio, written once for the whole program.
const Recording& threeHourShow()
{
    static QTemporaryDir dir;
    static const Recording recording = bench::writeThreeHourShow(dir.filePath("show"), true);
    return recording;
}

// The window's thread's time in one turn, as much as it had the processor: on a busy
// machine the wall time between turns also counts other programs.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest the window's thread goes without turning its event loop (an animation
// waits as long) from showing the replay of a three-hour show until it shows the show
// and its overview: "stall_ms" in wall time, "stall_cpu_ms" in the thread's own time, the
// longest of all runs. The time is that of a run. A first run, not counted, loads what
// every window of the program loads once (fonts, styles).
void replayOfThreeHoursOpens(benchmark::State& state)
{
    application();
    const Recording& recording = threeHourShow();
    ManualClock clock{bench::showStart};
    MeterModel liveMeter{clock};
    AppSettings settings{nullptr, nullptr};
    double longest = 0;
    double longestBusy = 0;
    auto open = [&] {
        ReplayView view(recording, liveMeter, settings, AppClock::shared());
        view.resize(1180, 760);
        QEventLoop loop;
        QElapsedTimer sinceLastTurn;
        double busySince = threadMilliseconds();
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const double busy = threadMilliseconds();
            longest = std::max(longest, double(sinceLastTurn.nsecsElapsed()) / 1e6);
            longestBusy = std::max(longestBusy, busy - busySince);
            sinceLastTurn.restart();
            busySince = busy;
            if (view.player() && view.player()->overview())
                loop.quit();
        });
        sinceLastTurn.start();
        turn.start();
        view.show();
        loop.exec();
    };
    open();
    longest = longestBusy = 0;
    for (auto _ : state)
        open();
    state.counters["stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longestBusy;
}
BENCHMARK(replayOfThreeHoursOpens)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
