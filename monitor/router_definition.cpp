/*
 * Reads router definitions from INI sections into RouterDefinition. activeDefinition chooses the
 * source: a direct connection first, then the profile's own router section, then the definition
 * built into the program. Each of them goes through definitionFromSection, so the keys are the
 * same everywhere.
 */
#include "monitor/router_definition.h"

#include "monitor/monitor_contract.h"
#include "platform/ini_document.h"
#include "resources/raw_data.h"

namespace korvelin::monitor {

bool isUsed(QByteArrayView value)
{
    return !value.isEmpty() && value != QByteArrayView("~~");
}

RouterDefinition definitionFromSection(const IniDocument &profile, QByteArrayView section)
{
    // A missing key reads as empty, which isUsed treats like "~~": not in use.
    const auto read = [&](const char *key) { return profile.readString(section, key, ""); };
    RouterDefinition d;
    d.statusSite = read("StatusSite");
    d.forceIp = read("ForceIP");
    d.beforeIp = read("BeforeIP");
    d.afterIp = read("AfterIP");
    d.notOnlineCheck = read("NotOnlineCheck");
    d.isOnlineCheck = read("IsOnlineCheck");
    d.isDslCheck = read("IsDSLCheck");
    d.isStaticCheck = read("IsStaticCheck");
    d.isDynamicCheck = read("IsDynamicCheck");
    d.isDynamicOffline = read("IsDynamicOffline");
    d.isDynamicReconf = read("IsDynamicReconf");
    d.isUnreachCheck = read("IsUnreachCheck");
    d.isDialing = read("IsDialing");
    d.isError = read("IsError");
    d.xDslConnect = read("xDSLConnect");
    d.xDslDisconnect = read("xDSLDisconnect");
    d.modemConnect = read("ModemConnect");
    d.modemDisconnect = read("ModemDisconnect");
    d.brand = read("Brand");
    return d;
}

std::optional<RouterDefinition> activeDefinition(const IniDocument &profile)
{
    // Only the exact value "1" turns this on. A missing router section then gives an empty
    // definition, not the built-in one.
    if (profile.hasSection(kDirectSection) && profile.readString(kDirectSection, "NoRouter", "") == "1") {
        RouterDefinition d = profile.hasSection(kRouterSection)
            ? definitionFromSection(profile, kRouterSection)
            : RouterDefinition();
        d.direct = true;
        d.exclude = profile.readString(kDirectSection, "Exclude", "");
        return d;
    }
    // The built-in definition replaces a missing section as a whole; single keys missing from an
    // existing section are not filled from it.
    if (!profile.hasSection(kRouterSection))
        return builtInDefinition();
    return definitionFromSection(profile, kRouterSection);
}

RouterDefinition builtInDefinition()
{
    return definitionFromSection(IniDocument(resources::rawData(QStringLiteral("INIFILE"))), kBuiltInSection);
}

} // namespace korvelin::monitor
