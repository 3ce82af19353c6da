#pragma once

#include "monitor/monitor_poll.h"

#include <QString>

#include <optional>

// The running monitor's current status, for `tgwatch status` and other
// programs of the user: a small file of "key=value" lines (state, address,
// type, since, checked, reason, brand, source, otherAddress, otherSource,
// pid, written, interval, refresh),
// replaced whole on every change and at least every `refresh` seconds.
// It never holds the router password.
namespace korvelin::monitor {

// What the writer promises: it polls every `intervalSeconds` and rewrites
// the file at least every `refreshSeconds`, changed or not.
struct StatusPromise {
    int intervalSeconds = 0;
    int refreshSeconds = 0;
};

struct StatusFile {
    MonitorStatus status;
    qint64 pid = 0;
    QDateTime written;
    StatusPromise promise;
};

bool writeStatus(const QString &path, const MonitorStatus &status, const StatusPromise &promise = {});
std::optional<MonitorStatus> readStatus(const QString &path);
std::optional<StatusFile> readStatusFile(const QString &path);

// Why the monitor that wrote `file` does not answer, or nothing when it
// does: its process is gone or stopped (SIGSTOP, a debugger), or the file
// is older than the writer's promise plus three poll intervals (a monitor
// that hangs). In the user's language.
std::optional<QString> writerNotAnswering(const StatusFile &file, const QDateTime &now);

} // namespace korvelin::monitor
