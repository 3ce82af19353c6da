#pragma once

#include <QByteArray>

// A router's whole status page as the monitor fetches it: the internet
// block with state and address, the LAN block, rates, idle channels, ports
// and other addresses (gateway, DNS, LAN), so that an address check sees
// the same neighbours it sees on a real router. `kStatusPageDefinition` is
// the [Trellgate] section that reads it.
namespace korvelin::testing {

inline const QByteArray kStatusPageDefinition =
    "[Trellgate]\r\nBrand=Trellgate\r\nStatusSite=status.htm\r\n"
    "BeforeIP=WAN IP Address</td><td class=\"value\">\r\nAfterIP=<\r\n"
    "NotOnlineCheck=>Disconnected<\r\nIsOnlineCheck=>Connected<\r\nIsDSLCheck=PPPoE\r\n";

inline QByteArray wholeStatusPage(bool online, const QByteArray &address)
{
    const QByteArray wan = online ? address : QByteArray("0.0.0.0");
    return "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=iso-8859-1\">\r\n"
           "<title>Router Status</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
           "<table width=\"500\" border=\"0\" cellpadding=\"2\">\r\n"
           "<tr><td class=\"head\" colspan=\"2\">Internet Connection</td></tr>\r\n"
           "<tr><td class=\"label\">Connection Type</td><td class=\"value\">PPPoE</td></tr>\r\n"
           "<tr><td class=\"label\">Connection Status</td><td class=\"value\">"
        + QByteArray(online ? "Connected" : "Disconnected")
        + "</td></tr>\r\n"
          "<tr><td class=\"label\">Connection Time</td><td class=\"value\">"
        + QByteArray(online ? "02:14:51" : "00:00:00")
        + "</td></tr>\r\n"
          "<tr><td class=\"label\">WAN IP Address</td><td class=\"value\">"
        + wan
        + "</td></tr>\r\n"
          "<tr><td class=\"label\">Default Gateway</td><td class=\"value\">"
        + QByteArray(online ? "198.51.100.1" : "0.0.0.0")
        + "</td></tr>\r\n"
          "<tr><td class=\"label\">DNS Server</td><td class=\"value\">192.0.2.53, 192.0.2.54</td></tr>\r\n"
          "<tr><td class=\"label\">Downstream / Upstream</td><td class=\"value\">"
        + QByteArray(online ? "16384 kbit/s / 1024 kbit/s" : "0 kbit/s / 0 kbit/s")
        + "</td></tr>\r\n"
          "<tr><td class=\"label\">ISDN B1 / B2</td><td class=\"value\">idle / idle</td></tr>\r\n"
          "<tr><td class=\"head\" colspan=\"2\">Local Network</td></tr>\r\n"
          "<tr><td class=\"label\">LAN IP Address</td><td class=\"value\">192.168.2.1</td></tr>\r\n"
          "<tr><td class=\"label\">Subnet Mask</td><td class=\"value\">255.255.255.0</td></tr>\r\n"
          "<tr><td class=\"label\">DHCP Range</td><td class=\"value\">192.168.2.100 - "
          "192.168.2.199</td></tr>\r\n"
          "<tr><td class=\"label\">Ports</td><td class=\"value\">LAN1 100M, LAN2 -, LAN3 -, LAN4 "
          "1000M</td></tr>\r\n"
          "<tr><td class=\"label\">Firmware</td><td class=\"value\">V2.11 build 0417</td></tr>\r\n"
          "</table>\r\n</body>\r\n</html>\r\n";
}

} // namespace korvelin::testing
