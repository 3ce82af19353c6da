/*
 * Trims, compares, unquotes, cuts and checks raw bytes of INI text, without any state between
 * calls. The functions that return a QByteArrayView point into the caller's bytes, which must
 * outlive the result; the two that cut to a buffer return copies. The check before a write looks
 * at names trimmed but at the value as it stands.
 */
#include "platform/ini_text.h"

namespace korvelin::ini {

namespace {

constexpr char foldAsciiCase(char c)
{
    // Bytes from 0x80 up fall outside this range whether char is signed or not, so they come back
    // unchanged.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool holdsLineBreak(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n');
}

} // namespace

QByteArrayView trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QByteArrayView trimTrailingSpaces(QByteArrayView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.first(end);
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const char *p = a.data();
    const char *q = b.data();
    for (qsizetype i = 0, n = a.size(); i < n; ++i) {
        if (p[i] != q[i] && foldAsciiCase(p[i]) != foldAsciiCase(q[i]))
            return false;
    }
    return true;
}

QByteArrayView unquoted(QByteArrayView value)
{
    // A lone quote is both first and last byte; without the size check sliced would get a length
    // of -1.
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

QByteArray cutToValueBuffer(QByteArrayView value, int bufferSize)
{
    if (bufferSize < 1)
        return {};
    return value.first(qMin<qsizetype>(value.size(), bufferSize - 1)).toByteArray();
}

QList<QByteArray> cutToListBuffer(const QList<QByteArrayView> &names, int bufferSize)
{
    qsizetype listSize = 0;
    for (QByteArrayView name : names)
        listSize += name.size() + 1;

    QList<QByteArray> result;
    result.reserve(names.size());
    // With "ab" and "cd" listSize is 6: a buffer of 8 returns both here, while one of 6 leaves
    // room 4, of which "ab" takes 3, and "cd" arrives as "c".
    if (listSize + 1 < bufferSize) {
        for (QByteArrayView name : names)
            result.append(name.toByteArray());
        return result;
    }

    // Walk the first bufferSize - 2 characters of "name NUL name NUL ...".
    qsizetype room = qMax(bufferSize - 2, 0);
    for (QByteArrayView name : names) {
        if (room == 0)
            break;
        // A name that just fills the room arrives whole but leaves none for its NUL, so the walk
        // ends and room never turns negative.
        if (name.size() >= room) {
            result.append(name.first(room).toByteArray());
            break;
        }
        result.append(name.toByteArray());
        room -= name.size() + 1;
    }
    return result;
}

Unwritable unwritablePart(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const QByteArrayView sectionName = trimBlanks(section);
    if (sectionName.contains(']') || holdsLineBreak(sectionName))
        return Unwritable::SectionName;
    const QByteArrayView keyName = trimBlanks(key);
    if (keyName.contains('=') || holdsLineBreak(keyName) || keyName.startsWith('[')
        || keyName.startsWith(';'))
        return Unwritable::KeyName;
    if (holdsLineBreak(value))
        return Unwritable::Value;
    return Unwritable::Nothing;
}

} // namespace korvelin::ini
