#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Clock.h"
#include "common/Date.h"
#include "sessions/LevelLogEntry.h"
#include "sessions/CueRecord.h"

// A session's level log and cue runs as comma-separated text for a spreadsheet: a header
// row, local times, one decimal for every level and a decimal point whatever the locale,
// CR LF line ends.
namespace viruro::CSVExporter {

std::string levels(const std::vector<LevelLogEntry>& entries);

// A record still running is measured up to `exportTime`, the moment of export.
std::string cues(const std::vector<CueRecord>& records, Date exportTime);

// Every field escaped, fields joined by ",", each row ended by CR LF.
std::string encode(const std::vector<std::vector<std::string>>& rows);

// The field in double quotes, its own quotes doubled, when it holds a comma, a double quote
// or a line break of any kind; otherwise unchanged.
std::string escape(std::string_view field);

// "<session name> – Levels.csv" or "… – Cues.csv", with "/" and NUL in the name replaced
// so the name stays one file name, and double quotes made single, which a save dialog
// would otherwise read as the quoting of several names.
std::string suggestedFileName(std::string_view sessionName, bool levels);

} // namespace viruro::CSVExporter
