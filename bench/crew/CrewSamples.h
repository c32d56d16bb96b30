/*
 * Builds one fixed mirror-state snapshot for the crew benchmarks. It carries cues, networked
 * devices, a log of dropout events and microphone issues, so framing and decoding handle a
 * realistic volume. Every timestamp is an offset from one constant instant, so between calls only
 * the Uuid::random() event ids change.
 */
#pragma once

#include "bench/measurement/SampleInterval.h"
#include "common/Uuid.h"
#include "crew/MirrorState.h"

// What the crew benchmarks send besides the sample interval: a busy show's snapshot.
namespace viruro::bench {

// A busy show: a timecode cue and two running cues, sixteen Dante devices with fifty
// dropouts logged, four microphone issues among twenty-four radio microphones.
inline MirrorState sampleSnapshot()
{
    // All times below derive from this constant, which keeps the encoded sizes stable from run to
    // run.
    const Date now{Seconds(1'766'000'000.25)};
    MirrorState state;
    state.station = "FOH";
    state.meterSetting = "A / Fast";
    state.isCalibrated = true;
    state.statistics = {12.5, 14'400'000, 300, 0.9, 97.25};
    state.qlabState = QLabClient::State::connected;
    state.workspace = "Main Show.qlab5";
    for (int i = 0; i < 3; ++i) {
        QLabCue cue;
        // Appending the loop index as the last character gives each of the three cues a distinct
        // id.
        cue.id = "9A1C7E2B-0000-4000-8000-00000000000" + std::to_string(i);
        cue.number = std::to_string(12 + i);
        // Cue 0 is the timecode cue and gets the timecode fields below. Cues 1 and 2 become audio
        // cues that started 25.5 s and 38.25 s before now.
        cue.name = i == 0 ? "Show timecode" : "Scene " + std::to_string(i) + " ambience / rain";
        cue.type = i == 0 ? "Timecode" : "Audio";
        cue.actionElapsed = 12.75 * (i + 1);
        cue.duration = 95.5;
        cue.sampledAt = now;
        cue.startedAt = now - Seconds(12.75 * (i + 1));
        cue.parentID = "5D1E0B9C-0000-4000-8000-000000000000";
        if (i == 0) {
            cue.timecodeStart = "01:00:00:00";
            cue.timecodeRateIndex = 1;
            cue.timecodeOutputType = 1;
        }
        state.cues.push_back(cue);
    }
    state.timecodeFallbackRate = 1;
    state.showsDante = true;
    for (int i = 0; i < 16; ++i) {
        DanteDevice device;
        device.id = "Stage-Box-" + std::to_string(i);
        device.model = "DX168";
        device.manufacturer = "Focusrite";
        device.firmware = "4.2.1";
        device.address = "10.0.0." + std::to_string(20 + i);
        // Device 3 is the only one offline. lastChange steps back 60.5 s per index, so device 15
        // changed 907.5 s ago.
        device.isOnline = i != 3;
        device.firstSeen = now - Seconds(3600);
        device.lastChange = now - Seconds(60.5 * i);
        state.danteDevices.push_back(device);
    }
    // Events alternate between dropped out and returned and cycle over devices 0–15 through i %
    // 16. Each is 30.25 s older than the last, so i = 49 lies 1482.25 s back.
    for (int i = 0; i < 50; ++i)
        state.danteEvents.push_back({Uuid::random(), "Stage-Box-" + std::to_string(i % 16),
            i % 2 == 0 ? DanteEvent::Kind::droppedOut : DanteEvent::Kind::returned, now - Seconds(30.25 * i)});
    state.showsMics = true;
    for (int i = 0; i < 4; ++i)
        state.micIssues.push_back({"E621E1F8-C36C-495A-93FC-0C247A3E6E5F#" + std::to_string(i + 1),
            "Radio " + std::to_string(i + 1), static_cast<MicIssue::Kind>(i), now - Seconds(i)});
    for (int i = 0; i < 24; ++i)
        state.micNames.push_back("Radio " + std::to_string(i + 1));
    return state;
}

} // namespace viruro::bench
