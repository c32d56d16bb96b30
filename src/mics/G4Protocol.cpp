/*
 * Reads the receiver's replies into a Status and builds its push request. apply cuts a datagram
 * into lines at CR, LF or ";", and applyLine cuts each line into words at single spaces and lets
 * the first word pick the field it changes. Name, RF, Bat and Msg change the state; the keywords
 * in kKnownOtherKeywords are recognised but change nothing, so they still count as hearing the
 * receiver; any other line is not recognised. The Status predicates read only the warnings and the
 * RF level.
 */
#include "mics/G4Protocol.h"

#include <array>
#include <cctype>
#include <vector>

#include "common/NumberText.h"

namespace viruro::G4Protocol {

namespace {

// Replies the receiver sends that carry nothing this program follows.
constexpr std::array<std::string_view, 9> kKnownOtherKeywords{
    "RF1", "RF2", "AF", "States", "Config", "Push", "Mute", "Squelch", "Frequency"};

// Empty parts are dropped, so "RF  -60;" gives just "RF" and "-60". The loop runs one past the end
// so that the last part is closed too.
std::vector<std::string_view> split(std::string_view text, auto isSeparator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            if (i > start)
                parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// An optional sign and digits, nothing else.
std::optional<std::int64_t> decimal(std::string_view word)
{
    // A "+" is removed only when a digit follows it, so "+12" is read as "12".
    if (word.size() > 1 && word.front() == '+' && std::isdigit(static_cast<unsigned char>(word[1])))
        word.remove_prefix(1);
    return NumberText::parseInteger(word);
}

std::string trimmed(const std::string& text)
{
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool applyLine(std::string_view line, Status& status)
{
    std::vector<std::string_view> words = split(line, [](char c) { return c == ' '; });
    if (words.empty())
        return false;
    std::string_view keyword = words.front();
    std::size_t argumentCount = words.size() - 1;
    auto argument = [&](std::size_t i) { return words[i + 1]; };

    // The words are joined again with single spaces, so "Name  Lead   Vox" becomes "Lead Vox".
    if (keyword == "Name") {
        std::string joined;
        for (std::size_t i = 0; i < argumentCount; ++i) {
            if (i > 0)
                joined += ' ';
            joined += argument(i);
        }
        // Only spaces split words, so tabs or other blanks at either end are removed here.
        joined = trimmed(joined);
        status.name = joined.empty() ? std::nullopt : std::optional(joined);
    } else if (keyword == "RF") {
        status.rfLevel = argumentCount > 0 ? decimal(argument(0)) : std::nullopt;
        // The pilot keeps its last value unless a third argument is present, and it is true only
        // when that argument is exactly "1".
        if (argumentCount >= 3)
            status.pilot = argument(2) == "1";
    } else if (keyword == "Bat") {
        status.battery = argumentCount > 0 ? decimal(argument(0)) : std::nullopt;
    } else if (keyword == "Msg") {
        // Each Msg line replaces the whole set, so "Msg OK" clears every warning.
        status.warnings.clear();
        for (std::size_t i = 0; i < argumentCount; ++i) {
            if (argument(i) != "OK")
                status.warnings.insert(std::string(argument(i)));
        }
    } else {
        for (std::string_view known : kKnownOtherKeywords) {
            if (keyword == known)
                return true;
        }
        return false;
    }
    return true;
}

} // namespace

bool Status::hasSignal() const
{
    // A muted RF or an RF level that was never read means no signal.
    return !warnings.contains("RF_Mute") && rfLevel.has_value();
}

bool Status::lowSignal() const
{
    return warnings.contains("Low_RF_Signal");
}

bool Status::lowBattery() const
{
    return warnings.contains("Low_Battery");
}

std::string push(int timeout, int cycleMilliseconds, int mode)
{
    return "Push " + std::to_string(timeout) + " " + std::to_string(cycleMilliseconds) + " " + std::to_string(mode) + "\r";
}

bool apply(std::string_view text, Status& status, Date arrival)
{
    bool recognised = false;
    for (std::string_view line : split(text, [](char c) { return c == '\r' || c == '\n' || c == ';'; })) {
        if (applyLine(line, status))
            recognised = true;
    }
    // lastHeard changes only when at least one line was recognised.
    if (recognised)
        status.lastHeard = arrival;
    return recognised;
}

} // namespace viruro::G4Protocol
