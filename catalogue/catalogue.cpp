#include "catalogue/catalogue.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "resources/raw_data.h"

#include <QFile>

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

bool startsWithByteOrderMark()
{
    QFile file(path());
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArrayLiteral("\xEF\xBB\xBF");
}

void writeResourceFile(const QString &resourceName, const QString &path)
{
    const QByteArray bytes = resources::rawData(resourceName);
    if (bytes.isEmpty() || !writeFileAtomically(path, bytes))
        throw PlatformError(QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path));
}

} // namespace korvelin::catalogue
