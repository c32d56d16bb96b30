/*
 * Derives values from one reported cue: elapsed and remaining time from a sampled elapsed value or
 * from the first-seen date, timecode settings from the cue's start string and rate index, and the
 * JSON form that carries all fields across the crew link. elapsed feeds both remaining and
 * currentTimecode. adoptTiming carries timing over from an earlier copy when a fresh report of the
 * same cue replaces it.
 */
#include "qlab/QLabCue.h"

#include <algorithm>

#include "qlab/Timecode.h"

namespace viruro {

namespace {

char asciiLower(char c)
{
    // ASCII-only case folding that ignores the C locale; bytes of UTF-8 sequences pass through
    // unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of "dd:dd[:;]dd" (the part after the hours) at `pos`, or 0.
std::size_t restOfTimecodeLength(std::string_view text, std::size_t pos)
{
    // Each '0' in the pattern stands for any digit; index 6, the last separator, also accepts ';'
    // as the drop-frame mark. For "1:02:03;04" at pos 1 all nine characters match and 9 is
    // returned.
    static constexpr std::string_view pattern = ":00:00:00";
    // Too few characters left counts as no match, so the loop never reads past the end.
    if (pos + pattern.size() > text.size())
        return 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = text[pos + i];
        bool ok = pattern[i] == '0' ? isDigit(c) : (i == 6 ? (c == ':' || c == ';') : c == ':');
        if (!ok)
            return 0;
    }
    return pattern.size();
}

std::optional<Date> readOptionalDate(const Json& json, std::string_view key)
{
    // A missing key stays absent instead of becoming the reference date.
    auto seconds = json::readOptional<double>(json, key);
    if (!seconds)
        return std::nullopt;
    return DateText::fromReferenceSeconds(*seconds);
}

} // namespace

bool QLabCue::isTimecodeCue() const
{
    static constexpr std::string_view word = "timecode";
    // A search with a lowercasing comparator matches "Timecode", "TIMECODE" and "MyTimecodeCue"
    // alike.
    auto it = std::search(type.begin(), type.end(), word.begin(), word.end(),
        [](char a, char b) { return asciiLower(a) == b; });
    return it != type.end();
}

std::string QLabCue::displayName() const
{
    if (!name.empty())
        return name;
    // An unnamed cue of type "Audio" displays as "Untitled Audio Cue".
    return "Untitled " + type + " Cue";
}

double QLabCue::elapsed(Date date) const
{
    if (actionElapsed && sampledAt) {
        if (isPaused)
            return *actionElapsed;
        // Extrapolates the sample by the time since it arrived: 12 s sampled 3 s ago gives 15 s. A
        // date before sampledAt adds nothing.
        return *actionElapsed + std::max(0.0, (date - *sampledAt).count());
    }
    // Without both a sample and its arrival time, the cue counts from when the program first saw
    // it.
    return std::max(0.0, (date - startedAt).count());
}

std::optional<double> QLabCue::remaining(Date date) const
{
    // !(x > 0) rejects NaN as well as zero and negatives. With a duration of 60 and an elapsed
    // time of 75 the result is 0, not -15.
    if (!duration || !(*duration > 0))
        return std::nullopt;
    return std::max(0.0, *duration - elapsed(date));
}

std::optional<TimecodeRate> QLabCue::reportedTimecodeRate() const
{
    if (!timecodeRateIndex)
        return std::nullopt;
    return timecodeRateFromRawValue(*timecodeRateIndex);
}

std::optional<QLabTimecodeSettings> QLabCue::timecodeSettings(TimecodeRate fallbackRate) const
{
    // The fallback applies when QLab sent no rate index or one that timecodeRateFromRawValue does
    // not accept.
    TimecodeRate rate = reportedTimecodeRate().value_or(fallbackRate);
    if (!isTimecodeCue() || !timecodeStart)
        return std::nullopt;
    auto start = Timecode::fromQLabString(*timecodeStart, rate);
    if (!start)
        return std::nullopt;
    return QLabTimecodeSettings{*start, timecodeOutputType};
}

std::optional<Timecode> QLabCue::currentTimecode(Date date, TimecodeRate fallbackRate) const
{
    auto settings = timecodeSettings(fallbackRate);
    if (!settings)
        return std::nullopt;
    // The start timecode advanced by the elapsed seconds, so for a paused cue with a sample it
    // stays fixed.
    return settings->start.advanced(elapsed(date));
}

void QLabCue::adoptTiming(const QLabCue& known)
{
    // Timing always comes from the known copy; the parent and timecode fields only fill gaps, so
    // values already present in this copy win.
    isPaused = known.isPaused;
    actionElapsed = known.actionElapsed;
    duration = known.duration;
    sampledAt = known.sampledAt;
    startedAt = known.startedAt;
    if (!parentID)
        parentID = known.parentID;
    if (!timecodeStart)
        timecodeStart = known.timecodeStart;
    if (!timecodeRateIndex)
        timecodeRateIndex = known.timecodeRateIndex;
    if (!timecodeOutputType)
        timecodeOutputType = known.timecodeOutputType;
}

std::optional<std::string> QLabCue::timecodeText(std::string_view text)
{
    // Scans left to right and returns at the first digit that starts a match. "Cue 10:00:00:00"
    // yields "10:00:00:00"; "123:00:00:00" yields "23:00:00:00", since neither two nor one hour
    // digit fits from the 1.
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (!isDigit(text[pos]))
            continue;
        // Two hour digits are tried before one, as a greedy pattern would.
        if (pos + 1 < text.size() && isDigit(text[pos + 1])) {
            if (std::size_t rest = restOfTimecodeLength(text, pos + 2))
                return std::string(text.substr(pos, 2 + rest));
        }
        if (std::size_t rest = restOfTimecodeLength(text, pos + 1))
            return std::string(text.substr(pos, 1 + rest));
    }
    return std::nullopt;
}

