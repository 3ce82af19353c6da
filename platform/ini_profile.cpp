// Placeholder until the INI service lands.
#include "platform/ini_profile.h"
#include "platform/ini_document.h"
#include "platform/errors.h"
#include "platform/paths.h"
namespace korvelin {
IniProfile::IniProfile(QString fileName) : m_fileName(std::move(fileName)), m_path(m_fileName.contains(QLatin1Char('/')) ? m_fileName : joinPath(windowsDirectory(), m_fileName)) {}
QList<QByteArray> IniProfile::sectionNames() const { throw PlatformError(QStringLiteral("not yet")); }
QList<QByteArray> IniProfile::keyNames(QByteArrayView) const { throw PlatformError(QStringLiteral("not yet")); }
QByteArray IniProfile::readString(QByteArrayView, QByteArrayView, QByteArrayView) const { throw PlatformError(QStringLiteral("not yet")); }
void IniProfile::writeString(QByteArrayView, QByteArrayView, QByteArrayView) { throw PlatformError(QStringLiteral("not yet")); }
void IniProfile::eraseSection(QByteArrayView) { throw PlatformError(QStringLiteral("not yet")); }
}
