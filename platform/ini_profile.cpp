#include "platform/ini_profile.h"

#include "platform/ansi.h"
#include "platform/any_case_name.h"
#include "platform/atomic_file.h"
#include "platform/descriptor.h"
#include "platform/errors.h"
#include "platform/file_error_reason.h"
#include "platform/ini_cache.h"
#include "platform/whole_file.h"
#include "platform/ini_document.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "platform/undo_copy.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <optional>

#include <cerrno>
#include <fcntl.h>

namespace korvelin {

namespace {

// "/" everywhere, and the backslash too where it is the native separator.
bool hasDirectoryPart(const QString &fileName)
{
    return fileName.contains(QLatin1Char('/')) || fileName.contains(QDir::separator());
}

// Windows file names ignore letter case, and the monitor's profile goes by
// both "TgWatch.ini" and "Tgwatch.ini": a bare name finds the file of the
// Windows directory whatever the case of its name. Where several files
// differ only in case (possible here, not on Windows), every spelling of the
// name picks the same one, the first in byte order, so that the wizard,
// activation and the monitor all share one file. A new file takes the name
// as given.
QString resolvedPath(const QString &fileName)
{
    if (hasDirectoryPart(fileName))
        return fileName;
    const QString directory = windowsDirectory();
    const QString entry = entryNamedInAnyCase(directory, fileName);
    return joinPath(directory, entry.isEmpty() ? fileName : entry);
}

// A name as it can stand inside a one-line message: line breaks are shown
// as \r and \n instead of breaking the message.
QString shownName(QByteArrayView name)
{
    QString text = fromAnsi(ini::trimBlanks(name));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

// Right after the failed call: errno tells why.
PlatformError cannotWrite(const QString &fileName)
{
    const int reason = errno;
    return PlatformError(QStringLiteral("nach %1 kann nicht geschrieben werden: %2")
                             .arg(fileName, fileErrorReason(reason).german));
}

void refuseUnwritable(const QString &fileName, QByteArrayView section, QByteArrayView key,
                      QByteArrayView value)
{
    switch (ini::unwritablePart(section, key, value)) {
    case ini::Unwritable::Nothing: return;
    case ini::Unwritable::SectionName:
        throw PlatformError(QStringLiteral("Der Abschnittsname \"%1\" kann nicht nach %2 "
                                           "geschrieben werden: er enthält \"]\" oder einen "
                                           "Zeilenumbruch")
                                .arg(shownName(section), fileName));
    case ini::Unwritable::KeyName:
        throw PlatformError(QStringLiteral("Der Schlüsselname \"%1\" kann nicht nach %2 "
                                           "geschrieben werden: er enthält \"=\" oder einen "
                                           "Zeilenumbruch oder beginnt mit \"[\" oder \";\"")
                                .arg(shownName(key), fileName));
    case ini::Unwritable::Value:
        throw PlatformError(QStringLiteral("Der Wert für \"%1\" kann nicht nach %2 geschrieben "
                                           "werden: er enthält einen Zeilenumbruch")
                                .arg(shownName(key), fileName));
    }
}

// The file's bytes; a missing file is an empty one. nullopt when the file
// is there but cannot be read, or a read fails part way: a write must not
// replace the file with what was read before the failure.
std::optional<QByteArray> readBytes(const QString &path)
{
    undo_copy::settle(path);
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.valid())
        return readWholeFile(file.get());
    if (errno == ENOENT)
        return QByteArray();
    return std::nullopt;
}

// The file as it is on disk now, parsed once while it stays unchanged. A
// file that cannot be read gives the defaults, as Windows does.
std::shared_ptr<const IniDocument> currentDocument(const QString &path)
{
    std::shared_ptr<const IniDocument> document = ini_cache::current(path);
    if (!document)
        document = std::make_shared<const IniDocument>();
    return document;
}

} // namespace

IniProfile::IniProfile(QString fileName) : m_fileName(std::move(fileName)), m_path(resolvedPath(m_fileName))
{
}

IniDocument IniProfile::load() const
{
    return *currentDocument(m_path);
}

QList<QByteArray> IniProfile::sectionNames() const
{
    return ini_cache::sectionNames(m_path, kListBufferSize);
}

QList<QByteArray> IniProfile::keyNames(QByteArrayView section) const
{
    return currentDocument(m_path)->keyNames(section, kListBufferSize);
}

QByteArray IniProfile::readString(QByteArrayView section, QByteArrayView key,
                                  QByteArrayView defaultValue) const
{
    return currentDocument(m_path)->readString(section, key, defaultValue, kValueBufferSize);
}

void IniProfile::checkWritable(QByteArrayView section, QByteArrayView key, QByteArrayView value) const
{
    refuseUnwritable(m_fileName, section, key, value);
}

void IniProfile::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    checkWritable(section, key, value);
    // A file that is there but cannot be read must not be replaced by one
    // that holds only the new entry.
    const std::optional<QByteArray> bytes = readBytes(m_path);
    if (!bytes)
        throw cannotWrite(m_fileName);
    const QByteArray written = IniDocument(*bytes).withString(section, key, value);
    if (!writeFileAtomically(m_path, written))
        throw cannotWrite(m_fileName);
    ini_cache::written(m_path, written);
}

void IniProfile::writeStrings(QByteArrayView section,
                              const QList<QPair<QByteArray, QByteArray>> &keysAndValues)
{
    IniChanges changes;
    for (const auto &[key, value] : keysAndValues)
        changes.writeString(section, key, value);
    apply(changes);
}

void IniProfile::eraseSection(QByteArrayView section)
{
    const std::optional<QByteArray> bytes = readBytes(m_path);
    if (!bytes)
        throw cannotWrite(m_fileName);
    // Without such a section the file is not touched at all.
    const std::optional<QByteArray> erased = IniDocument(*bytes).withoutSection(section);
    if (!erased)
        return;
    if (!writeFileAtomically(m_path, *erased))
        throw cannotWrite(m_fileName);
    ini_cache::written(m_path, *erased);
}

void IniProfile::apply(const IniChanges &changes)
{
    for (const IniChanges::Change &change : changes.m_changes) {
        if (!change.erasesSection)
            checkWritable(change.section, change.key, change.value);
    }
    std::optional<QByteArray> bytes = readBytes(m_path);
    if (!bytes)
        throw cannotWrite(m_fileName);
    IniDocument document(std::move(*bytes));
    bool changed = false;
    const QList<IniChanges::Change> &list = changes.m_changes;
    for (qsizetype i = 0; i < list.size();) {
        if (list[i].erasesSection) {
            changed = document.eraseSection(list[i].section) || changed;
            ++i;
            continue;
        }
        // The values that follow for the same section go in one pass.
        QList<std::pair<QByteArray, QByteArray>> keysAndValues;
        const QByteArrayView section = ini::trimBlanks(list[i].section);
        qsizetype next = i;
        for (; next < list.size() && !list[next].erasesSection
             && ini::sameName(ini::trimBlanks(list[next].section), section);
             ++next)
            keysAndValues.append({list[next].key, list[next].value});
        document.writeStrings(list[i].section, keysAndValues);
        changed = true;
        i = next;
    }
    if (!changed)
        return;
    if (!writeFileAtomically(m_path, document.bytes()))
        throw cannotWrite(m_fileName);
    ini_cache::written(m_path, std::move(document));
}

void IniChanges::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    m_changes.append({section.toByteArray(), key.toByteArray(), value.toByteArray(), false});
}

void IniChanges::eraseSection(QByteArrayView section)
{
    m_changes.append({section.toByteArray(), {}, {}, true});
}

} // namespace korvelin
