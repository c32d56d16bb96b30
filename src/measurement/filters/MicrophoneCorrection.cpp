/*
 * Reads a microphone's correction from the text of a maker's file. The text is split into lines on
 * any Unicode line break and trimmed of Unicode spaces, and the sensitivity line, comment lines
 * and two-number data lines are told apart. The points are then sorted, de-duplicated and checked
 * against plausible limits. The same normalising and checks apply to corrections read from JSON.
 * Lookups interpolate between points on a logarithmic frequency axis and report the response
 * relative to its value at 1 kHz.
 */
#include "measurement/filters/MicrophoneCorrection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "common/NumberText.h"

namespace viruro {

namespace {

// Every line break of Unicode, in UTF-8.
constexpr std::array<std::string_view, 7> kLineBreaks{
    "\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

// Tab and every space separator of Unicode, in UTF-8.
constexpr std::array<std::string_view, 18> kHorizontalSpaces{" ", "\t", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80",
    "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

// A trimmed line whose first character is any of these is skipped as a comment.
constexpr std::string_view kCommentMarks = "*#\";/";

// Makers' files carry the gain of the microphone's preamplifier on such a line.
constexpr std::string_view kSensitivityMarker = "sens factor";

// Used by problem(): every |response| must be strictly below 40 dB, every frequency below 100 kHz,
// and there must be at least 3 points.
constexpr double kMaximumResponse = 40;       // dB
constexpr double kMaximumFrequency = 100000;  // Hz
constexpr std::size_t kMinimumPointCount = 3;

// Runs of breaks yield no empty lines. "a\r\nb" splits at "\r" and then at "\n", giving just "a"
// and "b". A line of spaces alone is kept here and emptied by trimmed().
std::vector<std::string_view> nonEmptyLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t breakLength = 0;
        for (std::string_view lineBreak : kLineBreaks) {
            if (text.substr(i).starts_with(lineBreak)) {
                breakLength = lineBreak.size();
                break;
            }
        }
        if (breakLength == 0) {
            ++i;
            continue;
        }
        if (i > start)
            lines.push_back(text.substr(start, i - start));
        i += breakLength;
        start = i;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Repeats until a full pass changes nothing, because a space listed earlier can sit behind one
// listed later. "\t 1" loses the tab in the first pass and the space only in the second.
std::string_view trimmed(std::string_view line)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::string_view space : kHorizontalSpaces) {
            if (line.starts_with(space)) {
                line.remove_prefix(space.size());
                changed = true;
            }
            if (line.ends_with(space)) {
                line.remove_suffix(space.size());
                changed = true;
            }
        }
    }
    return line;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, and only for ASCII, so the needle must already be lowercase.
bool containsIgnoringCase(std::string_view text, std::string_view lowerNeedle)
{
    auto found = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
        [](char a, char b) { return asciiLower(a) == b; });
    return found != text.end();
}

// A decimal number with an optional sign, "+" included.
std::optional<double> readNumber(std::string_view text)
{
    // Drops one leading '+' before parsing; a second sign after it, as in "+-3", is refused.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-'))
            return std::nullopt;
    }
    return NumberText::parseDouble(text);
}

// The number that starts the rest of the line after the first `mark`.
std::optional<double> firstNumber(char mark, std::string_view line)
{
    auto position = line.find(mark);
    if (position == std::string_view::npos)
        return std::nullopt;
    // Keeps only the run of digits, signs and dots. "Sens Factor =-1.5dB" yields "-1.5", so −1.5;
    // a line with no '=' gives none.
    std::string_view rest = trimmed(line.substr(position + 1));
    std::size_t length = 0;
    while (length < rest.size()) {
        char c = rest[length];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            break;
        ++length;
    }
    return readNumber(rest.substr(0, length));
}

