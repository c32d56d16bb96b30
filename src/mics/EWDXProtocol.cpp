/*
 * Interprets EW-DX state messages: apply parses one JSON object whose keys are resource paths,
 * splits each key into segments, reads a channel index from the second segment, and updates a copy
 * of that channel's state before storing it back. The warning sets a state holds are matched
 * against fixed names to derive the signal, low-signal and low-battery flags. channelCount and
 * subscriptionPaths tell the receiver client how many channels to subscribe and which resources of
 * each.
 */
#include "mics/EWDXProtocol.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/NumberText.h"

namespace viruro::EWDXProtocol {

namespace {

const std::set<std::string>& dropoutWarnings()
{
    static const std::set<std::string> warnings{"NoLink"};
    return warnings;
}

const std::set<std::string>& lowSignalWarnings()
{
    static const std::set<std::string> warnings{"LowSignal"};
    return warnings;
}

bool holdsAny(const std::set<std::string>& warnings, const std::set<std::string>& wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return warnings.contains(w); });
}

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running while start equals the size lets the last segment after the final slash be taken;
    // empty segments are dropped, so "/channel//0/warnings" gives channel, 0 and warnings.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A decimal integer, sign allowed, within the index range; anything else is no index.
std::optional<int> channelIndex(std::string_view text)
{
    // A plus sign is removed only when a digit follows, so "+2" parses as 2 while a lone "+" is
    // passed on unchanged.
    if (text.size() > 1 && text.front() == '+' && std::isdigit(static_cast<unsigned char>(text[1])))
        text.remove_prefix(1);
    auto value = NumberText::parseInteger(text);
    // Negative values and values of 64 or more give no index.
    if (!value || *value < 0 || *value >= kChannelIndexLimit)
        return std::nullopt;
    return static_cast<int>(*value);
}

// The strings of an array; any other value, or an array holding anything else, is no warning.
std::set<std::string> warnings(const nlohmann::json& value)
{
    std::set<std::string> set;
    if (!value.is_array())
        return set;
    for (const auto& element : value) {
        if (!element.is_string())
            return {};
        set.insert(element.get<std::string>());
    }
    return set;
}

} // namespace

bool ChannelState::hasSignal() const
{
    return hasReported && !holdsAny(channelWarnings, dropoutWarnings());
}

bool ChannelState::lowSignal() const
{
    return holdsAny(channelWarnings, lowSignalWarnings());
}

bool ChannelState::lowBattery() const
{
    return transmitterWarnings.contains("LowBattery");
}

int channelCount(std::string_view product)
{
    std::string upper(product);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Upper-casing first lets "4ch" or "4Ch" match too.
    return upper.find("4CH") != std::string::npos ? 4 : 2;
}

std::array<std::string, 4> subscriptionPaths(int channel)
{
    std::string index = std::to_string(channel);
    return {"/channel/" + index + "/warnings", "/transmitters/" + index + "/warnings", "/channel/" + index,
        "/channel/" + index + "/signalQualityIndicator"};
}

std::set<int> apply(std::string_view message, ChannelStates& states)
{
    // Not the project's ordered JSON: the members' order carries no meaning here.
    nlohmann::json document = nlohmann::json::parse(message, nullptr, false);
    std::set<int> touched;
    if (document.is_discarded() || !document.is_object())
        return touched;
    for (const auto& [key, value] : document.items()) {
        std::string_view path = key;
        // Removing four characters keeps the slash: "/api/channel/1" becomes "/channel/1".
        if (path.starts_with("/api/"))
            path.remove_prefix(4);
        std::vector<std::string_view> parts = components(path);
        if (parts.size() < 2)
            continue;
        auto index = channelIndex(parts[1]);
        if (!index)
            continue;
        // Working on a copy means a key skipped below creates no entry for a new index and leaves
        // an existing state unchanged.
        ChannelState state = states.contains(*index) ? states.at(*index) : ChannelState{};
        if (parts.size() == 2) {
            if (parts[0] != "channel")
                continue;
            if (value.is_object()) {
                auto name = value.find("name");
                // A missing, non-string or empty name keeps the name already held.
                if (name != value.end() && name->is_string() && !name->get_ref<const std::string&>().empty())
                    state.name = name->get<std::string>();
            }
        } else if (parts[0] == "channel" && parts[2] == "warnings") {
            state.channelWarnings = warnings(value);
            // Only the channel's own warnings mark it as reported; transmitter warnings alone
            // leave hasSignal false.
            state.hasReported = true;
        } else if (parts[0] == "transmitters" && parts[2] == "warnings") {
            state.transmitterWarnings = warnings(value);
        } else {
            continue;
        }
        states.insert_or_assign(*index, std::move(state));
        // Several keys naming one index add it only once.
        touched.insert(*index);
    }
    return touched;
}

} // namespace viruro::EWDXProtocol
