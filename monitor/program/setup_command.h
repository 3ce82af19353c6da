#pragma once

// `tgwatch setup`: the router access and the monitor's settings asked on the
// terminal, for a machine without a desktop. The current values are the
// defaults; the password is read without echo and never taken from the
// command line. Exit codes: 0 stored, 1 not stored (input ended, or the
// write failed; the reason on standard error).
namespace tgwatch {

int runSetup();

} // namespace tgwatch
