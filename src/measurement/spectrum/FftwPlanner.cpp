#include "measurement/spectrum/FftwPlanner.h"

namespace viruro::FftwPlanner {

std::mutex& mutex()
{
    // Function-local static: made on first use, shared by every FftwPlan.
    static std::mutex planner;
    return planner;
}

} // namespace viruro::FftwPlanner
