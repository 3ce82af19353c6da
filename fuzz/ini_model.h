#pragma once

// A plain model of INI text as the Windows private-profile functions treat
// it, for fuzz_ini: the file as a list of classified lines, and what a read,
// a write or a section removal gives, all straight from the rules and
// sharing no code with IniDocument. Slow and obvious on purpose.

#include <QByteArray>
#include <QList>
#include <QMap>

#include <optional>

namespace korvelin::fuzz::ini_model {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

inline QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Names compare without regard to the case of A-Z only.
inline QByteArray folded(const QByteArray &name)
{
    QByteArray result = name;
    for (char &c : result) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return result;
}

inline bool sameName(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 'a' + 'A') : a[i];
        const char d = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 'a' + 'A') : b[i];
        if (c != d)
            return false;
    }
    return true;
}

// A value as a read returns it, before the buffer cut: without blanks around
// it, and without one pair of equal outer quotes.
inline QByteArray readForm(const QByteArray &rawValue)
{
    QByteArray value = trimBlanks(rawValue);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

struct Line {
    enum Kind { Empty, Header, Comment, Key, Other };

    qsizetype start = 0;
    qsizetype contentEnd = 0; // where the line break begins
    qsizetype end = 0;        // after the line break
    Kind kind = Empty;
    QByteArray name;          // of a header or a key, without blanks
    qsizetype valueStart = 0; // of a key: just after its first "="

    bool hasBreak() const { return end > contentEnd; }
};

// The lines of a text: each ends at CR LF, CR or LF.
inline QList<Line> linesOf(const QByteArray &text)
{
    QList<Line> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        Line line;
        line.start = at;
        while (at < text.size() && !isBreak(text[at]))
            ++at;
        line.contentEnd = at;
        if (at < text.size()) {
            if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                at += 2;
            else
                at += 1;
        }
        line.end = at;

        qsizetype first = line.start;
        while (first < line.contentEnd && isBlank(text[first]))
            ++first;
        const QByteArray content = text.mid(first, line.contentEnd - first);
        if (content.isEmpty()) {
            line.kind = Line::Empty;
        } else if (content.front() == '[') {
            line.kind = Line::Header;
            const qsizetype close = content.indexOf(']');
            line.name = trimBlanks(close < 0 ? content.mid(1) : content.mid(1, close - 1));
        } else if (content.front() == ';') {
            line.kind = Line::Comment;
        } else if (content.contains('=')) {
            line.kind = Line::Key;
            const qsizetype equals = content.indexOf('=');
            line.name = trimBlanks(content.left(equals));
            line.valueStart = first + equals + 1;
        } else {
            line.kind = Line::Other;
        }
        lines.append(line);
    }
    return lines;
}

class Document {
public:
    explicit Document(QByteArray bytes) : m_bytes(std::move(bytes)), m_lines(linesOf(m_bytes)) {}

    const QByteArray &bytes() const { return m_bytes; }
    const QList<Line> &lines() const { return m_lines; }

    QList<QByteArray> sectionNames() const
    {
        QList<QByteArray> names;
        for (const Line &line : m_lines) {
            if (line.kind == Line::Header)
                names.append(line.name);
        }
        return names;
    }

