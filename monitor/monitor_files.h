#pragma once

#include <QString>

// Where the monitor keeps its own files on Linux. None of them holds the
// router password; all are created readable by the user only.
namespace korvelin::monitor {

// $XDG_STATE_HOME/tgwatch (default ~/.local/state/tgwatch), created on
// first use: the history and the hook's output.
QString stateDirectory();
// $XDG_RUNTIME_DIR/tgwatch, else the state directory: the lock and the
// running monitor's current status, which go with the session.
QString runtimeDirectory();

QString historyPath(); // history.log
QString hookLogPath(); // hook.log
QString statusPath();  // status (the running monitor's current state)
QString lockPath();    // tgwatch.lock
// The windowed monitor's local socket, by which a second start asks it to
// show its status window.
QString windowSocketPath(); // window

} // namespace korvelin::monitor
