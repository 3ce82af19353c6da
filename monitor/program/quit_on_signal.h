#pragma once

// SIGTERM, SIGINT and SIGHUP end the monitor's event loop instead of the
// process, so that the monitor ends its hook (and what the hook started) on
// the way out. The handler only writes a byte into a pipe; the event loop
// reads it and ends, whatever its windows say: an application's quit asks
// every window to close first, and the status window, which hides into the
// tray instead, could refuse it, so that a logout or `kill` left the
// monitor running.
namespace tgwatch {

// Once the application object exists.
void quitOnSignals();

} // namespace tgwatch
