/*
 * Builds CSV text for a session. levels and cues turn entries and records into rows of strings
 * under a fixed header, encode joins those rows, and escape quotes any field that needs it. Times
 * go through timestamp and levels through number, so each numeric cell has one decimal, and a
 * missing statistic becomes an empty cell. suggestedFileName stands apart and only shapes the save
 * name.
 */
#include "sessions/CSVExporter.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/NumberText.h"

namespace viruro::CSVExporter {

namespace {

// "YYYY-MM-DD hh:mm:ss" in the machine's time zone as it is now, the fraction dropped.
std::string timestamp(Date date)
{
    // Flooring before truncation moves a fraction toward the past, so -0.5 s gives -1 instead of
    // 0.
    double seconds = std::floor(DateText::unixSeconds(date));
    auto whole = NumberText::truncatedInteger(seconds);
    // When truncatedInteger gives nothing, the cell is left empty.
    if (!whole)
        return {};
    std::time_t time = static_cast<std::time_t>(*whole);
    ::tzset();
    std::tm local{};
    // localtime_r writes into the local struct, and a failed conversion leaves the cell empty.
    if (!::localtime_r(&time, &local))
        return {};
    std::array<char, 64> text{};
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text.data();
}

std::string number(double value)
{
    return NumberText::fixed(value, 1);
}

std::string level(std::optional<double> value)
{
    return value ? number(*value) : std::string();
}

} // namespace

std::string levels(const std::vector<LevelLogEntry>& entries)
{
    std::vector<std::vector<std::string>> rows{{"Time", "Leq 1s (dB)", "Max (dB)"}};
    for (const LevelLogEntry& entry : entries)
        rows.push_back({timestamp(entry.time), number(entry.leq), number(entry.maxLevel)});
    return encode(rows);
}

std::string cues(const std::vector<CueRecord>& records, Date exportTime)
{
    std::vector<std::vector<std::string>> rows{{"Cue Number", "Cue Name", "Cue Type", "Start", "End", "Duration (s)",
        "Peak (dB)", "Max (dB)", "Leq (dB)", "Meter"}};
    // A record with no end has an empty End cell, and its duration runs to exportTime. Absent
    // statistics give empty cells, not zeros.
    for (const CueRecord& record : records)
        rows.push_back({record.number, record.name, record.type, timestamp(record.start),
            record.end ? timestamp(*record.end) : std::string(), number(record.duration(exportTime)),
            level(record.statistics.peak()), level(record.statistics.maxLevel), level(record.statistics.leq()),
            record.meterSetting});
    return encode(rows);
}

std::string encode(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += ',';
            text += escape(row[i]);
        }
        // Every row ends with CR LF, the last one included, and a row with no fields is just CR
        // LF.
        text += "\r\n";
    }
    return text;
}

std::string escape(std::string_view field)
{
    // Line feed, vertical tab, form feed, carriage return, and in UTF-8 next line (U+0085),
    // line separator (U+2028) and paragraph separator (U+2029).
    static constexpr std::array<std::string_view, 9> triggers{
        ",", "\"", "\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    // Any one of the nine triggers found anywhere in the field forces quotes. The multi-byte
    // triggers are matched as byte sequences, so they count only in UTF-8 text.
    bool quoted = false;
    for (std::string_view trigger : triggers)
        quoted = quoted || field.find(trigger) != std::string_view::npos;
    if (!quoted)
        return std::string(field);
    std::string text = "\"";
    // Only quote bytes are doubled and line breaks stay as they are inside the quotes; for
    // example, a"b becomes "a""b".
    for (char c : field) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
    return text;
}

std::string suggestedFileName(std::string_view sessionName, bool levels)
{
    std::string name(sessionName);
    for (char& c : name) {
        if (c == '/' || c == '\0')
            c = '-';
        else if (c == '"')
            c = '\'';
    }
    return name + " \u2013 " + (levels ? "Levels" : "Cues") + ".csv";
}

} // namespace viruro::CSVExporter
