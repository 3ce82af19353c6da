#pragma once

#include <QString>

namespace korvelin {

// The entry of `directory` that is named `fileName` whatever the case of its
// letters, as a Windows directory finds a file: anything but a directory
// counts (a broken link too). Where several spellings are there, the first
// in the order of their names' characters; an empty string where none is.
//
// Read with one pass over the directory and no Qt directory listing:
// a watching monitor looks for its profile on every poll.
QString entryNamedInAnyCase(const QString &directory, const QString &fileName);

} // namespace korvelin
