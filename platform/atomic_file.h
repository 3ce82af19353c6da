#pragma once

#include <QByteArrayView>
#include <QString>

namespace korvelin {

// Replaces (or creates) a file with the given bytes without ever leaving a
// truncated or half-written file behind: the bytes go to a sibling file,
// which is then renamed over the old one. An existing file keeps its
// permissions. Returns false when the file could not be written; the old
// file is then untouched.
//
// A file whose owner may not write it counts as read-only and is refused, as
// Windows refuses a file with the read-only attribute; this holds for root
// too, who could otherwise replace any file.
bool writeFileAtomically(const QString &path, QByteArrayView bytes);

bool isReadOnlyFile(const QString &path);

} // namespace korvelin
