#include "monitor/router_protocol_library.h"

#include <dlfcn.h>
#include <mutex>

namespace korvelin::monitor {

namespace {

// The libraries' file names as the build found them (their SONAME).
const char *g_upnpName = KORVELIN_MINIUPNPC_SONAME;
const char *g_natPmpName = KORVELIN_NATPMP_SONAME;

template <typename Function> bool resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// The library's handle, or nullptr with the reason in *why.
void *open(const char *name, QString *why)
{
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
    RouterProtocolLibrary l{};
    const bool upnpComplete = resolve(upnp, "upnpDiscover", l.upnpDiscover)
        && resolve(upnp, "freeUPNPDevlist", l.freeUPNPDevlist) && resolve(upnp, "miniwget", l.miniwget)
        && resolve(upnp, "parserootdesc", l.parserootdesc) && resolve(upnp, "GetUPNPUrls", l.GetUPNPUrls)
        && resolve(upnp, "FreeUPNPUrls", l.FreeUPNPUrls)
        && resolve(upnp, "UPNP_GetStatusInfo", l.UPNP_GetStatusInfo)
        && resolve(upnp, "UPNP_GetExternalIPAddress", l.UPNP_GetExternalIPAddress);
    const bool natPmpComplete = resolve(natPmp, "initnatpmp", l.initnatpmp)
        && resolve(natPmp, "sendpublicaddressrequest", l.sendpublicaddressrequest)
        && resolve(natPmp, "getnatpmprequesttimeout", l.getnatpmprequesttimeout)
        && resolve(natPmp, "readnatpmpresponseorretry", l.readnatpmpresponseorretry)
        && resolve(natPmp, "closenatpmp", l.closenatpmp);
    if (!upnpComplete || !natPmpComplete) {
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

ScopedRouterLibraryNames::ScopedRouterLibraryNames(const char *upnp, const char *natPmp)
    : m_upnp(g_upnpName), m_natPmp(g_natPmpName)
{
    if (upnp)
        g_upnpName = upnp;
    if (natPmp)
        g_natPmpName = natPmp;
}

ScopedRouterLibraryNames::~ScopedRouterLibraryNames()
{
    g_upnpName = m_upnp;
    g_natPmpName = m_natPmp;
}

} // namespace korvelin::monitor
