#pragma once

#include <QString>

namespace viruro {

// A replay time as the transport bar and the overview strip write it.
namespace ReplayTime {

// Whole seconds, halves to the even neighbour: "0:00", "59:59", "60:00" below an hour
// (minutes unpadded and unlimited), "1:02:05" from 3600 s on. The form is chosen before
// rounding; negative times and times that are not a number read 0:00.
QString format(double seconds);

} // namespace ReplayTime
} // namespace viruro
