#pragma once

// SIGTERM, SIGINT and SIGHUP end the monitor's event loop instead of the
// process, so that the monitor ends its hook (and what the hook started) on
// the way out. The handler only writes a byte into a pipe; the event loop
// reads it and quits.
namespace tgwatch {

// Once the application object exists.
void quitOnSignals();

} // namespace tgwatch
