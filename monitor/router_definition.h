#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace korvelin {
class IniDocument;
}

// The keys of a router definition that the monitor works with, as the
// monitor profile holds them ([Trellgate], or [Direct] for a line without a
// router). Values are Windows-1252 bytes as stored; key names compare
// without regard to case ("Statussite" is "StatusSite").
namespace korvelin::monitor {

struct RouterDefinition {
    QByteArray statusSite;
    QByteArray forceIp; // an outside address-check service instead of the router
    QByteArray beforeIp;
    QByteArray afterIp;
    QByteArray notOnlineCheck;
    QByteArray isOnlineCheck;
    QByteArray isDslCheck;
    QByteArray isStaticCheck;
    QByteArray isDynamicCheck;
    QByteArray isDynamicOffline;
    QByteArray isDynamicReconf;
    QByteArray isUnreachCheck;
    QByteArray isDialing;
    QByteArray isError;
    QByteArray xDslConnect;
    QByteArray xDslDisconnect;
    QByteArray modemConnect;
    QByteArray modemDisconnect;
    QByteArray brand;

    // [Direct] "NoRouter" = "1": no status page; the line's address is one
    // of this machine's own, those beginning with `exclude` left out.
    bool direct = false;
    QByteArray exclude;

    // Not a key: the router's own address (the host of "LanIP"), filled in
    // when a poll is planned. The page's LAN block shows it; it never
    // proves the line online.
    QByteArray routerHost;
};

// A marker or command that takes part: neither empty nor the catalogue's
// "not used" mark "~~".
bool isUsed(QByteArrayView value);

// The keys of one section (names compared without case).
RouterDefinition definitionFromSection(const IniDocument &profile, QByteArrayView section);

// The definition the monitor profile makes active: [Direct] with "NoRouter"
// = "1" wins (activation leaves the old router's keys in [Trellgate] then),
// else [Trellgate], else the monitor's own default: activating the fixed
// entry at position 0 removes [Trellgate], and the monitor then watches the
// maker's own router with its built-in definition.
std::optional<RouterDefinition> activeDefinition(const IniDocument &profile);

// The section of the built-in catalogue that is the monitor's default.
inline constexpr char kBuiltInSection[] = "ZEK Trellgate 4Port DSL";
// That section of the catalogue built into the program (not the one on
// disk, which the user may have changed or lost).
RouterDefinition builtInDefinition();

} // namespace korvelin::monitor
