/*
 * Maps each weighting to its raw text and a summary through one table. The symbol is simply the
 * raw value, and parsing text back into a weighting goes through the same table.
 */
#include "measurement/filters/FrequencyWeighting.h"

#include "common/EnumTable.h"

namespace viruro {

namespace {

enum Column : std::size_t { rawText, summaryText };

// The rows are in enum order, and the column index comes from Column.
constexpr EnumTable<FrequencyWeighting, 2, 3> weightings{{{
    {FrequencyWeighting::a, {"A", "Approximates human hearing at moderate levels. Standard for noise exposure."}},
    {FrequencyWeighting::c, {"C", "Flatter response that includes low frequencies. Useful for loud music and peaks."}},
    {FrequencyWeighting::z, {"Z", "No weighting. The unaltered acoustic level."}},
}}};

} // namespace

std::string_view rawValue(FrequencyWeighting weighting)
{
    return weightings.text(weighting, rawText);
}

std::optional<FrequencyWeighting> frequencyWeightingFromRawValue(std::string_view raw)
{
    return weightings.value(raw);
}

std::string_view symbol(FrequencyWeighting weighting)
{
    return rawValue(weighting);
}

std::string_view summary(FrequencyWeighting weighting)
{
    return weightings.text(weighting, summaryText);
}

} // namespace viruro