    // The line index of the first header of that name; -1 when none.
    qsizetype findSection(const QByteArray &name) const
    {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].kind == Line::Header && sameName(m_lines[i].name, name))
                return i;
        }
        return -1;
    }

    // The line indexes of a section's body: up to the next header.
    QList<qsizetype> bodyOf(qsizetype header) const
    {
        QList<qsizetype> body;
        for (qsizetype i = header + 1; i < m_lines.size() && m_lines[i].kind != Line::Header; ++i)
            body.append(i);
        return body;
    }

    QList<QByteArray> keyNames(const QByteArray &section) const
    {
        QList<QByteArray> names;
        const qsizetype header = findSection(trimBlanks(section));
        if (header < 0)
            return names;
        for (qsizetype i : bodyOf(header)) {
            if (m_lines[i].kind == Line::Key)
                names.append(m_lines[i].name);
        }
        return names;
    }

    // The line of the first key of that name in the first section of that
    // name; -1 when none.
    qsizetype findKey(const QByteArray &section, const QByteArray &key) const
    {
        const qsizetype header = findSection(section);
        if (header < 0)
            return -1;
        for (qsizetype i : bodyOf(header)) {
            if (m_lines[i].kind == Line::Key && sameName(m_lines[i].name, key))
                return i;
        }
        return -1;
    }

    QByteArray rawValue(const Line &key) const
    {
        return m_bytes.mid(key.valueStart, key.contentEnd - key.valueStart);
    }

    // Every readable entry: folded section name -> folded key name -> value
    // as read. Only the first section of a name and the first key of a name
    // in it count.
    QMap<QByteArray, QMap<QByteArray, QByteArray>> readable() const
    {
        QMap<QByteArray, QMap<QByteArray, QByteArray>> entries;
        QMap<QByteArray, QByteArray> *current = nullptr;
        for (const Line &line : m_lines) {
            if (line.kind == Line::Header) {
                const QByteArray name = folded(line.name);
                current = entries.contains(name) ? nullptr : &entries[name];
            } else if (line.kind == Line::Key && current) {
                const QByteArray name = folded(line.name);
                if (!current->contains(name))
                    current->insert(name, readForm(rawValue(line)));
            }
        }
        return entries;
    }

    // The bytes after writing a value, by the rules of a write.
    QByteArray written(const QByteArray &sectionIn, const QByteArray &keyIn, const QByteArray &value) const
    {
        const QByteArray section = trimBlanks(sectionIn);
        const QByteArray key = trimBlanks(keyIn);
        const QByteArray newLine = key + '=' + value + "\r\n";

        const qsizetype header = findSection(section);
        if (header < 0) {
            QByteArray result = m_bytes;
            if (!result.isEmpty() && !isBreak(result.back()))
                result += "\r\n";
            return result + '[' + section + "]\r\n" + newLine;
        }

        const qsizetype existing = findKey(section, key);
        if (existing >= 0) {
            const Line &line = m_lines[existing];
            return m_bytes.left(line.valueStart) + value + m_bytes.mid(line.contentEnd);
        }

        // After the last key line of the section, else after its header.
        qsizetype after = header;
        for (qsizetype i : bodyOf(header)) {
            if (m_lines[i].kind == Line::Key)
                after = i;
        }
        const Line &line = m_lines[after];
        return m_bytes.left(line.end) + (line.hasBreak() ? QByteArray() : QByteArray("\r\n")) + newLine
            + m_bytes.mid(line.end);
    }

    // The line indexes a section removal takes away: the header and the key
    // lines of the first section of that name.
    QList<qsizetype> removedBy(const QByteArray &section) const
    {
        QList<qsizetype> removed;
        const qsizetype header = findSection(trimBlanks(section));
        if (header < 0)
            return removed;
        removed.append(header);
        for (qsizetype i : bodyOf(header)) {
            if (m_lines[i].kind == Line::Key)
                removed.append(i);
        }
        return removed;
    }

    QByteArray without(const QList<qsizetype> &removed) const
    {
        QByteArray result;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (!removed.contains(i))
                result += m_bytes.mid(m_lines[i].start, m_lines[i].end - m_lines[i].start);
        }
        return result;
    }

private:
    QByteArray m_bytes;
    QList<Line> m_lines;
};

// A list of names as it arrives through a buffer of n bytes: each name
// followed by NUL and the list by one more NUL. When that does not fit with
// room to spare, the first n - 2 characters arrive, and a name that is cut
// there is the last one. (Names are taken by their place in the list, not
// by looking for NULs: a name may hold a NUL byte.)
inline QList<QByteArray> throughListBuffer(const QList<QByteArray> &names, int n)
{
    QByteArray list;
    for (const QByteArray &name : names)
        list += name + '\0';
    if (list.size() + 1 < n)
        return names;
    const QByteArray arrived = list.left(qMax(n - 2, 0));
    QList<QByteArray> result;
    qsizetype start = 0;
    for (const QByteArray &name : names) {
        if (start >= arrived.size())
            break;
        result.append(arrived.mid(start, name.size()));
        start += name.size() + 1;
    }
    return result;
}

} // namespace korvelin::fuzz::ini_model
