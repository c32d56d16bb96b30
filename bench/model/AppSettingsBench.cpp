#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "model/AppSettings.h"
#include "platform/SettingsFile.h"

namespace {

// The settings file's timer needs an event loop; another benchmark may have made it.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

// A store over a file of its own holding what a set-up station holds.
struct StationSettings {
    QTemporaryDir dir;
    viruro::AppSettings settings{std::make_shared<viruro::SettingsFile>(dir.filePath("settings.json")), nullptr};

    StationSettings()
    {
        settings.setStationName("FOH");
        settings.setInputDeviceUID("AppleUSBAudioEngine:RME:Babyface Pro:1");
    }

    // Moves the brightness slider one step.
    void step() { settings.setScreenBrightness(settings.screenBrightness() == 0.5 ? 0.6 : 0.5); }
};

// One assignment as the brightness slider makes it while dragged, on the window's thread:
// the file is only written once the changes rest.
void assignmentOnTheWindowsThread(benchmark::State& state)
{
    ensureApplication();
    StationSettings station;
    for (auto _ : state)
        station.step();
}
BENCHMARK(assignmentOnTheWindowsThread)->Unit(benchmark::kMicrosecond);

// The write that follows a burst of changes: the whole file rewritten and synced, on the
// writer's thread; flush() waits for it here.
void writeOfTheSettingsFile(benchmark::State& state)
{
    ensureApplication();
    StationSettings station;
    for (auto _ : state) {
        station.step();
        station.settings.flush();
    }
}
BENCHMARK(writeOfTheSettingsFile)->Unit(benchmark::kMillisecond);

} // namespace
