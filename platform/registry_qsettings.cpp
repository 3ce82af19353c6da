#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/ini_lines.h"
#include "platform/ini_text.h"
#include "platform/key_store_text.h"
#include "platform/undo_copy.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelin {

namespace {

PlatformError cannotSet(const QString &name)
{
    return PlatformError(QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(name));
}

#ifdef Q_OS_WIN
QSettings openKey()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                     QStringLiteral("Trellgate"));
}

bool keyExists(const QSettings &)
{
    QSettings parent(QStringLiteral("HKEY_CURRENT_USER\\Software\\Orvane"), QSettings::NativeFormat);
    return parent.childGroups().contains(QStringLiteral("Trellgate"), Qt::CaseInsensitive);
}

void writeValue(const QString &name, const QString &value, bool createKey)
{
    // The registry writes one value at a time and reports its own errors.
    QSettings key = openKey();
    if (!createKey && !keyExists(key))
        throw cannotSet(name);
    key.setValue(name, value);
    key.sync();
    if (key.status() != QSettings::NoError)
        throw cannotSet(name);
}
#else
// Where QSettings keeps the user's key (without its fallbacks to other
// files, which the key does not have). Found without a QSettings object:
// a watching monitor looks here on every poll.
QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orvane/Trellgate.conf");
}

