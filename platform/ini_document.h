#pragma once

#include "platform/ini_profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <vector>

namespace korvelin {

// The bytes of one INI file and the places of its section headers, read with
// the rules of the Windows private-profile functions. Plain and file-free:
// IniProfile reads and writes the file around it.
//
// Parsing is one pass that records only the section headers; the lines of a
// section are looked at when a lookup or a write needs them. The bytes are
// kept as they are, so a write can change exactly the bytes it touches.
//
// Reads apply the caller's buffer sizes as Windows does (a list or a value
// that does not fit is cut); the defaults are those IniProfile uses.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(QByteArray bytes);

    const QByteArray &bytes() const { return m_bytes; }

    // Every section name in file order, duplicates included.
    QList<QByteArray> sectionNames(int bufferSize = IniProfile::kListBufferSize) const;
    // The key names of the first section of that name, in file order,
    // duplicates included; empty when there is no such section.
    QList<QByteArray> keyNames(QByteArrayView section, int bufferSize = IniProfile::kListBufferSize) const;
    // The value of the first such key in the first such section, without
    // blanks around it and without one pair of outer quotes; else the
    // default without trailing spaces.
    QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView defaultValue,
                          int bufferSize = IniProfile::kValueBufferSize) const;
    bool hasSection(QByteArrayView section) const;

    // The bytes of the file after writing one value: an existing key gets
    // the new value in place, a new key goes after the section's last key
    // line, a new section to the end. Names lose their blanks, the value is
    // written verbatim. Nothing is checked: a caller that must not corrupt
    // the file asks ini::unwritablePart() first.
    QByteArray withString(QByteArrayView section, QByteArrayView key, QByteArrayView value) const;
    // The bytes of the file without the first section of that name: its
    // header and key lines go, comment and other lines stay. Nothing when
    // there is no such section.
    std::optional<QByteArray> withoutSection(QByteArrayView section) const;

    // The same two changes applied to this document.
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // Several values of one section, with the same bytes as writeString()
    // called for each in turn, but in one pass over the file: the section
    // is edited on its own and put back once, so a definition of a dozen
    // keys costs one copy of a catalogue of many megabytes, not a dozen.
    void writeStrings(QByteArrayView section, const QList<std::pair<QByteArray, QByteArray>> &keysAndValues);
    // False (and nothing changed) when there is no such section.
    bool eraseSection(QByteArrayView section);

private:
    struct Section {
        qsizetype nameStart;
        qsizetype nameSize;
        qsizetype headerStart;
        qsizetype bodyStart; // just after the header line's break
        qsizetype bodyEnd;   // the next header's start, or the end of the file
        bool headerHasBreak;
    };

    // A key line of a section body.
    struct KeyLine {
        qsizetype start;
        qsizetype end;        // after its break
        qsizetype valueStart; // just after "="
        qsizetype valueEnd;   // before its break
        QByteArrayView name;
        bool hasBreak;
    };

    void parse();
    QByteArrayView sectionName(const Section &section) const;
    const Section *findSection(QByteArrayView trimmedName) const;
    // Calls visit(const KeyLine &) for each key line of the section until it
    // returns false.
    template <typename Visit> void forEachKeyLine(const Section &section, Visit &&visit) const;

    QByteArray m_bytes;
    std::vector<Section> m_sections;
};

} // namespace korvelin
