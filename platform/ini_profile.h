#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace korvelin {

class IniDocument;

// An INI file read and written with the rules of the Windows private-profile
// functions, because the monitor reads the same files through them: names
// compare without regard to the case of A-Z, a write changes only the bytes
// it touches, new keys go after the section's last key, new sections at the
// end. Names and values are Windows-1252 bytes.
//
// Every call reads the file afresh (a change by another program is seen by
// the next call) and every write is on disk when the call returns. A write
// goes to a sibling file that then replaces the old one, so the file is never
// left half-written.
//
// A failed write raises PlatformError "nach <name> kann nicht geschrieben
// werden", <name> being the file name as given. Names and values that would
// change other entries of the file (a section holding "]" or a line end, a
// key holding "=" or a line end or beginning with "[", a value holding a line
// end) are refused with a PlatformError before anything is written.
class IniProfile {
public:
    // Lists of names go through a buffer of this many bytes, values through
    // the second: what does not fit is cut as Windows cuts it.
    static constexpr int kListBufferSize = 16384;
    static constexpr int kValueBufferSize = 2048;

    // A bare file name ("Tgwatch.ini") lies in the Windows directory;
    // anything with a directory part is used as it is.
    explicit IniProfile(QString fileName);

    // The name as given (used in error texts) and the resolved path.
    const QString &fileName() const { return m_fileName; }
    const QString &path() const { return m_path; }

    QList<QByteArray> sectionNames() const;
    QList<QByteArray> keyNames(QByteArrayView section) const;
    QByteArray readString(QByteArrayView section, QByteArrayView key,
                          QByteArrayView defaultValue) const;

    void writeString(QByteArrayView section, QByteArrayView key,
                     QByteArrayView value);
    // Several keys of one section in one replace of the file: every value is
    // written, in order and as writeString would write it, or (a refusal, a
    // failed write) none is.
    void writeStrings(QByteArrayView section,
                      const QList<QPair<QByteArray, QByteArray>> &keysAndValues);
    // Raises the refusal writeString would raise for these, writing nothing:
    // a caller with several values checks them all before the first write.
    void checkWritable(QByteArrayView section, QByteArrayView key,
                       QByteArrayView value) const;
    void eraseSection(QByteArrayView section);

    // One read of the file for several lookups (same results as the calls
    // above would give at this moment). A missing file gives an empty one.
    IniDocument load() const;

private:
    QString m_fileName;
    QString m_path;
};

} // namespace korvelin
