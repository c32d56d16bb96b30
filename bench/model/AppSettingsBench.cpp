#include <memory>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "model/AppSettings.h"
#include "platform/SettingsFile.h"

namespace {

// One assignment as the brightness slider makes it while dragged: the whole settings file
// is rewritten and synced.
void assignmentRewritesTheFile(benchmark::State& state)
{
    QTemporaryDir dir;
    viruro::AppSettings settings(std::make_shared<viruro::SettingsFile>(dir.filePath("settings.json")), nullptr);
    settings.setStationName("FOH");
    settings.setInputDeviceUID("AppleUSBAudioEngine:RME:Babyface Pro:1");
    double brightness = 0.5;
    for (auto _ : state) {
        brightness = brightness == 0.5 ? 0.6 : 0.5;
        settings.setScreenBrightness(brightness);
    }
}
BENCHMARK(assignmentRewritesTheFile)->Unit(benchmark::kMillisecond);

} // namespace