std::optional<MicrophoneCorrection::Point> dataPoint(std::string_view line)
{
    std::string fields(line);
    // Commas and semicolons count as separators, so "1000,0.5,90" yields the fields "1000" and
    // "0.5".
    std::replace(fields.begin(), fields.end(), ',', ' ');
    std::replace(fields.begin(), fields.end(), ';', ' ');
    std::array<std::string_view, 2> firstTwo;
    std::size_t found = 0;
    std::string_view rest = fields;
    while (found < firstTwo.size()) {
        auto begin = rest.find_first_not_of(" \t");
        if (begin == std::string_view::npos)
            break;
        rest.remove_prefix(begin);
        // When no separator follows, find_first_of returns npos, and the min makes the field run
        // to the end.
        auto end = std::min(rest.find_first_of(" \t"), rest.size());
        firstTwo[found++] = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    if (found < firstTwo.size())
        return std::nullopt;
    // Extra columns are ignored. A line with fewer than two fields, or with a non-numeric one,
    // gives no point.
    auto frequency = readNumber(firstTwo[0]);
    auto response = readNumber(firstTwo[1]);
    if (!frequency || !response)
        return std::nullopt;
    return MicrophoneCorrection::Point{*frequency, *response};
}

// Sorted by frequency (file order among equals), without non-positive frequencies, and with
// only the first point of each repeated frequency.
std::vector<MicrophoneCorrection::Point> normalised(std::vector<MicrophoneCorrection::Point> points)
{
    std::stable_sort(points.begin(), points.end(),
        [](const auto& a, const auto& b) { return a.frequency < b.frequency; });
    std::vector<MicrophoneCorrection::Point> kept;
    kept.reserve(points.size());
    for (const auto& point : points) {
        // The negated test also drops NaN frequencies, which compare false against 0.
        if (!(point.frequency > 0))
            continue;
        // After the stable sort the earlier line wins. Points 100:1, 50:2, 100:3, −5:0 become 50:2
        // and 100:1.
        if (!kept.empty() && kept.back().frequency == point.frequency)
            continue;
        kept.push_back(point);
    }
    return kept;
}

std::optional<MicrophoneCorrection::ParseError> problem(const std::vector<MicrophoneCorrection::Point>& points)
{
    // The count is checked before the values, so too few points are reported even when one value
    // is also implausible.
    if (points.size() < kMinimumPointCount)
        return MicrophoneCorrection::ParseError::tooFewPoints;
    if (points.size() > MicrophoneCorrection::maximumPointCount)
        return MicrophoneCorrection::ParseError::tooManyPoints;
    for (const auto& point : points) {
        bool plausible = std::isfinite(point.frequency) && std::isfinite(point.response)
            && std::abs(point.response) < kMaximumResponse && point.frequency < kMaximumFrequency;
        if (!plausible)
            return MicrophoneCorrection::ParseError::implausibleValues;
    }
    return std::nullopt;
}

const char* describe(MicrophoneCorrection::ParseError error)
{
    switch (error) {
    case MicrophoneCorrection::ParseError::noData:
        return "no frequency and response columns";
    case MicrophoneCorrection::ParseError::tooFewPoints:
        return "too few frequencies";
    case MicrophoneCorrection::ParseError::implausibleValues:
        return "values outside the range of a measurement microphone";
    case MicrophoneCorrection::ParseError::fileTooLarge:
        return "a file too large for a correction";
    case MicrophoneCorrection::ParseError::tooManyPoints:
        return "too many frequencies";
    }
    // Reached only for a value outside the named enumerators.
    return "unreadable correction";
}

} // namespace

MicrophoneCorrection::ParseFailure::ParseFailure(ParseError error) : std::runtime_error(describe(error)), error_(error)
{
}

MicrophoneCorrection::MicrophoneCorrection(std::string name, std::vector<Point> points, std::optional<double> sensitivityFactor)
    : name(std::move(name))
    , points(std::move(points))
    , sensitivityFactor(sensitivityFactor)
{
    // Only sorts: neither duplicates nor implausible values are removed here. rawResponse relies
    // on this order.
    std::stable_sort(this->points.begin(), this->points.end(),
        [](const Point& a, const Point& b) { return a.frequency < b.frequency; });
}

