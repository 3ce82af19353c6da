#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// The small system-call steps that the file writers (atomic replace, undo
// copy) share.
namespace korvelin {

// Writes all bytes at the offset, across short writes and interruptions.
// False (and errno) when the system refuses; a write of nothing counts as EIO.
bool writeAllAt(int fd, QByteArrayView bytes, off_t offset);

// Makes a rename or unlink in the directory durable (an fsync of the
// directory); failures are ignored, the file's own data is synced already.
void syncDirectory(const QString &directory);

} // namespace korvelin
