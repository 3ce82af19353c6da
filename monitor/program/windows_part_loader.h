#pragma once

// Loads the monitor's windowed part (windows_part.h) and runs it. Its bytes
// are linked into this executable and loaded from memory: Korvelin copies
// the one file `tgwatch` into the Windows directory, and that copy must
// bring up its windows as well as the one it was copied from. The modes
// without windows never touch those bytes, so they stay on disk.
namespace tgwatch {

// The windowed monitor's exit code, or 2 with the reason on standard error
// when there is no display or the part cannot be loaded.
int runWindowsPart(int &argc, char **argv);

} // namespace tgwatch
