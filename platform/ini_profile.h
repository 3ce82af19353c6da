#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace korvelin {

class IniDocument;

// Changes to one INI file that IniProfile::apply makes in one write, so that
// a reader (or a crash) sees the file with all of them or with none. They
// are made in the order given, each with the result that the single call
// of the same name would have.
class IniChanges {
public:
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void eraseSection(QByteArrayView section);

private:
    friend class IniProfile;
    struct Change {
        QByteArray section;
        QByteArray key;
        QByteArray value;
        bool erasesSection;
    };
    QList<Change> m_changes;
};

// An INI file read and written with the rules of the Windows private-profile
// functions, because the monitor reads the same files through them: names
// compare without regard to the case of A-Z, a write changes only the bytes
// it touches, new keys go after the section's last key, new sections at the
// end. Names and values are Windows-1252 bytes.
//
// Every call sees the file as it is on disk at that moment (a change by
// another program is seen by the next call), but an unchanged file is read
// and parsed once: the parsed file is kept and checked against the file's
// stamp with one stat per call (platform/ini_cache.h). Every write is on disk
// when the call returns, and updates the kept copy. A write
// goes to a sibling file that then replaces the old one, so the file is never
// left half-written.
//
// A failed write raises PlatformError "nach <name> kann nicht geschrieben
// werden", <name> being the file name as given. Names and values that would
// change other entries of the file (a section holding "]" or a line end, a
// key holding "=" or a line end or beginning with "[" or ";", a value holding a line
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
    // Makes all the changes in one replace of the file. Every value is
    // checked first: a refusal writes nothing. When nothing would change
    // (only sections removed that are not there), the file is not touched.
    void apply(const IniChanges &changes);

    // One read of the file for several lookups (same results as the calls
    // above would give at this moment). A missing file gives an empty one.
    IniDocument load() const;

private:
    QString m_fileName;
    QString m_path;
};

} // namespace korvelin
