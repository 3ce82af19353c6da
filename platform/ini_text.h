#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The byte-level rules of INI text as the Windows private-profile functions
// apply them: what a blank is, how names compare, how quotes come off a
// value, how a list or a value is cut to the caller's buffer, and which names
// and values cannot be written without changing other entries.
namespace korvelin::ini {

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

constexpr bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Without leading and trailing spaces and tabs.
QByteArrayView trimBlanks(QByteArrayView text);

// Without trailing spaces (0x20 only): what happens to a default value.
QByteArrayView trimTrailingSpaces(QByteArrayView text);

// Section and key names compare without regard to the case of A-Z only;
// "Ä" and "ä" are different names.
bool sameName(QByteArrayView a, QByteArrayView b);

// A value that starts and ends with the same quote character (" or ') loses
// that one outer pair.
QByteArrayView unquoted(QByteArrayView value);

// What fits of one value into a buffer of bufferSize bytes: at most
// bufferSize - 1 characters.
QByteArray cutToValueBuffer(QByteArrayView value, int bufferSize);

// What a caller sees of a list of names passed through a buffer of
// bufferSize bytes. The buffer holds each name followed by NUL, and one more
// NUL after the last; L being the sum of (length + 1) over the names, the
// whole list arrives when L + 1 < bufferSize. Otherwise only the first
// bufferSize - 2 characters of the list arrive, so the last name that
// arrives is cut (even when the list would have fitted exactly).
QList<QByteArray> cutToListBuffer(const QList<QByteArrayView> &names, int bufferSize);

// What in a write would change other entries of the file. Names are looked
// at after their blanks are trimmed.
enum class Unwritable {
    Nothing,
    SectionName, // holds "]" or a line break
    KeyName,     // holds "=" or a line break, or starts with "[" or ";"
    Value,       // holds a line break
};

Unwritable unwritablePart(QByteArrayView section, QByteArrayView key, QByteArrayView value);

} // namespace korvelin::ini
