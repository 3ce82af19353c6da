#pragma once

#include "platform/descriptor.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// A file that must be rewritten in place (its directory takes no new file)
// cannot be replaced in one step: a kill while its bytes are written leaves
// old and new bytes mixed. So the old bytes are kept first, whole and synced,
// as an undo copy in the user's own state directory; the copy is dropped
// once the new bytes are on the disk. A copy that is still there when the
// file is next read tells that its rewrite was cut short, and the old bytes
// are put back before anyone reads the file: every reader sees the file all
// old or all new.
//
// A writer holds a lock on its copy while it writes; a reader that finds a
// locked copy waits for the writer (at most a few seconds), so it does not
// put back bytes under a running write. Copies are named by the file's
// device and inode, which a rewrite in place keeps, and hold the file's
// path, their length and a check sum: a copy that does not match its file
// is stale and removed.
namespace korvelin::undo_copy {

// $XDG_STATE_HOME/Orvane/undo (~/.local/state/Orvane/undo), the owner's only.
QString directory();

// The undo copy of one rewrite; dropping it says the rewrite is complete.
// A copy that is neither dropped nor destroyed (the process was killed)
// stays, and the next reader puts the old bytes back.
class Keeper {
public:
    Keeper(Keeper &&other) noexcept = default;

    // The new bytes are synced: the copy goes. False (and errno) when it
    // cannot be removed; the file then reads as the old bytes again later.
    bool drop();

    // The write failed before any byte changed: the copy goes as well.
    void discard();

private:
    friend std::optional<Keeper> keep(const QString &, QByteArrayView, std::uint64_t, std::uint64_t);
    Keeper(Descriptor fd, QString path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    Descriptor m_fd; // holds the lock that tells readers a write runs
    QString m_path;
};

// Keeps the old bytes of the file at `path` (device and inode as stat
// gives them) before it is rewritten in place. nullopt (and errno) when the
// copy cannot be made and synced: then the file must not be rewritten.
std::optional<Keeper> keep(const QString &path, QByteArrayView oldBytes, std::uint64_t device,
                           std::uint64_t inode);

// Before a read of the file at `path`: puts back the old bytes of a rewrite
// that was cut short, or waits for one that is running. Costs one stat when
// there is nothing to do.
void settle(const QString &path);

// Settles every cut-short rewrite that left a copy, and removes copies and
// half-made copies that belong to no file any more (at program start).
void settleAll();

} // namespace korvelin::undo_copy
