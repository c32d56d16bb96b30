/*
 * Checks that CSVExporter writes decimal points and local wall-clock times even under a German
 * locale and Central European time, quotes fields only when needed, and cleans suggested file
 * names. The fixture switches both the C and Qt locales in SetUp and resets them in TearDown.
 */
#include <clocale>
#include <string>

#include <QLocale>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "sessions/CSVExporter.h"

using namespace viruro;
using viruro::test::utc;

namespace {

// Runs the test in Central European time with a German locale, the settings most likely to
// leak a comma or a UTC time into the table.
class CSVExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer setlocale returns may be overwritten by the next call, so the name is copied
        // before switching.
        previousLocale_ = std::setlocale(LC_ALL, nullptr);
        // Records whether de_DE exists instead of failing here, so only the level test needs the
        // locale installed.
        germanLocale_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, previousLocale_.c_str());
        QLocale::setDefault(QLocale::c());
    }

    // POSIX TZ rule: UTC+1 in winter and UTC+2 in summer, switching on the last Sundays of March
    // and October.
    test::TimeZoneScope zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
    std::string previousLocale_;
    bool germanLocale_ = false;
};

CueRecord cueRecord(const char* number, const char* name, Date start, std::optional<Date> end)
{
    CueRecord record;
    record.cueID = std::string("id-") + number;
    record.number = number;
    record.name = name;
    record.type = "Audio";
    record.start = start;
    record.end = end;
    record.meterSetting = "A / Fast";
    return record;
}

} // namespace

TEST_F(CSVExporterTest, LevelTableInLocalTimeWithDecimalPoints)
{
    ASSERT_TRUE(germanLocale_) << "the de_DE.UTF-8 locale is missing (locales-all)";
    EXPECT_EQ(CSVExporter::levels({}), "Time,Leq 1s (dB),Max (dB)\r\n");
    // Fractions of a second are cut, not rounded: 22:59:59.8Z in summer prints as 00:59:59 the
    // next day. Levels keep one decimal, so 1234.56 becomes 1234.6 and -0.04 becomes -0.0.
    EXPECT_EQ(CSVExporter::levels({
                  LevelLogEntry{utc("2026-12-14T18:30:05.250Z"), 70, -3.04},
                  LevelLogEntry{utc("2026-07-01T22:59:59.8Z"), 1234.56, -0.04},
              }),
        "Time,Leq 1s (dB),Max (dB)\r\n"
        "2026-12-14 19:30:05,70.0,-3.0\r\n"
        "2026-07-02 00:59:59,1234.6,-0.0\r\n");
}

TEST_F(CSVExporterTest, CueTable)
{
    Date exportTime = utc("2026-12-14T20:00:00Z");
    CueRecord finished = cueRecord("12.5", "Storm, \"big\" one", utc("2026-12-14T19:00:00.9Z"), utc("2026-12-14T19:01:30.4Z"));
    finished.statistics = LevelStatistics{48000.0 * 1e9, 48000, 1.0, 1e10, 99.94};
    CueRecord running = cueRecord("", "Line\nbreak", utc("2026-12-14T19:59:00Z"), std::nullopt);
    // Times are cut to 20:00:00 and 20:01:30, but the duration keeps full precision (89.5 s).
    // Energy per sample 1e9 gives Leq 90.0 and peak power 1e10 gives 100.0. The running cue is
    // timed up to exportTime (60.0 s) and has empty level columns.
    EXPECT_EQ(CSVExporter::cues({finished, running}, exportTime),
        "Cue Number,Cue Name,Cue Type,Start,End,Duration (s),Peak (dB),Max (dB),Leq (dB),Meter\r\n"
        "12.5,\"Storm, \"\"big\"\" one\",Audio,2026-12-14 20:00:00,2026-12-14 20:01:30,89.5,100.0,99.9,90.0,A / Fast\r\n"
        ",\"Line\nbreak\",Audio,2026-12-14 20:59:00,,60.0,,,,A / Fast\r\n");
}

TEST(CSVExporter, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case {
        std::string field;
        std::string written;
    };
    // Spaces, tabs and semicolons never force quotes. Commas, quotes and each line-break sequence
    // do, and inner quotes are doubled.
    const Case cases[] = {
        {"plain", "plain"},
        {"  spaced; tabbed\t ", "  spaced; tabbed\t "},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"crlf\r\n", "\"crlf\r\n\""},
        {"cr\r", "\"cr\r\""},
        {"vt\v", "\"vt\v\""},
        {"ff\f", "\"ff\f\""},
        {"next\xC2\x85line", "\"next\xC2\x85line\""},
        {"line\xE2\x80\xA8sep", "\"line\xE2\x80\xA8sep\""},
        {"para\xE2\x80\xA9sep", "\"para\xE2\x80\xA9sep\""},
        {"Café – ü", "Café – ü"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSVExporter::escape(c.field), c.written) << c.field;
    EXPECT_EQ(CSVExporter::encode({{"a", "b,c"}, {}, {"d"}}), "a,\"b,c\"\r\n\r\nd\r\n");
}

TEST(CSVExporter, SuggestedFileNameIsOneFileName)
{
    // The bool picks the Levels or Cues suffix. The slash and the embedded NUL (kept by building
    // the string with length 9) become hyphens, and double quotes become single ones.
    EXPECT_EQ(CSVExporter::suggestedFileName("Show – 14 Dec", true), "Show – 14 Dec – Levels.csv");
    EXPECT_EQ(CSVExporter::suggestedFileName(std::string("Act 1/2\0x", 9), false), "Act 1-2-x – Cues.csv");
    EXPECT_EQ(CSVExporter::suggestedFileName("A-B, \"x\"", true), "A-B, 'x' – Levels.csv");
}
