#include "platform/key_store_text.h"

#include "platform/ansi.h"
#include "platform/ini_lines.h"
#include "platform/ini_text.h"

#include <optional>

namespace korvelin::key_store {

namespace {

using Outcome = ValueRead::Outcome;

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// Control characters other than the tab: QSettings may take some of them
// (vertical tab, form feed) for blanks where this reader does not.
bool hasOtherThanText(QByteArrayView line)
{
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return true;
    }
    return false;
}

// Characters that give a value another meaning in QSettings' format or in
// its line reader: escapes, quotes, list separators, comments.
bool isSpecial(char c)
{
    return c == '\\' || c == '"' || c == ',' || c == ';' || c == '#';
}

// The text of a value as QSettings reads it, or nothing where that takes
// more than this reader knows.
std::optional<QByteArrayView> plainValue(QByteArrayView value)
{
    value = ini::trimBlanks(value);
    if (value.startsWith('"')) {
        const qsizetype close = value.indexOf('"', 1);
        if (close < 0 || !ini::trimBlanks(value.sliced(close + 1)).isEmpty())
            return std::nullopt;
        value = value.sliced(1, close - 1);
        // Inside quotes a comma is text.
        for (const char c : value) {
            if (!isPrintableAscii(c) || (isSpecial(c) && c != ','))
                return std::nullopt;
        }
    } else {
        for (const char c : value) {
            if (!isPrintableAscii(c) || isSpecial(c))
                return std::nullopt;
        }
    }
    // "@" begins a typed value ("@ByteArray(...)", "@@" for a plain "@").
    if (value.startsWith('@'))
        return std::nullopt;
    return value;
}

} // namespace

ValueRead readPlainValue(QByteArrayView text, QByteArrayView name)
{
    // A byte-order mark, a line continued by a backslash at its end or a
    // quote left open at a line's end is read by QSettings' own reader.
    if (text.startsWith("\xEF\xBB\xBF"))
        return {Outcome::NeedsFullReader, {}};
    ValueRead read;
    bool topLevel = true;
    ini::LineReader reader(text);
    ini::Line line;
    while (reader.next(line)) {
        const QByteArrayView whole(text.data() + line.start, line.contentEnd - line.start);
        if (whole.endsWith('\\') || whole.count('"') % 2 != 0 || hasOtherThanText(whole))
            return {Outcome::NeedsFullReader, {}};
        const QByteArrayView content = ini::trimBlanks(whole);
        if (content.isEmpty() || content.startsWith(';'))
            continue;
        if (content.startsWith('[')) {
            const qsizetype close = content.indexOf(']');
            if (close < 0)
                return {Outcome::NeedsFullReader, {}};
            const QByteArrayView header = content.sliced(1, close - 1);
            topLevel = header == "General";
            // "[general]", an escaped name, a name with other characters
            // QSettings may take for blanks: groups it may treat apart.
            if (!topLevel
                && (ini::sameName(ini::trimBlanks(header), "General") || header.contains('%')
                    || !isAscii(header)))
                return {Outcome::NeedsFullReader, {}};
            continue;
        }
        if (!topLevel)
            continue;
        const qsizetype equals = content.indexOf('=');
        const QByteArrayView key = ini::trimBlanks(equals < 0 ? content : content.first(equals));
        if (key != name) {
            // An escaped or quoted key, or one with characters QSettings may
            // take for blanks, may still come out as this name.
            if (key.contains('%') || key.contains('\\') || key.contains('"') || !isAscii(key))
                return {Outcome::NeedsFullReader, {}};
            continue;
        }
        if (equals < 0)
            return {Outcome::NeedsFullReader, {}};
        const std::optional<QByteArrayView> value = plainValue(content.sliced(equals + 1));
        if (!value)
            return {Outcome::NeedsFullReader, {}};
        // The last line that names the value is the one QSettings keeps.
        read = {Outcome::Plain, QString::fromLatin1(*value)};
    }
    return read;
}

} // namespace korvelin::key_store
