#pragma once

#include <QString>

#include <cstdio>

namespace korvelin::monitor {

// One line of the monitor's own output on a terminal (stdout or stderr), in
// the locale's encoding, flushed at once so that lines of two streams and of
// a hook keep their order.
void printLine(std::FILE *to, const QString &text);

} // namespace korvelin::monitor
