#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace viruro {

// A predefined crew alert sent with one tap. The raw values are the case names, as sent.
enum class QuickAlert { micDead, swappingPack, feedback, standBy, done };

// In the order the quick-alert bar shows them.
inline constexpr std::array<QuickAlert, 5> allQuickAlerts{
    QuickAlert::micDead, QuickAlert::swappingPack, QuickAlert::feedback, QuickAlert::standBy, QuickAlert::done};

std::string_view rawValue(QuickAlert alert);
// Exact match only; any other text is no alert.
std::optional<QuickAlert> quickAlertFromRawValue(std::string_view raw);
std::string_view title(QuickAlert alert);
// The name of the symbol the alert bar draws for it.
std::string_view systemImage(QuickAlert alert);
bool isUrgent(QuickAlert alert);
// Whether the alert names a microphone when one is picked.
bool takesMic(QuickAlert alert);

// The chat text of the alert: "<title>: <mic>" when it takes a microphone and one is named
// (a name of blanks counts and is kept as it is), otherwise the title alone.
std::string text(QuickAlert alert, const std::optional<std::string>& mic);

} // namespace viruro
