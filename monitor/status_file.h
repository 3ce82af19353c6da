#pragma once

#include "monitor/monitor_poll.h"

#include <QString>

#include <optional>

// The running monitor's current status, for `tgwatch status` and other
// programs of the user: a small file of "key=value" lines (state, address,
// type, since, checked, reason, brand, pid), replaced whole on every change.
// It never holds the router password.
namespace korvelin::monitor {

bool writeStatus(const QString &path, const MonitorStatus &status);
std::optional<MonitorStatus> readStatus(const QString &path);

} // namespace korvelin::monitor
