/*
 * Loads the two router libraries on demand and hands out one shared table of their functions.
 * routerProtocolLibrary does the whole load under a mutex and stores the table only when both
 * libraries are open and complete, together with the file names it came from.
 * ScopedRouterLibraryNames swaps those names, so the next call sees a difference and loads again.
 */
#include "monitor/router_protocol_library.h"

#include "platform/library_symbol.h"

#include <dlfcn.h>
#include <mutex>

namespace korvelin::monitor {

namespace {

// The libraries' file names as the build found them (their SONAME).
const char *g_upnpName = KORVELIN_MINIUPNPC_SONAME;
const char *g_natPmpName = KORVELIN_NATPMP_SONAME;

// The library's handle, or nullptr with the reason in *why.
void *open(const char *name, QString *why)
{
    // RTLD_NOW makes unresolved symbols fail here, where a reason can be given, and not at a later
    // call into the library.
    void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle && why) {
        const char *reason = dlerror();
        *why = QString::fromLatin1(name) + QStringLiteral(": ")
            + QString::fromLocal8Bit(reason ? reason : "not found");
    }
    return handle;
}

} // namespace

const RouterProtocolLibrary *routerProtocolLibrary(QString *why)
{
    static RouterProtocolLibrary library;
    static const RouterProtocolLibrary *loaded = nullptr;
    static const char *loadedUpnp = nullptr;
    static const char *loadedNatPmp = nullptr;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // Compares the name pointers, not their text. A load that fails under other names leaves the
    // earlier table in place, and it serves again once the names are back.
    if (loaded && loadedUpnp == g_upnpName && loadedNatPmp == g_natPmpName)
        return loaded;
    void *upnp = open(g_upnpName, why);
    if (!upnp)
        return nullptr;
    void *natPmp = open(g_natPmpName, why);
    if (!natPmp) {
        dlclose(upnp);
        return nullptr;
    }
    // Filled locally first, so an incomplete set of functions never overwrites the table already
    // handed out.
    RouterProtocolLibrary l{};
    const bool upnpComplete = resolveSymbol(upnp, "upnpDiscover", l.upnpDiscover)
        && resolveSymbol(upnp, "freeUPNPDevlist", l.freeUPNPDevlist)
        && resolveSymbol(upnp, "miniwget", l.miniwget)
        && resolveSymbol(upnp, "parserootdesc", l.parserootdesc)
        && resolveSymbol(upnp, "GetUPNPUrls", l.GetUPNPUrls)
        && resolveSymbol(upnp, "FreeUPNPUrls", l.FreeUPNPUrls)
        && resolveSymbol(upnp, "UPNP_GetStatusInfo", l.UPNP_GetStatusInfo)
        && resolveSymbol(upnp, "UPNP_GetExternalIPAddress", l.UPNP_GetExternalIPAddress);
    const bool natPmpComplete = resolveSymbol(natPmp, "initnatpmp", l.initnatpmp)
        && resolveSymbol(natPmp, "sendpublicaddressrequest", l.sendpublicaddressrequest)
        && resolveSymbol(natPmp, "getnatpmprequesttimeout", l.getnatpmprequesttimeout)
        && resolveSymbol(natPmp, "readnatpmpresponseorretry", l.readnatpmpresponseorretry)
        && resolveSymbol(natPmp, "closenatpmp", l.closenatpmp);
    if (!upnpComplete || !natPmpComplete) {
        // When both libraries lack something, the UPnP one is named.
        if (why) {
            *why = QString::fromLatin1(upnpComplete ? g_natPmpName : g_upnpName)
                + QStringLiteral(": a function this program needs is missing");
        }
        dlclose(natPmp);
        dlclose(upnp);
        return nullptr;
    }
    // Kept loaded for the rest of the process.
    library = l;
    loaded = &library;
    loadedUpnp = g_upnpName;
    loadedNatPmp = g_natPmpName;
    return loaded;
}

// Keeps only the pointers, so the strings must outlive this object.
ScopedRouterLibraryNames::ScopedRouterLibraryNames(const char *upnp, const char *natPmp)
    : m_upnp(g_upnpName), m_natPmp(g_natPmpName)
{
    if (upnp)
        g_upnpName = upnp;
    if (natPmp)
        g_natPmpName = natPmp;
}

// Nested objects must end in reverse order to restore the right names.
ScopedRouterLibraryNames::~ScopedRouterLibraryNames()
{
    g_upnpName = m_upnp;
    g_natPmpName = m_natPmp;
}

} // namespace korvelin::monitor
