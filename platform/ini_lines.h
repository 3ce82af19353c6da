#pragma once

#include "platform/ini_text.h"

#include <QByteArrayView>

#include <cstring>

namespace korvelin::ini {

// One line of INI text, as offsets into the text: [start, contentEnd) is the
// line without its break, [contentEnd, end) the break itself (CR LF, LF or
// CR; empty for a last line without one).
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;

    bool hasBreak() const { return end > contentEnd; }
};

// Where the break that begins at breakAt ends: after its CR LF, CR or LF;
// breakAt itself when the text ends there.
inline qsizetype afterBreak(const char *text, qsizetype breakAt, qsizetype end)
{
    if (breakAt >= end)
        return breakAt;
    if (text[breakAt] == '\r' && breakAt + 1 < end && text[breakAt + 1] == '\n')
        return breakAt + 2;
    return breakAt + 1;
}

// Walks the lines of a text in one pass. A line ends at CR, LF or CR LF; a
// longer run of breaks yields empty lines, which INI text ignores. NUL is an
// ordinary byte.
//
// The next CR and the next LF are each found with memchr and remembered until
// the walk passes them, so a file with only one kind of break costs no
// rescanning.
class LineReader {
public:
    explicit LineReader(QByteArrayView text, qsizetype from = 0, qsizetype to = -1)
        : m_text(text.data()), m_pos(from), m_end(to < 0 ? text.size() : to)
    {
    }

    bool next(Line &line)
    {
        if (m_pos >= m_end)
            return false;
        if (m_nextCr < m_pos)
            m_nextCr = find('\r');
        if (m_nextLf < m_pos)
            m_nextLf = find('\n');
        const qsizetype breakAt = qMin(m_nextCr, m_nextLf);
        line.start = m_pos;
        line.contentEnd = breakAt;
        line.end = afterBreak(m_text, breakAt, m_end);
        m_pos = line.end;
        return true;
    }

private:
    qsizetype find(char c) const
    {
        const void *hit = std::memchr(m_text + m_pos, c, size_t(m_end - m_pos));
        return hit ? static_cast<const char *>(hit) - m_text : m_end;
    }

    const char *m_text;
    qsizetype m_pos;
    qsizetype m_end;
    qsizetype m_nextCr = -1;
    qsizetype m_nextLf = -1;
};

// Calls found(const Line &, QByteArrayView name) for each section header of
// text[from, size), in order; from is the start of a line. A header is a
// line whose first character after blanks is "["; its name ends at the
// first "]" (what follows is ignored), or with the line when there is none,
// and loses its blanks.
//
// Only the headers matter here: the walk goes from "[" to "[" rather than
// from line to line, which on a catalogue of many keys is far fewer steps.
template <typename Found> void forEachHeader(const char *text, qsizetype from, qsizetype size, Found &&found)
{
    for (qsizetype at = from; at < size;) {
        const void *open = std::memchr(text + at, '[', size_t(size - at));
        if (!open)
            break;
        const qsizetype bracket = static_cast<const char *>(open) - text;
        qsizetype lineStart = bracket;
        while (lineStart > 0 && isBlank(text[lineStart - 1]))
            --lineStart;
        if (lineStart > 0 && !isLineBreak(text[lineStart - 1])) {
            at = bracket + 1;
            continue;
        }
        // The header's line ends at its first CR or LF; searched byte by
        // byte, as a search of the whole rest of the text for the kind of
        // break that the file does not use would make the walk quadratic.
        Line line{lineStart, bracket, bracket};
        while (line.contentEnd < size && !isLineBreak(text[line.contentEnd]))
            ++line.contentEnd;
        line.end = afterBreak(text, line.contentEnd, size);

        const qsizetype nameFrom = bracket + 1;
        const void *close = std::memchr(text + nameFrom, ']', size_t(line.contentEnd - nameFrom));
        const qsizetype nameTo = close ? static_cast<const char *>(close) - text : line.contentEnd;
        found(line, trimBlanks(QByteArrayView(text + nameFrom, nameTo - nameFrom)));
        at = line.end;
    }
}

} // namespace korvelin::ini
