#pragma once

#include <mutex>

namespace viruro::FftwPlanner {

// FFTW's planner is not thread-safe: every plan creation and destruction holds this lock.
std::mutex& mutex();

} // namespace viruro::FftwPlanner