bool keyExists(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

// The store's bytes; nothing when it cannot be read.
std::optional<QByteArray> readStore(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes = readWholeFile(fd);
    ::close(fd);
    return bytes;
}

// A value as QSettings reads it from the user's file alone.
std::optional<QString> readWithQSettings(const QString &path, const QString &name)
{
    const QSettings key(path, QSettings::IniFormat);
    if (!key.contains(name))
        return std::nullopt;
    const QVariant value = key.value(name);
    if (value.typeId() != QMetaType::QString)
        throw PlatformError(QStringLiteral("Ungültiger Datentyp für '%1'").arg(name));
    return value.toString();
}

// The store is QSettings' INI file, which the monitor reads as well, so it
// keeps that format. It is not written through QSettings::sync(), though:
// that loses the error of its final write and renames a cut or empty file
// over the store on a full disk. The one line of the value is changed in
// the file's text instead, every other byte stays, and the result goes
// through the checked atomic write.

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A string value as QSettings reads it back unchanged: in double quotes (so
// ",", ";" and "=" are plain text and blanks at either end stay), with "\"
// and the quote escaped and everything outside printable ASCII as \x and the
// UTF-16 code in hex. Such an escape takes every hex digit that follows, so
// a hex digit right after one is escaped too. A leading "@" would mark a
// typed value and is doubled, as QSettings does.
QByteArray settingsValue(const QString &value)
{
    QByteArray text = "\"";
    if (value.startsWith(QLatin1Char('@')))
        text += '@';
    bool afterHexEscape = false;
    for (const QChar character : value) {
        const char16_t c = character.unicode();
        if (c == u'"' || c == u'\\') {
            text += '\\';
            text += char(c);
            afterHexEscape = false;
        } else if (c < 0x20 || c >= 0x7F || (afterHexEscape && isHexDigit(c))) {
            text += "\\x" + QByteArray::number(c, 16);
            afterHexEscape = true;
        } else {
            text += char(c);
            afterHexEscape = false;
        }
    }
    return text + '"';
}

bool isTopLevelHeader(QByteArrayView name)
{
    // QSettings keeps the values of the key itself in [General].
    return ini::sameName(name, "General");
}

// The store's text with one value set: the value's line in the top-level
// part (before any section, or in [General]) gets the new value, or a new
// line goes after the last one there, or a [General] section is put first.
QByteArray withValue(const QByteArray &bytes, QByteArrayView name, const QByteArray &value)
{
    const char *text = bytes.constData();
    bool topLevel = true;
    std::optional<qsizetype> insertAt;
    bool insertNeedsBreak = false;
    bool changed = false;
    QByteArray result;
    qsizetype copiedTo = 0;

    ini::LineReader reader(bytes);
    ini::Line line;
    while (reader.next(line)) {
        const QByteArrayView content =
            ini::trimBlanks(QByteArrayView(text + line.start, line.contentEnd - line.start));
        if (content.startsWith('[')) {
            const qsizetype close = content.indexOf(']');
            topLevel = isTopLevelHeader(close < 0 ? content.sliced(1) : content.sliced(1, close - 1));
            if (topLevel && !insertAt) {
                insertAt = line.end;
                insertNeedsBreak = !line.hasBreak();
            }
            continue;
        }
        const qsizetype equals = content.indexOf('=');
        if (!topLevel || equals < 0 || content.startsWith(';') || content.startsWith('#'))
            continue;
        insertAt = line.end;
        insertNeedsBreak = !line.hasBreak();
        if (ini::trimBlanks(content.first(equals)) != name)
            continue;
        // Every copy of the value's line: QSettings takes the last one.
        const qsizetype valueStart = (content.data() - text) + equals + 1;
        result += QByteArrayView(bytes).sliced(copiedTo, valueStart - copiedTo);
        result += value;
        copiedTo = line.contentEnd;
        changed = true;
    }
    if (changed)
        return result.append(QByteArrayView(bytes).sliced(copiedTo));

    const QByteArray entry = name.toByteArray() + '=' + value + '\n';
    if (insertAt) {
        QByteArray inserted = bytes;
        return inserted.insert(*insertAt, insertNeedsBreak ? '\n' + entry : entry);
    }
    return "[General]\n" + entry + (bytes.isEmpty() ? QByteArray() : "\n" + bytes);
}

// The store's directory, made readable by its owner only where this
// creates it: the store holds the router's password.
bool makeDirectory(const QString &directory)
{
    if (QFileInfo(directory).isDir())
        return true;
    const QString parent = QFileInfo(directory).path();
    if (parent != directory && !makeDirectory(parent))
        return false;
    return ::mkdir(QFile::encodeName(directory).constData(), 0700) == 0 || errno == EEXIST;
}

// Value names are fixed words of this tool and the monitor; nothing in them
// needs QSettings' key escapes.
bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

void writeValue(const QString &name, const QString &value, bool createKey)
{
    const QString path = storePath();
    const bool exists = keyExists(path);
    if ((!createKey && !exists) || !isPlainName(name))
        throw cannotSet(name);
    QByteArray bytes;
    if (exists) {
        // A store that cannot be read must not be replaced by one that
        // holds only this value.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw cannotSet(name);
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw cannotSet(name);
    } else if (!makeDirectory(QFileInfo(path).path())) {
        throw cannotSet(name);
    }
    const QByteArray updated = withValue(bytes, name.toLatin1(), settingsValue(value));
    if (!writeFileAtomically(path, updated, FileAccess::OwnerOnly))
        throw cannotSet(name);
}
#endif

} // namespace

#ifdef Q_OS_WIN
bool TrellgateKey::exists()
{
    return keyExists(openKey());
}

std::optional<QString> TrellgateKey::readString(const QString &name)
{
    QSettings key = openKey();
    if (!keyExists(key) || !key.contains(name))
        return std::nullopt;
    const QVariant value = key.value(name);
    if (value.typeId() != QMetaType::QString)
        throw PlatformError(QStringLiteral("Ungültiger Datentyp für '%1'").arg(name));
    return value.toString();
}
#else
bool TrellgateKey::exists()
{
    return keyExists(storePath());
}

std::optional<QString> TrellgateKey::readString(const QString &name)
{
    const QString path = storePath();
    // A rewrite of the store in place that was cut short is put right first.
    undo_copy::settle(path);
    if (!keyExists(path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readStore(path);
    if (bytes && isPlainName(name)) {
        const key_store::ValueRead read = key_store::readPlainValue(*bytes, name.toLatin1());
        if (read.outcome == key_store::ValueRead::Outcome::Missing)
            return std::nullopt;
        if (read.outcome == key_store::ValueRead::Outcome::Plain)
            return read.text;
    }
    return readWithQSettings(path, name);
}
#endif

void TrellgateKey::writeString(const QString &name, const QString &value, bool createKey)
{
    writeValue(name, value, createKey);
}

QString TrellgateKey::storeFile()
{
#ifdef Q_OS_WIN
    return QString();
#else
    return storePath();
#endif
}

} // namespace korvelin
