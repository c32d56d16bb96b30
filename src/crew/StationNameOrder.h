#pragma once

#include <string>
#include <vector>

// The order in which station names are listed, as a file manager lists file names: letters
// without regard to case, and runs of digits by their value, so "Mon 9" comes before "Mon 10".
namespace viruro::StationNameOrder {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compare(const std::string& a, const std::string& b);
// Stable: names that compare equal keep their order.
void sort(std::vector<std::string>& names);

} // namespace viruro::StationNameOrder
