#pragma once

#include <QByteArrayView>
#include <QString>

namespace korvelin {

// Who may read a file that a write creates or replaces.
enum class FileAccess {
    // A new file gets the usual mode (what the umask leaves of 0666); a
    // replaced one keeps its mode.
    AsUsual,
    // The file holds a secret: it is made, and kept, readable and writable
    // by its owner only (0600), whatever the mode it had.
    OwnerOnly,
};

// Replaces (or creates) a file with the given bytes without ever leaving a
// truncated or half-written file behind: the bytes go to a sibling file,
// which is flushed to the disk (fdatasync), checked, and only then renamed
// over the old one. Any failure on the way, a full disk or a failed sync
// included, leaves the old file untouched and returns false.
//
// A replaced file keeps its mode, and its owner and group where this
// process may set them. The new file's modification time is later than the
// old one's, so a reader that decides by size and time whether to read a
// file again sees the change.
//
// The sibling is named "<name>.korvelin-<pid>-<random>.tmp" and is readable
// by its owner only while it is written. One that a killed writer left
// behind is removed by the next write of the same file.
//
// Where the sibling cannot be made because the directory may not be written
// but the file may, the file is rewritten in place instead, as Windows
// writes it: room for the new bytes is reserved first, so a full disk still
// fails before anything is changed, and the bytes are synced and checked
// the same way.
//
// A file whose owner may not write it counts as read-only and is refused, as
// Windows refuses a file with the read-only attribute; this holds for root
// too, who could otherwise replace any file.
bool writeFileAtomically(const QString &path, QByteArrayView bytes,
                         FileAccess access = FileAccess::AsUsual);

bool isReadOnlyFile(const QString &path);

// Whether a file name is one of the siblings that writeFileAtomically makes
// for the file named `target` (tests, and the stale-sibling cleanup).
bool isWriteSiblingOf(const QString &fileName, const QString &target);

} // namespace korvelin
