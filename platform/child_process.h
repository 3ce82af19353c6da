#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace korvelin {

// How a runAndWait went. errorText is the system's own text for the reason
// the program could not be started ("No such file or directory"), empty
// when it was started. stopped: the caller gave up waiting, and the program
// was ended before it had finished. exitCode: what the program returned when
// it ended by itself; -1 when it was ended by a signal, stopped, or could not
// be waited for.
struct ChildRun {
    bool started = false;
    QString errorText;
    bool stopped = false;
    int exitCode = -1;
    int error = 0; // errno of a failed start
};

// Asked after each round of window messages during a wait; true ends the
// wait early.
using StopWaiting = std::function<bool()>;

// Starts a program with its arguments and waits until it has ended, on the
// calling (GUI) thread: every 50 ms it tests whether the program has ended,
// and after each test that finds it still running it handles pending window
// messages, so windows repaint, timers fire and buttons work meanwhile. A
// handler run from there may call runAndWait again; that inner run is waited
// for first. When the program can no longer be waited for (someone else
// collected it), the wait ends.
//
// When stopWaiting says so, the program is asked to terminate, killed if it
// has not ended after a short grace, and the run reports stopped. Programs
// the program started itself are ended with it.
ChildRun runAndWait(const QString &program, const QStringList &arguments,
                    const StopWaiting &stopWaiting = {});

} // namespace korvelin
