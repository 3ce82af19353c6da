#include "lan_address.h"

namespace tgwatch {

RouterAccess parseLanIp(const QString &lanIp)
{
    RouterAccess access;
    const qsizetype at = lanIp.indexOf(QLatin1Char('@'));
    if (at < 0) {
        access.address = lanIp;
        return access;
    }
    access.address = lanIp.mid(at + 1);
    const QString credentials = lanIp.left(at);
    const qsizetype colon = credentials.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return access;
    access.user = credentials.left(colon);
    if (access.user == QLatin1String("%20"))
        access.user.clear();
    access.password = credentials.mid(colon + 1);
    return access;
}

} // namespace tgwatch
