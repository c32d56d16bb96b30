#pragma once

#include <functional>

namespace viruro::MainThread {

// Queues `job` to run on the application's main thread from any thread, after the jobs
// queued before it; dropped when there is no application object. For notices from the
// sound server's threads, never for audio.
void post(std::function<void()> job);

} // namespace viruro::MainThread
