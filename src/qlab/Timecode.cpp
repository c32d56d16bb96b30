/*
 * Converts between frame counts within a day and hours, minutes, seconds and frames labels,
 * drop-frame counting included, and parses QLab's start-time text. Every Timecode holds a frame
 * already wrapped into zero up to frameCountPerDay, so components and formatted never see a frame
 * outside the day. fromComponents and fromQLabString rely on that wrap, and advanced turns
 * wall-clock seconds into frames at the actual rate before it wraps again.
 */
#include "qlab/Timecode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/NumberText.h"

namespace viruro {

namespace {

// Wide enough for any label built from 64-bit components, so no product can overflow.
__extension__ typedef __int128 WideInt;

// C++ % keeps the dividend's sign, so the remainder is moved up when negative: -1 at 25 fps gives
// -1 % 2160000 = -1, which becomes frame 2159999.
std::int64_t wrapped(WideInt frame, std::int64_t perDay)
{
    WideInt r = frame % perDay;
    if (r < 0)
        r += perDay;
    return static_cast<std::int64_t>(r);
}

// Only spaces and tabs are stripped; any other whitespace stays in the text.
std::string_view trimmedHorizontalSpace(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal integer with an optional sign and ASCII digits only.
std::optional<std::int64_t> parseSignedInteger(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // A '+' is removed before the call, while a '-' is kept and gives a negative result.
    if (text.front() == '+')
        text.remove_prefix(1);
    return NumberText::parseInteger(text);
}

} // namespace

Timecode::Timecode(std::int64_t frame, TimecodeRate rate)
    : frame_(wrapped(frame, frameCountPerDay(rate)))
    , rate_(rate)
{
}

std::int64_t Timecode::frameCountPerDay(TimecodeRate rate)
{
    // At 30 fps a day has 2,592,000 labels. Drop-frame skips 2 labels in each of 54 minutes an
    // hour for 24 hours, which is 2592 labels, leaving 2,589,408 frames.
    std::int64_t labels = static_cast<std::int64_t>(nominalFPS(rate)) * 86400;
    return isDropFrame(rate) ? labels - 2592 : labels;
}

Timecode Timecode::fromComponents(std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
    std::int64_t frames, TimecodeRate rate)
{
    // WideInt keeps hours × 3600 × fps from overflowing for any 64-bit input before the wrap.
    WideInt totalMinutes = WideInt(hours) * 60 + minutes;
    WideInt frame = (totalMinutes * 60 + seconds) * nominalFPS(rate) + frames;
    if (isDropFrame(rate))
        frame -= 2 * (totalMinutes - totalMinutes / 10);
    // The wide frame must be wrapped before it fits in 64 bits, so frame_ is set directly instead
    // of through the constructor.
    Timecode result(0, rate);
    result.frame_ = wrapped(frame, frameCountPerDay(rate));
    return result;
}

std::optional<Timecode> Timecode::fromQLabString(std::string_view text, TimecodeRate rate)
{
    std::string_view trimmed = trimmedHorizontalSpace(text);

    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The loop runs one past the end so the last piece is closed. Empty pieces left by doubled or
    // edge separators are skipped, so "01::00:00" counts as three pieces, and ':' and ';' are
    // interchangeable anywhere.
    for (std::size_t i = 0; i <= trimmed.size(); ++i) {
        if (i == trimmed.size() || trimmed[i] == ':' || trimmed[i] == ';') {
            if (i > start)
                pieces.push_back(trimmed.substr(start, i - start));
            start = i + 1;
        }
    }

    const std::int64_t fps = nominalFPS(rate);
    // With three pieces the frames stay at zero from the array's initialiser; any other count
    // falls through to seconds.
    if (pieces.size() == 3 || pieces.size() == 4) {
        std::array<std::int64_t, 4> numbers{};
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            auto number = parseSignedInteger(pieces[i]);
            // A negative component would wrap round to the previous day instead of failing.
            if (!number || *number < 0)
                return std::nullopt;
            numbers[i] = *number;
        }
        // Hours have no limit here because fromComponents wraps them into the day.
        if (numbers[1] >= 60 || numbers[2] >= 60 || numbers[3] >= fps)
            return std::nullopt;
        return fromComponents(numbers[0], numbers[1], numbers[2], numbers[3], rate);
    }

    auto seconds = NumberText::parseDouble(trimmed);
    if (!seconds || *seconds < 0)
        return std::nullopt;
    // The seconds are rounded to a nominal frame: 1.52 s at 25 fps is 38.0, frame 38. A result
    // roundedInteger cannot give makes the text invalid.
    auto frame = NumberText::roundedInteger(*seconds * static_cast<double>(fps));
    if (!frame)
        return std::nullopt;
    return Timecode(*frame, rate);
}

TimecodeComponents Timecode::components() const
{
    const std::int64_t fps = nominalFPS(rate_);
    std::int64_t labels = frame_;
    // Adds back the skipped labels, 18 for each whole ten-minute block and then 2 for each dropped
    // minute in the remainder. For example, frame 1800 at 30 drop has rest 1800, and (1800 - 2) /
    // 1798 = 1 adds 2, so it reads 00:01:00;02.
    if (isDropFrame(rate_)) {
        const std::int64_t perTenMinutes = fps * 600 - 18;
        const std::int64_t perDroppedMinute = fps * 60 - 2;
        std::int64_t tens = labels / perTenMinutes;
        std::int64_t rest = labels - tens * perTenMinutes;
        labels += 18 * tens;
        if (rest >= 3)
            labels += 2 * ((rest - 2) / perDroppedMinute);
    }
    return {(labels / (fps * 3600)) % 24, (labels / (fps * 60)) % 60, (labels / fps) % 60, labels % fps};
}

std::string Timecode::formatted() const
{
    TimecodeComponents c = components();
    std::array<char, 96> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(c.hours),
        static_cast<long long>(c.minutes), static_cast<long long>(c.seconds), isDropFrame(rate_) ? ';' : ':',
        static_cast<long long>(c.frames));
    return buffer.data();
}

Timecode Timecode::advanced(double seconds) const
{
    // !(seconds > 0) is also true for NaN, which compares false with everything.
    if (!(seconds > 0) || !std::isfinite(seconds))
        seconds = 0;
    // floor counts only whole frames that have passed: 1 s at 29.97 is 29 frames, not 30.
    double frames = std::floor(seconds * actualFPS(rate_));
    if (!std::isfinite(frames))
        frames = 0;
    // Whole days change nothing; fmod is exact, so even an enormous count lands on its frame.
    double withinDay = std::fmod(frames, static_cast<double>(frameCountPerDay(rate_)));
    // Both terms are below one day's frames, so the sum cannot overflow, and the constructor wraps
    // it.
    return Timecode(frame_ + static_cast<std::int64_t>(withinDay), rate_);
}

} // namespace viruro
