/*
 * Checks the texts that the recording and replay views derive from their data, through static
 * helpers, with no widget shown. `recording` builds a library entry for the Friday Matinee session
 * starting at t0 and, when given, ending `endMinutes` minutes after at(0). `cueAt` builds a cue
 * that starts a number of seconds after at(0). The tests pass an English or German locale
 * explicitly rather than changing the default.
 */
#include <cmath>

#include <QLocale>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "TestDates.h"
#include "TestLocales.h"
#include "measurement/MeasurementInterval.h"
#include "views/recordings/RecordingRow.h"
#include "views/recordings/RecordingsView.h"
#include "views/recordings/ReplayCueList.h"
#include "views/recordings/ReplayCueRow.h"
#include "views/recordings/ReplayCurrentCue.h"
#include "views/recordings/ReplayHeader.h"

using namespace viruro;
using namespace viruro::test;

namespace {

Recording recording(std::optional<double> endMinutes, bool hasAudio, std::int64_t size)
{
    Recording result;
    result.folder = QStringLiteral("/library/2026-12-14T19-30-00Z");
    result.session = ShowSession("Friday Matinee", t0, "A / Fast", "2026-12-14T19-30-00Z");
    if (endMinutes)
        result.session.end = at(*endMinutes * 60);
    result.hasAudio = hasAudio;
    result.size = size;
    return result;
}

CueRecord cueAt(const std::string& number, double start)
{
    CueRecord cue;
    // Each cue gets a random id, so the ties in the sort test differ only by number and position.
    cue.id = Uuid::random();
    cue.number = number;
    cue.name = "Cue " + number;
    cue.start = at(start);
    return cue;
}

} // namespace

TEST(RecordingRow, InformationLine)
{
    const QString dot = QStringLiteral("\u00B7");
    const Date now = at(3 * 3600);
    // 125 minutes reads 2h 5m and 51,265,032 bytes reads 51.3 MB, in decimal units; 1,000 bytes is
    // 1 KB, and a recording without audio gets a trailing No audio part.
    const struct {
        Recording recording;
        bool isRecording;
        QStringList parts;
    } cases[] = {
        {recording(125, true, 51'265'032), false, {"2h 5m", dot, "51.3 MB"}},
        {recording(40, false, 1'000), false, {"40m", dot, "1 KB", dot, "No audio"}},
        // A session that never ended runs until the row is drawn.
        {recording(std::nullopt, true, 0), false, {"3h", dot, "Zero KB"}},
        {recording(std::nullopt, true, 0), true, {"Recording"}},
    };
    // `now` is three hours after at(0). The unended session runs up to it and reads 3h with no
    // minutes part, an empty folder reads Zero KB, and a session still recording shows only the
    // word Recording.
    for (const auto& c : cases)
        EXPECT_EQ(RecordingRow::information(c.recording, c.isRecording, now, english), c.parts) << c.parts.join(' ').toStdString();
}

TEST(RecordingsView, DeletionConfirmationTexts)
{
    const Recording friday = recording(60, true, 51'265'032);
    // The title quotes the session name in curly quotes, and the message gives the space freed in
    // decimal megabytes.
    EXPECT_EQ(test::words(RecordingsView::deletionTitle(friday)),
        QStringLiteral("Move \u201CFriday Matinee\u201D to the Bin?"));
    EXPECT_EQ(RecordingsView::deletionMessage(friday, english),
        "This frees 51.3 MB. You can restore it from the Bin until you empty it.");
}

TEST(ReplayHeader, DetailsNameTheMeterSettingAndAnyCorrection)
{
    TimeZoneScope zone("UTC0");
    ShowSession session("Show", utc("2026-12-14T19:30:00Z"), "C / Slow", std::nullopt);
    EXPECT_EQ(test::words(ReplayHeader::details(session, english)),
        "Monday, December 14, 2026, 7:30 PM \u00B7 C / Slow weighting");
    // A microphone correction, when set, appends a third dot-separated part.
    session.microphoneCorrection = "ECM8000 #2";
    EXPECT_EQ(test::words(ReplayHeader::details(session, english)),
        "Monday, December 14, 2026, 7:30 PM \u00B7 C / Slow weighting \u00B7 corrected with ECM8000 #2");
}

TEST(ReplayCueRow, DetailShowsTheStartAndTheLeqKeepingItsUnit)
{
    TimeZoneScope zone("UTC0");
    CueRecord cue = cueAt("12", 0);
    cue.start = utc("2026-12-14T19:32:05Z");
    // With no intervals added yet, the Leq is a dash but keeps its dB.
    EXPECT_EQ(ReplayCueRow::detail(cue, english), "7:32:05 PM \u00B7 Leq \u2014 dB");
    MeasurementInterval interval;
    interval.sampleCount = 4800;
    interval.sampleRate = 48000;
    // 4800 samples carrying 4800 times 10^8.43 of energy average 10^8.43 per sample, which is 84.3
    // dB.
    interval.energy = 4800 * std::pow(10.0, 8.43);
    cue.statistics.add(interval);
    EXPECT_EQ(ReplayCueRow::detail(cue, english), "7:32:05 PM \u00B7 Leq 84.3 dB");
    // German gives a 24-hour time and a decimal comma.
    EXPECT_EQ(ReplayCueRow::detail(cue, german), "19:32:05 \u00B7 Leq 84,3 dB");
}

TEST(ReplayCueList, SortsByStartKeepingTheDocumentOrderOfTies)
{
    const std::vector<CueRecord> cues{cueAt("3", 30), cueAt("2a", 10), cueAt("1", 5), cueAt("2b", 10)};
    std::vector<std::string> numbers;
    for (const CueRecord& cue : ReplayCueList::sorted(cues))
        numbers.push_back(cue.number);
    // 2a and 2b both start at 10 seconds and keep their input order, so the sort is stable.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2a", "2b", "3"}));
}

TEST(ReplayCurrentCue, CountsTheOthersRunning)
{
    // The count passed in is the number of other running cues, and the text repeats it as given.
    EXPECT_EQ(ReplayCurrentCue::moreRunning(2), "and 2 more running");
}
