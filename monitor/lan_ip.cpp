/*
 * Joins the router's access data into one string and takes it apart again. Both directions share
 * kEmptyUser, so an empty user name survives the round trip.
 */
#include "monitor/lan_ip.h"

namespace korvelin::monitor {

namespace {

const QString kEmptyUser = QStringLiteral("%20");

} // namespace

QString buildLanIp(const QString &user, const QString &password, const QString &address)
{
    QString lanIp;
    if (!password.isEmpty())
        lanIp = (user.isEmpty() ? kEmptyUser : user) + QLatin1Char(':') + password + QLatin1Char('@');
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
        // "%20" gives a user that is present but empty, not nullopt.
        access.user = user == kEmptyUser ? QString() : user;
    }
    return access;
}

} // namespace korvelin::monitor
