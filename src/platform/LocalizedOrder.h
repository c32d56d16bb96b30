#pragma once

#include <string>
#include <vector>

#include <QString>

namespace viruro::LocalizedOrder {

// The order a file browser lists names in, in the user's locale: letters without regard to
// case, runs of digits by their numeric value ("Mic 2" before "Mic 10"). Negative, zero or
// positive like a three-way comparison.
int compare(const QString& a, const QString& b);

// Sorts UTF-8 names in that order. Stable: names it calls equal keep the order they came in.
void sort(std::vector<std::string>& names);

} // namespace viruro::LocalizedOrder
