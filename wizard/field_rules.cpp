#include "wizard/field_rules.h"

#include "platform/ansi.h"

namespace korvelin::wizard {

bool detectRuleAllows(const QString &routerAddress, const QString &statusPage)
{
    // Drop everything up to each of the first three dots; what is left must
    // not be empty. "192.168.2.1" passes, "192.168.2" and "1.2.3." do not.
    QString rest = routerAddress;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
    }
    return !rest.isEmpty() && !statusPage.isEmpty();
}

QString buildLanIp(const QString &user, const QString &password, const QString &address)
{
    QString lanIp;
    if (!password.isEmpty()) {
        // Nothing is escaped: the monitor splits at the first "@" and ":".
        lanIp = (user.isEmpty() ? QStringLiteral("%20") : user) + QLatin1Char(':') + password
                + QLatin1Char('@');
    }
    return lanIp + address;
}

LanAccess splitLanIp(const QString &lanIp)
{
    LanAccess access;
    const qsizetype at = lanIp.indexOf(QLatin1Char('@'));
    if (at < 0) {
        access.address = lanIp;
        return access;
    }
    access.address = lanIp.mid(at + 1);
    const QString credentials = lanIp.left(at);
    const qsizetype colon = credentials.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        access.password = credentials.mid(colon + 1);
        const QString user = credentials.left(colon);
        access.user = user == QLatin1String("%20") ? QString() : user;
    }
    return access;
}

bool nameTaken(const QList<QByteArray> &sectionNames, const QString &name)
{
    if (name.isEmpty())
        return false;
    const QByteArray bytes = toAnsi(name);
    return sectionNames.contains(bytes);
}

bool insertRuleAllows(const InsertFields &f, bool taken)
{
    for (const QString *field : {&f.beforeIp, &f.afterIp, &f.notOnlineCheck, &f.isOnlineCheck,
                                 &f.statusSite, &f.shortName, &f.name, &f.makerUrl}) {
        if (field->isEmpty())
            return false;
    }
    return !taken;
}

} // namespace korvelin::wizard
