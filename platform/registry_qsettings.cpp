#include "platform/registry.h"

#include "platform/errors.h"

#include <QFileInfo>
#include <QSettings>

namespace korvelin {

namespace {

QSettings openKey()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("Orvane"), QStringLiteral("Trellgate"));
}

#ifdef Q_OS_WIN
bool keyExists(const QSettings &)
{
    QSettings parent(QStringLiteral("HKEY_CURRENT_USER\\Software\\Orvane"),
                     QSettings::NativeFormat);
    return parent.childGroups().contains(QStringLiteral("Trellgate"),
                                         Qt::CaseInsensitive);
}
#else
bool keyExists(const QSettings &key)
{
    return QFileInfo::exists(key.fileName());
}
#endif

} // namespace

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

void TrellgateKey::writeString(const QString &name, const QString &value,
                               bool createKey)
{
    const auto failure = [&name] {
        return PlatformError(QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(name));
    };
    QSettings key = openKey();
    if (!createKey && !keyExists(key))
        throw failure();
    key.setValue(name, value);
    key.sync();
    if (key.status() != QSettings::NoError)
        throw failure();
}

} // namespace korvelin
