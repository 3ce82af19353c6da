#pragma once

// The monitor's windowed part: tray icon and status window, in a shared
// module of its own so that the modes without windows never map the window
// libraries. `tgwatch` with no argument loads it (windows_part_loader.h) and
// calls its one entry.
extern "C" {

// The entry's name, as the loader looks it up.
#define TGWATCH_WINDOWS_ENTRY "tgwatchRunWindows"

// Creates the QApplication and runs the windowed monitor until it ends;
// returns the program's exit code (monitor_command.h).
using TgwatchRunWindows = int (*)(int *argc, char **argv);
}
