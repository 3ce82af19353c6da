#pragma once

#include "platform/child_process.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Asking the monitor for a capture of the router's status page and reading
// it back.
namespace korvelin::monitor {

// The monitor writes lines of its own before the page; the caller drops
// exactly this many (and the stand-in monitor writes exactly this many).
inline constexpr int kCaptureHeaderLines = 4;

// Starts the monitor's executable with its single argument (kOfflineArgument
// or kOnlineArgument) and waits for it while window messages are handled;
// stopWaiting may end the wait (and the monitor) early, see runAndWait.
// Where the Windows directory holds no monitor yet, puts the one that was
// installed with this program (next to it) there, and replaces an older
// build of ours (kMonitorBuildMark) with it, so that the captures use the
// monitor of this version. A foreign monitor, or a newer one of ours, is
// never replaced. Returns errno when a first copy failed (0 otherwise, also
// when there is nothing to copy or an old monitor could not be replaced:
// it still works).
int provideMonitor();

// Where the run did not start, errorText names the monitor's file and the
// reason in the user's language (a full Windows directory included).

ChildRun runMonitor(const QString &argument, const StopWaiting &stopWaiting = {});

// The page of a capture file in the Windows directory: its bytes with every
// line end made CR LF and the first kCaptureHeaderLines lines dropped.
// Raises PlatformError "Datei <full path> kann nicht geöffnet werden" when
// the file cannot be read.
QByteArray loadCapture(const QString &fileName);

// The lines the monitor wrote in front of the page of a capture file in the
// Windows directory (at most kCaptureHeaderLines, without their line ends):
// they say what was fetched and how it went. Empty when there is no such
// file or it cannot be read.
QList<QByteArray> captureHeaderLines(const QString &fileName);

// Every line end (CR LF, a lone CR, a lone LF) as CR LF.
QByteArray withCrLfLineEnds(QByteArrayView text);

// The text without its first `count` lines, each taking its CR LF with it. A
// last line without a line end goes as a whole; removing from an empty text
// does nothing.
QByteArray withoutFirstLines(QByteArray text, int count);

} // namespace korvelin::monitor
