#pragma once

#include <QByteArray>

#include <optional>

namespace korvelin {

// All bytes of an open file descriptor, read from its current position to its
// end; nothing when a read fails. A large file is read into memory that the
// system may back with large pages, so that a catalogue of many megabytes
// costs a handful of page faults, not one per 4 KB.
std::optional<QByteArray> readWholeFile(int fd);

} // namespace korvelin
