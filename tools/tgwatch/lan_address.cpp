#include "lan_address.h"

#include "monitor/lan_ip.h"

namespace tgwatch {

RouterAccess parseLanIp(const QString &lanIp)
{
    // The same reading as the configuration tool's, which writes the value.
    const korvelin::monitor::LanAccess parts = korvelin::monitor::splitLanIp(lanIp);
    return {parts.user.value_or(QString()), parts.password.value_or(QString()), parts.address};
}

} // namespace tgwatch
