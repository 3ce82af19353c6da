#pragma once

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

} // namespace korvelin::ini
