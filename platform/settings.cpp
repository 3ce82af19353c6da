/*
 * Looks a setting up in the store on every call and falls back to a built-in value; the upload
 * host asks the environment first.
 */
#include "platform/settings.h"

#include <QSettings>

namespace korvelin::settings {

namespace {

const QString kMakerSite = QStringLiteral("www.orvane.example");

QString stored(const QString &name, const QString &defaultValue)
{
    // User scope still falls back to system-wide settings where the user has no value.
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope,
                          QStringLiteral("Orvane"), QStringLiteral("Korvelin"));
    // A missing value and an empty one both read as empty text, so either gives the default.
    const QString value = store.value(name).toString();
    return value.isEmpty() ? defaultValue : value;
}

} // namespace

QString webLink()
{
    return stored(QStringLiteral("WebLink"),
                  QStringLiteral("http://%1/redir/prog.php4?url=http://%1/").arg(kMakerSite));
}

QString uploadHost()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVELIN_UPLOAD_HOST");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return stored(QStringLiteral("UploadHost"), kMakerSite);
}

} // namespace korvelin::settings
