/*
 * Builds a synthetic three-hour show for the session and replay benchmarks. showInterval derives a
 * deterministic interval, levels and spectrum, from its index alone. writeThreeHourShow appends
 * 108,000 such frames through RecordingFramesWriter and optionally writes three hours of AAC
 * audio. It then writes a session document with 300 cues and reads the folder back with
 * Recording::read. Everything is inline so several benchmark files can include the header.
 */
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "common/Json.h"
#include "sessions/Recording.h"
#include "sessions/RecordingFramesWriter.h"
#include "platform/AacFileWriter.h"

namespace viruro::bench {

// Ten frames a second for 3 × 3600 s gives 108,000 frames.
inline constexpr std::size_t threeHoursOfFrames = 3 * 3600 * 10;
inline const Date showStart{Seconds(1'700'000'000)};

// Interval `i` of a show whose level swells and falls, with a full spectrum.
inline MeasurementInterval showInterval(std::size_t i)
{
    MeasurementInterval interval;
    interval.sampleCount = 4800;
    interval.sampleRate = 48000;
    // The level swings between 55 and 85 dB with a period of 2π / 0.01 ≈ 628 intervals, about 63 s
    // of show.
    const double level = 70 + 15 * std::sin(double(i) * 0.01);
    // Energy is the interval's sample count times the power 10^(level/10). At 70 dB that is 4800 ×
    // 10^7 = 4.8 × 10^10.
    interval.energy = 4800 * std::pow(10.0, level / 10);
    // The peak power is 10 dB above the interval's level.
    interval.peakPower = std::pow(10.0, (level + 10) / 10);
    interval.level = level;
    interval.maxLevel = level + 2;
    Spectrum spectrum;
    for (std::size_t b = 0; b < spectrum.bandLevels.size(); ++b)
        spectrum.bandLevels[b] = level - 10 + std::sin(double(b + i) * 0.3) * 6;
    for (std::size_t b = 0; b < spectrum.fineBandLevels.size(); ++b)
        spectrum.fineBandLevels[b] = level - 25 + std::sin(double(b * 3 + i) * 0.1) * 8;
    spectrum.dominantFrequency = 440;
    interval.spectrum = spectrum;
    return interval;
}

// A three-hour show in `folder` as the recorder leaves it: frames appended one by one and a
// document with 300 cues; with `audio`, AAC audio too, a minute of a tone encoded once and
// repeated, so its frame headers are those of three hours.
inline Recording writeThreeHourShow(const QString& folder, bool audio)
{
    QDir().mkpath(folder);
    {
        // The writer is scoped so it is gone before the folder is read back at the end.
        RecordingFramesWriter frames(QDir(folder).filePath("measurements.viruro"));
        for (std::size_t i = 0; i < threeHoursOfFrames; ++i) {
            // Frame times are 0.1 s, 0.2 s, … 10,800.0 s, and the same value is used as both audio
            // and wall time.
            const double time = 0.1 * double(i + 1);
            (void)frames.append({time, time, showInterval(i)});
        }
    }
    if (audio) {
        const QString minutePath = QDir(folder).filePath("minute.aac");
        {
            // This is 60 × 48,000 = 2,880,000 samples: a minute of a 440 Hz tone at amplitude 0.2.
            std::vector<float> minute(60 * 48000);
            for (std::size_t i = 0; i < minute.size(); ++i)
                minute[i] = float(0.2 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
            // The writer is scoped so its file is finished and closed before it is read below.
            AacFileWriter writer(minutePath, 48000);
            writer.write(minute);
            writer.finish();
        }
        QFile minute(minutePath);
        minute.open(QIODevice::ReadOnly);
        const QByteArray bytes = minute.readAll();
        minute.remove();
        QFile file(QDir(folder).filePath("audio.aac"));
        file.open(QIODevice::WriteOnly);
        // The 108,000 frames divided by 600 frames a minute gives 180 copies of the minute, three
        // hours of audio.
        for (std::size_t m = 0; m < threeHoursOfFrames / 600; ++m)
            file.write(bytes);
    }
    ShowSession session("Three hours", showStart, "A / Fast", QDir(folder).dirName().toStdString());
    // The session ends 10,800 s after showStart, matching the last frame's time.
    session.end = showStart + Seconds(0.1 * double(threeHoursOfFrames));
    for (int c = 0; c < 300; ++c) {
        CueRecord cue;
        cue.id = Uuid::random();
        cue.number = std::to_string(c + 1);
        cue.name = "Cue " + std::to_string(c + 1);
        // Cue c starts 30 + 36c s into the show and lasts 30 s: the first runs 30 to 60 s and the
        // 300th starts at 10,794 s.
        cue.start = showStart + Seconds(30.0 + 36.0 * c);
        cue.end = cue.start + Seconds(30);
        session.cues.push_back(cue);
    }
    QFile document(QDir(folder).filePath("session.json"));
    document.open(QIODevice::WriteOnly);
    document.write(QByteArray::fromStdString(json::dump(session.toJson())));
    document.close();
    return *Recording::read(folder);
}

} // namespace viruro::bench