MicrophoneCorrection MicrophoneCorrection::parsing(std::string_view text, std::string name)
{
    // The size limit is checked before any line is scanned.
    if (text.size() > maximumFileSize)
        throw ParseFailure(ParseError::fileTooLarge);
    std::vector<Point> points;
    std::optional<double> sensitivity;
    for (std::string_view rawLine : nonEmptyLines(text)) {
        std::string_view line = trimmed(rawLine);
        // Checked before the comment marks, so a line such as "*Sens Factor=…" still sets the
        // sensitivity. A later sensitivity line replaces the value, and one without a number
        // clears it.
        if (containsIgnoringCase(line, kSensitivityMarker)) {
            sensitivity = firstNumber('=', line);
            continue;
        }
        if (line.empty() || kCommentMarks.find(line.front()) != std::string_view::npos)
            continue;
        // Lines that do not start with two numbers, such as column headers, are skipped silently.
        if (auto point = dataPoint(line))
            points.push_back(*point);
    }
    // noData is reported only when no line parsed at all. If normalising leaves fewer than 3
    // points, the error is tooFewPoints instead.
    if (points.empty())
        throw ParseFailure(ParseError::noData);
    points = normalised(std::move(points));
    if (auto error = problem(points))
        throw ParseFailure(*error);
    return MicrophoneCorrection(std::move(name), std::move(points), sensitivity);
}

double MicrophoneCorrection::rawResponse(double frequency) const
{
    if (points.empty())
        return 0;
    // Outside the listed range the nearest end value holds.
    if (frequency <= points.front().frequency)
        return points.front().response;
    if (frequency >= points.back().frequency)
        return points.back().response;
    std::size_t lo = 0;
    std::size_t hi = points.size() - 1;
    // Keeps points[lo].frequency ≤ frequency < points[hi].frequency until the two are neighbours.
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (points[mid].frequency <= frequency)
            lo = mid;
        else
            hi = mid;
    }
    const Point& a = points[lo];
    const Point& b = points[hi];
    // Linear in log frequency: between 100 Hz → 0 dB and 1000 Hz → 2 dB, 316.2 Hz gives about 1
    // dB.
    return a.response + (b.response - a.response) * std::log(frequency / a.frequency) / std::log(b.frequency / a.frequency);
}

double MicrophoneCorrection::response(double frequency) const
{
    // Relative to 1 kHz: a raw 1.5 dB at 8 kHz with a raw 0.5 dB at 1 kHz gives 1.0 dB.
    return rawResponse(frequency) - rawResponse(1000);
}

double MicrophoneCorrection::powerGain(double frequency) const
{
    // The inverse as a power ratio, limited to ±20 dB; a response of +3 dB gives about 0.501.
    double correction = std::clamp(response(frequency), -20.0, 20.0);
    return std::pow(10.0, -correction / 10.0);
}

MicrophoneCorrection::FrequencyRange MicrophoneCorrection::frequencyRange() const
{
    // An empty correction reports 20 Hz to 20 kHz.
    if (points.empty())
        return {20, 20000};
    return {points.front().frequency, points.back().frequency};
}

Json MicrophoneCorrection::toJson() const
{
    Json list = Json::array();
    for (const Point& point : points)
        list.push_back(Json{{"frequency", point.frequency}, {"response", point.response}});
    Json json = Json::object();
    json["name"] = name;
    json["points"] = std::move(list);
    json::putOptional(json, "sensitivityFactor", sensitivityFactor);
    return json;
}

std::optional<MicrophoneCorrection> MicrophoneCorrection::fromJson(const Json& json)
{
    // Any JSON decoding error gives no correction instead of an exception.
    try {
        auto name = json::read<std::string>(json, "name");
        std::vector<Point> points;
        for (const Json& item : json::requireArray(json::member(json, "points")))
            points.push_back({json::read<double>(item, "frequency"), json::read<double>(item, "response")});
        auto sensitivity = json::readOptional<double>(json, "sensitivityFactor");
        // A non-finite sensitivity rejects the whole correction.
        if (sensitivity && !std::isfinite(*sensitivity))
            return std::nullopt;
        // The same normalising and checks as in parsing apply here, but without the file size
        // limit. An empty list fails as too few points.
        points = normalised(std::move(points));
        if (problem(points))
            return std::nullopt;
        return MicrophoneCorrection(std::move(name), std::move(points), sensitivity);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

} // namespace viruro
