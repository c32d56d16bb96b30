#pragma once

namespace viruro {

// How the program runs: on the machine's sources, on simulated ones ("-demo"), or under a
// test host with no sources and nothing kept.
enum class RunMode { live, demo, inert };

} // namespace viruro
