/*
 * Locates the router catalogue and its info file, opens the catalogue as an INI profile and writes
 * embedded resources to disk. Paths are built anew on each call from the program directory. The
 * byte-order-mark test reads the file's raw bytes itself.
 */
#include "catalogue/catalogue.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/file_error_reason.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "resources/raw_data.h"

#include <QFile>

#include <cerrno>

namespace korvelin::catalogue {

QString path()
{
    return joinPath(programDirectory(), kFileName);
}

QString infoPath()
{
    return joinPath(programDirectory(), kInfoFileName);
}

IniProfile open()
{
    return IniProfile(path());
}

bool byteOrderMarkHidesFirstDefinition()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The first line is all that matters; a header's "[" may follow blanks.
    const QByteArray start = file.read(4096);
    if (!start.startsWith(QByteArrayLiteral("\xEF\xBB\xBF")))
        return false;
    // Starts behind the three bytes of the mark; with two spaces before "[A]" the scan stops at 5.
    qsizetype at = 3;
    while (at < start.size() && ini::isBlank(start.at(at)))
        ++at;
    return at < start.size() && start.at(at) == '[';
}

void writeResourceFile(const QString &resourceName, const QString &path)
{
    const QByteArray bytes = resources::rawData(resourceName);
    // No write is tried for an empty resource, so the reason is set by hand.
    if (bytes.isEmpty())
        errno = ENOENT;
    if (bytes.isEmpty() || !writeFileAtomically(path, bytes)) {
        // Copied at once, since building the message could change errno.
        const int reason = errno;
        throw PlatformError(QStringLiteral("Datei %1 kann nicht erstellt werden: %2")
                                .arg(path, fileErrorReason(reason).german));
    }
}

} // namespace korvelin::catalogue
