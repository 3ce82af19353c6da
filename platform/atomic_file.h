#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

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
// included, leaves the old file untouched and returns false, with errno
// telling why.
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
// the same way. The old bytes are kept as an undo copy in the user's state
// directory while the file is rewritten (undo_copy.h): a kill at any point
// leaves a file that every reader of the INI service sees all old or all
// new. Where no undo copy can be kept, the write is refused.
//
// A file whose owner may not write it counts as read-only and is refused, as
// Windows refuses a file with the read-only attribute; this holds for root
// too, who could otherwise replace any file.
bool writeFileAtomically(const QString &path, QByteArrayView bytes, FileAccess access = FileAccess::AsUsual);

bool isReadOnlyFile(const QString &path);

// After a kill: removes the siblings that killed writes of these files left
// behind (never one whose writer still runs), and puts back every file whose
// rewrite in place was cut short. Run at each start of the programs, so
// that a sibling (which may hold a secret) does not wait for the next write
// of the same file.
void tidyUnfinishedWrites(const QStringList &paths);

// Whether a file name is one of the siblings that writeFileAtomically makes
// for the file named `target` (tests, and the stale-sibling cleanup).
bool isWriteSiblingOf(const QString &fileName, const QString &target);

} // namespace korvelin
