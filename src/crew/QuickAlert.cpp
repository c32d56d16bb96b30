/*
 * Gives each quick alert its raw value, title, symbol name and flags from one table indexed by the
 * enum's value. It also builds the chat text from them.
 */
#include "crew/QuickAlert.h"

namespace viruro {

namespace {

struct Properties {
    std::string_view raw;
    std::string_view title;
    std::string_view systemImage;
    bool isUrgent;
    bool takesMic;
};

const Properties& properties(QuickAlert alert)
{
    // Rows follow the enum's declaration order, because the alert's numeric value is the row
    // index; reordering either one breaks every lookup.
    static constexpr std::array<Properties, allQuickAlerts.size()> table{{
        {"micDead", "Mic dead", "mic.slash.fill", true, true},
        {"swappingPack", "Swapping pack", "arrow.triangle.2.circlepath", false, true},
        {"feedback", "Feedback", "waveform.badge.exclamationmark", true, false},
        {"standBy", "Stand by", "hand.raised.fill", false, false},
        {"done", "Done", "checkmark.circle.fill", false, false},
    }};
    return table.at(static_cast<std::size_t>(alert));
}

} // namespace

std::string_view rawValue(QuickAlert alert)
{
    return properties(alert).raw;
}

std::optional<QuickAlert> quickAlertFromRawValue(std::string_view raw)
{
    // A linear search over the alerts in bar order.
    for (auto alert : allQuickAlerts)
        if (rawValue(alert) == raw)
            return alert;
    return std::nullopt;
}

std::string_view title(QuickAlert alert)
{
    return properties(alert).title;
}

std::string_view systemImage(QuickAlert alert)
{
    return properties(alert).systemImage;
}

bool isUrgent(QuickAlert alert)
{
    return properties(alert).isUrgent;
}

bool takesMic(QuickAlert alert)
{
    return properties(alert).takesMic;
}

std::string text(QuickAlert alert, const std::optional<std::string>& mic)
{
    std::string result(title(alert));
    // Example: micDead with "Lav 3" gives "Mic dead: Lav 3"; feedback with "Lav 3", or micDead
    // with an empty name, gives the title alone.
    if (takesMic(alert) && mic && !mic->empty())
        result += ": " + *mic;
    return result;
}

} // namespace viruro
