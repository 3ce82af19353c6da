#pragma once

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/miniwget.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>

#include <QString>

namespace korvelin::monitor {

// libminiupnpc and libnatpmp, loaded when the router is first asked instead
// of at every start of the program and the monitor: most users watch a
// status page and never ask the router itself.
struct RouterProtocolLibrary {
    decltype(&::upnpDiscover) upnpDiscover;
    decltype(&::freeUPNPDevlist) freeUPNPDevlist;
    decltype(&::miniwget) miniwget;
    decltype(&::parserootdesc) parserootdesc;
    decltype(&::GetUPNPUrls) GetUPNPUrls;
    decltype(&::FreeUPNPUrls) FreeUPNPUrls;
    decltype(&::UPNP_GetStatusInfo) UPNP_GetStatusInfo;
    decltype(&::UPNP_GetExternalIPAddress) UPNP_GetExternalIPAddress;
    decltype(&::initnatpmp) initnatpmp;
    decltype(&::sendpublicaddressrequest) sendpublicaddressrequest;
    decltype(&::getnatpmprequesttimeout) getnatpmprequesttimeout;
    decltype(&::readnatpmpresponseorretry) readnatpmpresponseorretry;
    decltype(&::closenatpmp) closenatpmp;
};

// Both libraries, loaded once and kept; nullptr when either cannot be loaded
// or lacks a function, and then *why names the library and the loader's
// reason. A failed load is tried again at the next call.
const RouterProtocolLibrary *routerProtocolLibrary(QString *why);

// For tests: the file names loaded while this lives (nullptr: the one the
// build found), so that a library can be missing.
class ScopedRouterLibraryNames {
public:
    ScopedRouterLibraryNames(const char *upnp, const char *natPmp);
    ~ScopedRouterLibraryNames();
    ScopedRouterLibraryNames(const ScopedRouterLibraryNames &) = delete;
    ScopedRouterLibraryNames &operator=(const ScopedRouterLibraryNames &) = delete;

private:
    const char *m_upnp;
    const char *m_natPmp;
};

} // namespace korvelin::monitor
