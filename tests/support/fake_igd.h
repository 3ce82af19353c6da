/*
 * Plays the HTTP side of a UPnP gateway. The constructor makes reply() the handler of a
 * LocalHttpServer member, so requests are answered on that server's thread from the mode and
 * values that set() last stored, with one mutex between the threads. A client starts at
 * descriptionUrl(), finds the control URL /ctl/IPConn in the XML and sends its SOAP actions there,
 * back to the same server. The static functions only build XML and touch no state.
 */
#pragma once

#include "support/local_http_server.h"

#include <QByteArray>
#include <QMutex>

// An internet gateway on 127.0.0.1 as a home router shows it to UPnP: its
// whole root description (the router device with Layer3Forwarding, the WAN
// device with WANCommonInterfaceConfig, the connection device with
// WANIPConnection) and SOAP answers to GetStatusInfo and
// GetExternalIPAddress. What it answers can be changed while it runs;
// the libraries under test parse every byte of it.
namespace korvelin::testing {

class FakeIgd {
public:
    // NoWanService and HugeDescription change only /rootDesc.xml, and SoapFault only /ctl/IPConn,
    // so with SoapFault a client still finds the service before its calls fail. NeverAnswers
    // covers every target.
    enum class Answer {
        Normal,
        SoapFault,      // every action answered with a UPnP error 501
        NoWanService,   // the description of a media server, no WAN service
        NeverAnswers,   // the connection stays open without a byte
        HugeDescription // a description of 100 MB
    };

    FakeIgd()
    {
        m_server.setHandler([this](const LocalHttpServer::Request &request) { return reply(request); });
    }

    // The defaults are stored too: set(Answer::SoapFault) also puts the connection back to
    // Connected and empties the address. The lock spans all three writes, so a reply is built
    // wholly from the old values or wholly from the new ones.
    void set(Answer answer, const QByteArray &connection = "Connected", const QByteArray &address = {})
    {
        QMutexLocker lock(&m_mutex);
        m_answer = answer;
        m_connection = connection;
        m_address = address;
    }
    QByteArray descriptionUrl() const
    {
        return "http://" + m_server.hostAndPort().toLatin1() + "/rootDesc.xml";
    }
    LocalHttpServer &server() { return m_server; }

    // A client joins the base with the relative control URLs below, so a base with port 40000 and
    // /ctl/IPConn lead back to this server on port 40000. reply() compares against that same path,
    // so change it in both places.
    static QByteArray description(const QByteArray &base)
    {
        return R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<URLBase>)" + base
            + R"(</URLBase>
<device>
<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>Halvard HR-3200 Router</friendlyName>
<manufacturer>Halvard Networks</manufacturer>
<manufacturerURL>http://www.halvard.example/</manufacturerURL>
<modelDescription>ADSL2+ router with four LAN ports</modelDescription>
<modelName>HR-3200</modelName>
<modelNumber>3200</modelNumber>
<modelURL>http://www.halvard.example/hr-3200</modelURL>
<serialNumber>HR3200-0041977</serialNumber>
<UDN>uuid:4d696e69-5550-6e50-0000-0041977a0001</UDN>
<serviceList>
<service>
<serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>
<serviceId>urn:upnp-org:serviceId:L3Forwarding1</serviceId>
<controlURL>/ctl/L3F</controlURL>
<eventSubURL>/evt/L3F</eventSubURL>
<SCPDURL>/L3F.xml</SCPDURL>
</service>
</serviceList>
<deviceList>
<device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<friendlyName>WAN Device</friendlyName>
<manufacturer>Halvard Networks</manufacturer>
<modelName>WAN Device</modelName>
<UDN>uuid:4d696e69-5550-6e50-0000-0041977a0002</UDN>
<serviceList>
<service>
<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>
<controlURL>/ctl/CmnIfCfg</controlURL>
<eventSubURL>/evt/CmnIfCfg</eventSubURL>
<SCPDURL>/WANCfg.xml</SCPDURL>
</service>
</serviceList>
<deviceList>
<device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<friendlyName>WAN Connection Device</friendlyName>
<manufacturer>Halvard Networks</manufacturer>
<modelName>WAN Connection Device</modelName>
<UDN>uuid:4d696e69-5550-6e50-0000-0041977a0003</UDN>
<serviceList>
<service>
<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<controlURL>/ctl/IPConn</controlURL>
<eventSubURL>/evt/IPConn</eventSubURL>
<SCPDURL>/WANIPCn.xml</SCPDURL>
</service>
</serviceList>
</device>
</deviceList>
</device>
</deviceList>
<presentationURL>http://192.168.1.1/</presentationURL>
</device>
</root>
)";
    }

    // A NAS that answers the search as a media server: no WAN service.
    static QByteArray mediaServerDescription()
    {
        return R"(<?xml version="1.0" encoding="utf-8"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<device>
<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>
<friendlyName>Keldor NAS-2 Media</friendlyName>
<manufacturer>Keldor</manufacturer>
<modelName>NAS-2</modelName>
<modelNumber>2.4.1</modelNumber>
<UDN>uuid:0a1b2c3d-0000-1000-8000-00112233aabb</UDN>
<serviceList>
<service>
<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>
<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>
<controlURL>/ctl/ContentDir</controlURL>
<eventSubURL>/evt/ContentDir</eventSubURL>
<SCPDURL>/ContentDir.xml</SCPDURL>
</service>
<service>
<serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>
<serviceId>urn:upnp-org:serviceId:ConnectionManager</serviceId>
<controlURL>/ctl/ConnectionMgr</controlURL>
<eventSubURL>/evt/ConnectionMgr</eventSubURL>
<SCPDURL>/ConnectionMgr.xml</SCPDURL>
</service>
</serviceList>
</device>
</root>
)";
    }

    // The action goes into the opening and the closing tag: GetStatusInfo yields a
    // GetStatusInfoResponse element. Nothing is escaped, so arguments must bring its own tags, and
    // a < or & in a value reaches the client's parser as it stands.
    static QByteArray soap(const QByteArray &action, const QByteArray &arguments)
    {
        return R"(<?xml version="1.0"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:)"
            + action + R"(Response xmlns:u="urn:schemas-upnp-org:service:WANIPConnection:1">)" + arguments
            + "</u:" + action + "Response></s:Body></s:Envelope>\r\n";
    }

    // One fixed fault for whatever action was asked; reply() sends it with status 500, as SOAP 1.1
    // over HTTP requires.
    static QByteArray soapFault()
    {
        return R"(<?xml version="1.0"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail><UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>501</errorCode><errorDescription>Action Failed</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>
)";
    }

