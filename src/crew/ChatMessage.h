#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "common/Date.h"
#include "common/Json.h"
#include "common/Uuid.h"
#include "crew/QuickAlert.h"

namespace viruro {

// One entry of the crew chat, the same on every station.
struct ChatMessage {
    // The longest text a station sends or keeps, in characters (grapheme clusters).
    static constexpr std::size_t maximumTextLength = 2000;

    Uuid id;                // identity across all stations; duplicates are recognised by it
    std::string sender;     // station name of the writer
    std::string text;       // trimmed by the sender
    Date date{};            // the sender's clock when written; the chat is ordered by it
    bool isUrgent = false;  // stored, not derived from the alert
    std::optional<QuickAlert> alert;
    std::optional<std::string> cue;         // label of the QLab cue running when written
    std::vector<std::string> acknowledgedBy; // station names, in order of arrival, each once

    bool operator==(const ChatMessage&) const = default;

    // A new message: a random identity, no acknowledgements, the text cut to its limit.
    static ChatMessage make(std::string sender, std::string text, Date date, bool isUrgent = false,
        std::optional<QuickAlert> alert = std::nullopt, std::optional<std::string> cue = std::nullopt);

    // `text` cut after maximumTextLength characters, never inside one.
    static std::string limitedText(std::string text);
    // The characters (grapheme clusters) of `text`, as the limit counts them.
    static std::size_t textLength(const QString& text);

    Json toJson() const;
    // Throws JsonDecodingError on a missing required key, a wrong type, a bad identity or
    // alert. The text is cut to its limit.
    static ChatMessage fromJson(const Json& json);
};

} // namespace viruro
