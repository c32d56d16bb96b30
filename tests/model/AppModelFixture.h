/*
 * Builds an AppModel for each test on a manual clock, with a temporary library folder, in-memory
 * settings, a scripted two-device audio backend and fake service discovery, and keeps raw pointers
 * to the parts the model ends up owning. make() must run before settings, backend, dnsSd or model
 * are used. turn() then lets queued notices reach the model.
 */
#pragma once

#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../audio/ScriptedAudioBackend.h"
#include "common/Clock.h"
#include "fakes/FakeDnsSd.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "support/TestDates.h"

namespace viruro::test {

// A root model on a manual clock, a library folder of its own, in-memory settings and a
// scripted audio input whose default is a two-channel device, and service discovery the test
// drives.
struct AppModelFixture : ::testing::Test {
    QTemporaryDir library;
    ManualClock clock{t0};
    // These three point into objects that make() moves into the model, so they stay valid only
    // while model lives and are null until make() runs.
    AppSettings* settings = nullptr;
    ScriptedAudioBackend* backend = nullptr;
    FakeDnsSd* dnsSd = nullptr;
    std::unique_ptr<AppModel> model;

    // Settings are adjusted by `prepare` before the model sees them.
    template <class Prepare = void (*)(AppSettings&)>
    AppModel& make(AppModel::Mode mode, Prepare prepare = [](AppSettings&) {}, AppModelEnvironment environment = {})
    {
        auto store = std::make_unique<AppSettings>(nullptr, nullptr);
        // QLab is switched off before prepare runs, so a test's prepare or a later assignment can
        // still switch it on.
        store->setQlabEnabled(false);
        prepare(*store);
        settings = store.get();
        auto scripted = std::make_unique<ScriptedAudioBackend>();
        scripted->devices = {device(7, "mic-uid", "Measurement Mic", 2), device(9, "usb-uid", "USB Interface", 8)};
        scripted->defaultID = 7;
        backend = scripted.get();
        environment.clock = &clock;
        environment.audioBackend = std::move(scripted);
        if (!environment.dnsSd)
            environment.dnsSd = std::make_unique<FakeDnsSd>();
        // Null when the test passed a discovery service of another type; only a FakeDnsSd is
        // reachable through dnsSd.
        dnsSd = dynamic_cast<FakeDnsSd*>(environment.dnsSd.get());
        if (!environment.libraryFolder)
            environment.libraryFolder = library.path();
        environment.demoTickInterval = std::chrono::hours(1); // the test ticks by hand
        environment.calibrationStep = std::chrono::milliseconds(1);
        model = std::make_unique<AppModel>(mode, std::move(store), std::move(environment));
        return *model;
    }

    static AudioInputDevice device(std::uint32_t id, const char* uid, const char* name, int channels)
    {
        AudioInputDevice result;
        result.id = id;
        result.uid = uid;
        result.name = name;
        result.inputChannels = channels;
        result.nominalSampleRate = 48000;
        result.availableSampleRates = {48000};
        return result;
    }

    static QLabCue cue(const char* id, const char* number, const char* name)
    {
        QLabCue result;
        result.id = id;
        result.number = number;
        result.name = name;
        result.type = "Audio";
        return result;
    }

    // Runs the events already queued, once; queued settings notices need this before their effect
    // shows.
    static void turn()
    {
        QCoreApplication::processEvents();
    }
};

} // namespace viruro::test
