/*
 * Sums intervals into running totals, derives Leq and peak in decibels from them, and round-trips
 * the totals through keyed JSON. Leq is the mean energy per sample over every counted sample, so
 * intervals of different lengths combine weighted by their sample counts.
 */
#include "measurement/LevelStatistics.h"

#include <algorithm>

#include "measurement/MeasurementInterval.h"
#include "measurement/SPLMath.h"

namespace viruro {

void LevelStatistics::add(const MeasurementInterval& interval)
{
    // Skipping empty intervals keeps sampleCount at zero until real data arrives, and that zero is
    // what leq and peak test.
    if (interval.sampleCount < 1)
        return;
    energy += interval.energy;
    sampleCount += interval.sampleCount;
    duration += interval.duration();
    peakPower = std::max(peakPower, interval.peakPower);
    // The first counted interval sets maxLevel outright, so no artificial starting level is
    // needed.
    maxLevel = maxLevel ? std::max(interval.maxLevel, *maxLevel) : interval.maxLevel;
}

std::optional<double> LevelStatistics::leq() const
{
    if (sampleCount < 1)
        return std::nullopt;
    // For example, intervals of 4800 samples with energies 9600 and 0 give 9600 / 9600 = 1 as the
    // mean power passed to SPLMath::decibels.
    return SPLMath::decibels(energy / static_cast<double>(sampleCount));
}

std::optional<double> LevelStatistics::peak() const
{
    if (sampleCount < 1)
        return std::nullopt;
    return SPLMath::decibels(peakPower);
}

Json LevelStatistics::toJson() const
{
    Json json = Json::object();
    json["energy"] = energy;
    json["sampleCount"] = sampleCount;
    json["duration"] = duration;
    json["peakPower"] = peakPower;
    json::putOptional(json, "maxLevel", maxLevel);
    return json;
}

LevelStatistics LevelStatistics::fromJson(const Json& json)
{
    LevelStatistics statistics;
    statistics.energy = json::read<double>(json, "energy");
    statistics.sampleCount = json::read<std::int64_t>(json, "sampleCount");
    statistics.duration = json::read<double>(json, "duration");
    statistics.peakPower = json::read<double>(json, "peakPower");
    statistics.maxLevel = json::readOptional<double>(json, "maxLevel");
    return statistics;
}

} // namespace viruro
