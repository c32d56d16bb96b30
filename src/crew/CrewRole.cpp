/*
 * Keeps each crew role's raw value, title and settings summary as one row of a table. It answers
 * lookups by role and column, or from raw text back to a role.
 */
#include "crew/CrewRole.h"

#include "common/EnumTable.h"

namespace viruro {

namespace {

// Names the text columns of each row, in the order the rows list them.
enum Column : std::size_t { rawText, titleText, summaryText };

constexpr EnumTable<CrewRole, 3, 3> roles{{{
    {CrewRole::standalone,
        {"standalone", "Standalone", "This computer measures on its own and doesn't join a crew."}},
    {CrewRole::primary,
        {"primary", "Primary (FOH)",
            "This computer measures with its own microphone and QLab, and shares the level, spectrum, cues, Dante "
            "and radio-mic alerts with every secondary on the network. Only the primary records sessions."}},
    {CrewRole::secondary,
        {"secondary", "Secondary",
            "This computer shows the primary's level, spectrum, cues, Dante and radio-mic alerts, and doesn't use "
            "its own microphone or QLab."}},
}}};

} // namespace

std::string_view rawValue(CrewRole role)
{
    return roles.text(role, rawText);
}

std::optional<CrewRole> crewRoleFromRawValue(std::string_view raw)
{
    // The reverse lookup over the raw-value column; text that matches no row yields no role.
    return roles.value(raw);
}

std::string_view title(CrewRole role)
{
    return roles.text(role, titleText);
}

std::string_view summary(CrewRole role)
{
    return roles.text(role, summaryText);
}

} // namespace viruro
