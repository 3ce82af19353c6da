/*
 * Splits the stored access value into user, password and address, and checks that nothing but a
 * port follows the host.
 */
#include "lan_address.h"

#include "monitor/lan_ip.h"

namespace tgwatch {

RouterAccess parseLanIp(const QString &lanIp)
{
    // The same reading as the configuration tool's, which writes the value.
    const korvelin::monitor::LanAccess parts = korvelin::monitor::splitLanIp(lanIp);
    return {parts.user.value_or(QString()), parts.password.value_or(QString()), parts.address};
}

bool isHostAndPort(const QString &address)
{
    qsizetype hostEnd = address.indexOf(QLatin1Char(':'));
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype bracket = address.indexOf(QLatin1Char(']'));
        if (bracket < 0)
            return false;
        // Index of the ":" before the port, or -1 without one: "[::1]:80" gives 5, "[::1]" gives
        // -1.
        hostEnd = bracket + 1 < address.size() ? bracket + 1 : -1;
        if (hostEnd >= 0 && address.at(hostEnd) != QLatin1Char(':'))
            return false;
    }
    if (hostEnd < 0)
        return true;
    const QStringView port = QStringView(address).sliced(hostEnd + 1);
    if (port.isEmpty() || port.size() > 5)
        return false;
    // An IPv6 address without brackets fails here: "fe80::1" is cut at its first ":", which leaves
    // ":1".
    for (const QChar c : port) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace tgwatch
