/*
 * Maps each frequency weighting to a one-letter raw value, which also serves as its displayed
 * symbol. It parses that value back, and gives a one-sentence description for each weighting.
 * Parsing searches allFrequencyWeightings through rawValue, so the two always agree for every
 * weighting in that list.
 */
#include "measurement/FrequencyWeighting.h"

namespace viruro {

std::string_view rawValue(FrequencyWeighting weighting)
{
    switch (weighting) {
    case FrequencyWeighting::a:
        return "A";
    case FrequencyWeighting::c:
        return "C";
    case FrequencyWeighting::z:
        return "Z";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to "A".
    return "A";
}

std::optional<FrequencyWeighting> frequencyWeightingFromRawValue(std::string_view raw)
{
    // The match is exact and case-sensitive, so "a" or " A" gives nullopt.
    for (auto weighting : allFrequencyWeightings)
        if (rawValue(weighting) == raw)
            return weighting;
    return std::nullopt;
}

std::string_view symbol(FrequencyWeighting weighting)
{
    return rawValue(weighting);
}

std::string_view summary(FrequencyWeighting weighting)
{
    switch (weighting) {
    case FrequencyWeighting::a:
        return "Approximates human hearing at moderate levels. Standard for noise exposure.";
    case FrequencyWeighting::c:
        return "Flatter response that includes low frequencies. Useful for loud music and peaks.";
    case FrequencyWeighting::z:
        return "No weighting. The unaltered acoustic level.";
    }
    return {};
}

} // namespace viruro
