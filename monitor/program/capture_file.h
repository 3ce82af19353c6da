#pragma once

#include "status_fetch.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tgwatch {

// The capture as the configuration tool reads it: four lines of this
// program's own, each ended by CR LF (title with the argument, the time, the
// URL fetched, the result), then the page bytes exactly as received. The tool
// drops the four lines without looking at them; they are for people.
QByteArray captureBytes(const QString &argument, const QDateTime &time, const StatusFetch &fetch);

} // namespace tgwatch
