/*
 * Writes real recordings into a temporary library and makes replay players over them for view
 * tests. record() writes session.json, the measurement frames and, when asked, a 440 Hz AAC file
 * into a folder named after the start time, then reads the folder back with Recording::read.
 * players() hands out SessionPlayers on the fixture's manual clock and keeps a weak reference to
 * each in made.
 */
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EnvironmentScope.h"
#include "TestDates.h"
#include "audio/AudioOutput.h"
#include "common/Clock.h"
#include "common/Json.h"
#include "sessions/Recording.h"
#include "sessions/RecordingFramesWriter.h"
#include "sessions/SessionPlayer.h"
#include "platform/AacFileWriter.h"
#include "views/recordings/ReplayView.h"

namespace viruro::test {

// A library folder in a temporary folder, filled with real recordings: the session
// document, measurement frames ten a second and, when asked, AAC audio. The Bin lives in
// the same temporary folder.
class RecordingFixture {
    QTemporaryDir root_;
    // Declared after root_ so that the temporary folder exists before XDG_DATA_HOME is pointed
    // into it.
    EnvironmentScope dataHome_{"XDG_DATA_HOME", root_.filePath("data").toUtf8().constData()};

public:
    RecordingFixture()
    {
        QDir().mkpath(root_.filePath("data"));
        QDir().mkpath(library());
    }

    QString library() const { return root_.filePath("Sessions"); }

    // Frame i ends at audio and wall time (i + 1) / 10 s after the session's start.
    Recording record(const std::string& name, Date start, double seconds, std::vector<CueRecord> cues = {},
        bool audio = false)
    {
        // The third session argument is fixed at "A / Fast"; the end is start plus seconds.
        ShowSession session(name, start, "A / Fast", std::nullopt);
        session.end = start + Seconds(seconds);
        session.cues = std::move(cues);
        return record(session, seconds, audio);
    }

    Recording record(ShowSession session, double seconds, bool audio = false)
    {
        // The folder is named from the ISO 8601 start, with colons replaced by dashes so the text
        // is usable as a folder name.
        const QString folder
            = QDir(library()).filePath(QString::fromStdString(DateText::iso8601(session.start)).replace(':', '-'));
        session.recordingFolderName = QDir(folder).dirName().toStdString();
        EXPECT_TRUE(QDir().mkpath(folder));
        writeDocument(folder, session);
        RecordingFramesWriter writer(QDir(folder).filePath("measurements.viruro"));
        // Example: 30 s gives 300 frames, and the last ends at 30.0 s; levels cycle through 70 to
        // 79 by i % 10.
        const auto frames = static_cast<std::size_t>(std::lround(seconds * 10));
        for (std::size_t i = 0; i < frames; ++i) {
            const double time = double(i + 1) / 10;
            EXPECT_FALSE(writer.append({time, time, interval(70 + double(i % 10))}));
        }
        if (audio) {
            // Samples at amplitude 0.1 and 48 kHz; 30 s is 1,440,000 samples.
            std::vector<float> samples(static_cast<std::size_t>(seconds * 48000));
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = float(0.1 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
            AacFileWriter sound(QDir(folder).filePath("audio.aac"), 48000);
            sound.write(samples);
            sound.finish();
        }
        return *Recording::read(folder);
    }

    static void writeDocument(const QString& folder, const ShowSession& session)
    {
        QFile file(QDir(folder).filePath("session.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json::dump(session.toJson())));
    }

    static MeasurementInterval interval(double level)
    {
        MeasurementInterval result;
        result.sampleCount = 4800;
        result.sampleRate = 48000;
        result.energy = 4800 * std::pow(10.0, level / 10);
        result.peakPower = std::pow(10.0, (level + 6) / 10);
        result.level = level;
        result.maxLevel = level + 1;
        return result;
    }

    static CueRecord cue(const std::string& number, const std::string& name, Date start, std::optional<Date> end)
    {
        CueRecord record;
        // Each cue gets a fresh random id, so two cues with the same number and name stay
        // distinct.
        record.id = Uuid::random();
        record.number = number;
        record.name = name;
        record.start = start;
        record.end = end;
        return record;
    }

    // Players over a silent output and the fixture's clock, whose timer never fires on its
    // own: tests move them with tick(). Every player made is remembered.
    ReplayView::PlayerFactory players()
    {
        // Each player uses a NullAudioOutput, so replay makes no sound.
        return [this](const Recording& recording, ReplayFiles files, double graphDuration) {
            auto player = std::make_shared<SessionPlayer>(recording, std::move(files), graphDuration, clock,
                [] { return std::make_unique<NullAudioOutput>(); }, std::chrono::hours(1));
            made.push_back(player);
            return player;
        };
    }

    // Weak references let tests look at the players made without keeping them alive after the view
    // lets them go.
    ManualClock clock{t0 + Seconds(100'000)};
    std::vector<std::weak_ptr<SessionPlayer>> made;
};

} // namespace viruro::test