private:
    QByteArray reply(const LocalHttpServer::Request &request)
    {
        QMutexLocker lock(&m_mutex);
        const QList<QByteArray> xml{"Content-Type: text/xml; charset=\"utf-8\"",
                                    "Server: Halvard/3.1 UPnP/1.1"};
        // Returning here frees the mutex before the server starts holding the connection, so set()
        // need not wait for it. Connections are handled one at a time, so further clients queue
        // until this one hangs up.
        if (m_answer == Answer::NeverAnswers)
            return LocalHttpServer::kNoAnswer;
        if (request.target == "/rootDesc.xml") {
            if (m_answer == Answer::NoWanService)
                return LocalHttpServer::answer(200, "OK", mediaServerDescription(), xml);
            if (m_answer == Answer::HugeDescription) {
                QByteArray huge = description("http://" + m_server.hostAndPort().toLatin1() + "/");
                // The 104857600 spaces go between two child elements of the root device, which
                // keeps the XML well formed, and after the device list, so a client reading in
                // order meets the WAN service before the padding.
                huge.insert(huge.indexOf("<presentationURL>"), QByteArray(100 * 1024 * 1024, ' '));
                return LocalHttpServer::answer(200, "OK", huge, xml);
            }
            return LocalHttpServer::answer(
                200, "OK", description("http://" + m_server.hostAndPort().toLatin1() + "/"), xml);
        }
        if (request.target == "/ctl/IPConn") {
            if (m_answer == Answer::SoapFault)
                return LocalHttpServer::answer(500, "Internal Server Error", soapFault(), xml);
            // The action is recognised by the SOAPAction header, where its name follows a #. The
            // server stops reading once it has the blank line after the headers, so the body may
            // be absent from raw.
            if (request.raw.contains("#GetStatusInfo"))
                return LocalHttpServer::answer(
                    200, "OK",
                    soap("GetStatusInfo",
                         "<NewConnectionStatus>" + m_connection
                             + "</NewConnectionStatus><NewLastConnectionError>ERROR_NONE"
                               "</NewLastConnectionError><NewUptime>5231</NewUptime>"),
                    xml);
            // With no address set the element is sent empty: a successful answer without an
            // address.
            if (request.raw.contains("#GetExternalIPAddress"))
                return LocalHttpServer::answer(
                    200, "OK",
                    soap("GetExternalIPAddress",
                         "<NewExternalIPAddress>" + m_address + "</NewExternalIPAddress>"),
                    xml);
        }
        // Also reached by /ctl/IPConn when neither action is named, and by the event and service
        // description paths in the XML.
        return LocalHttpServer::answer(404, "Not Found", "<html><body>404 Not Found</body></html>\r\n");
    }

    LocalHttpServer m_server;
    // Guards the three members after it, which set() writes and reply() reads on different
    // threads.
    QMutex m_mutex;
    Answer m_answer = Answer::Normal;
    QByteArray m_connection = "Connected";
    QByteArray m_address;
};

} // namespace korvelin::testing
