#pragma once

#include <functional>

namespace viruro {

class ViruroApp;

// The program's start, for main(): answers --help and --version without a window, says so
// when there is no display, brings an already running program forward instead of starting a
// second one on the same folders, then makes the application, shows its main window and runs
// until it quits. Returns the exit code.
namespace Startup {

// Runs on the application once its windows are made, before the main window shows.
using Prepare = std::function<void(ViruroApp&)>;

int run(int argc, char* argv[], const Prepare& prepare = {});

} // namespace Startup

} // namespace viruro
