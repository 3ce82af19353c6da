#pragma once

#include "monitor/line_state.h"
#include "monitor/router_definition.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The connect and disconnect commands of a definition ("xDSLConnect",
// "xDSLDisconnect", "ModemConnect", "ModemDisconnect"): "none" (also empty
// or "~~") does nothing; "telnet:" and a keystroke sequence goes to the
// router's telnet port; an address with a scheme ("http://...") is fetched as
// it stands; anything else is a path on the router, fetched with the access
// data like the status page.
namespace korvelin::monitor {

struct RouterCommand {
    enum class Kind { None, RouterPath, Url, Telnet };
    Kind kind = Kind::None;
    QByteArray target; // the path, the address, or the keystroke sequence
};

RouterCommand parseRouterCommand(QByteArrayView value);

// The command for the line's connection type: a DSL line uses the xDSL
// command; any other line the modem command, or the xDSL command when the
// definition has no modem command.
RouterCommand commandFor(const RouterDefinition &definition, ConnectionType type, bool connect);

// A telnet keystroke sequence as what is sent, cut after each Enter so that
// the sender can let the router answer in between. "[13]" is Enter (CR),
// "[pw]" the password, "[n]" with one to three digits the character n;
// everything else is sent as it stands. Each piece but perhaps the last ends
// with CR. The result holds the password: keep it out of every message.
QList<QByteArray> telnetKeystrokes(QByteArrayView sequence, QByteArrayView password);

} // namespace korvelin::monitor
