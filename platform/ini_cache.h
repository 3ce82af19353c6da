#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace korvelin {

class IniDocument;

// The INI files this process reads, each kept parsed with the stamp of the
// file it was read from (device, inode, size, times of last write and last
// change, to the nanosecond), so that every read still sees the file as it
// is on disk at that moment while an unchanged file costs one stat and no
// parsing.
//
// One change escapes a stamp: a rewrite in place, to the same size, within
// one tick of the file system's clock. A copy is therefore trusted only when
// the file had last changed at least one coarsest tick (two seconds) before
// the copy was read; until then every read reads the bytes again and keeps
// the parsed copy only when they are the same. Our own writes replace the
// file, which gives it another inode, and a file being edited is never
// trusted: the cost of the rule is one read of a file changed in the last
// two seconds, never a stale value. It takes the file system's clock to agree
// with ours within those two seconds (a network share whose server's clock
// is further off can hide such a rewrite).
namespace ini_cache {

// The file at path as it is on disk now. A missing file is an empty
// document; nullptr when the file is there but cannot be read.
std::shared_ptr<const IniDocument> current(const QString &path);

// The file's section names as IniDocument::sectionNames(bufferSize) gives
// them for the file as it is on disk now. A list that fills the buffer
// within the file's first part is taken from the lines read so far: a
// large catalogue's names beyond the buffer, and the rest of its bytes,
// are never looked at. Empty where current() gives nullptr.
QList<QByteArray> sectionNames(const QString &path, int bufferSize);

// A write through the INI service has just put these bytes into the file.
void written(const QString &path, const QByteArray &bytes);
// The same, with the bytes already parsed.
void written(const QString &path, IniDocument document);

// How often this process has read a file's bytes through current(): tests
// and benchmarks see with it what an unchanged file costs.
quint64 diskReads();

} // namespace ini_cache

} // namespace korvelin
