#pragma once

// Turns SIGINT, SIGTERM and SIGHUP into a normal quit of the application's event loop, so
// that QCoreApplication::aboutToQuit runs (ending the show session and finishing its
// recording) instead of the process dying mid-write. Call once from main(), after the
// application object exists and before its event loop runs.
namespace viruro::TerminationSignals {

void install();

} // namespace viruro::TerminationSignals