Json QLabCue::toJson() const
{
    // Keys are written in field order under the same names fromJson reads.
    Json json = Json::object();
    json["id"] = id;
    json["number"] = number;
    json["name"] = name;
    json["type"] = type;
    json["isPaused"] = isPaused;
    json::putOptional(json, "actionElapsed", actionElapsed);
    json::putOptional(json, "duration", duration);
    if (sampledAt)
        json["sampledAt"] = DateText::referenceSeconds(*sampledAt);
    json["startedAt"] = DateText::referenceSeconds(startedAt);
    json::putOptional(json, "parentID", parentID);
    json::putOptional(json, "timecodeStart", timecodeStart);
    json::putOptional(json, "timecodeRateIndex", timecodeRateIndex);
    json::putOptional(json, "timecodeOutputType", timecodeOutputType);
    return json;
}

QLabCue QLabCue::fromJson(const Json& json)
{
    // Required keys use json::read and optional ones readOptional, matching exactly the keys
    // toJson may leave out.
    QLabCue cue;
    cue.id = json::read<std::string>(json, "id");
    cue.number = json::read<std::string>(json, "number");
    cue.name = json::read<std::string>(json, "name");
    cue.type = json::read<std::string>(json, "type");
    cue.isPaused = json::read<bool>(json, "isPaused");
    cue.actionElapsed = json::readOptional<double>(json, "actionElapsed");
    cue.duration = json::readOptional<double>(json, "duration");
    cue.sampledAt = readOptionalDate(json, "sampledAt");
    cue.startedAt = DateText::fromReferenceSeconds(json::read<double>(json, "startedAt"));
    cue.parentID = json::readOptional<std::string>(json, "parentID");
    cue.timecodeStart = json::readOptional<std::string>(json, "timecodeStart");
    cue.timecodeRateIndex = json::readOptional<std::int64_t>(json, "timecodeRateIndex");
    cue.timecodeOutputType = json::readOptional<std::int64_t>(json, "timecodeOutputType");
    return cue;
}

} // namespace viruro
