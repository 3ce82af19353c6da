#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// What the monitor says about the line, and the words it uses for it in the
// history, in `tgwatch status` and as the hook's argument. The words are
// part of the monitor's interface to scripts: never translate or rename them.
namespace korvelin::monitor {

enum class LineState {
    Unknown, // the page shows none of the definition's states
    Online,
    Offline,
    Dialing,           // the page shows "IsDialing"
    Error,             // the page shows "IsError" (dialling failed)
    Reconfiguring,     // the page shows "IsDynamicReconf"
    UnreachableByPage, // the page shows "IsUnreachCheck": the router cannot reach its peer
    RouterUnreachable, // no status page: the router did not answer, or refused it
    NoDefinition,      // the monitor profile holds no active definition
};

enum class ConnectionType { Unknown, Dsl, Static, Dynamic };

// "online", "offline", "dialing", "error", "reconfiguring",
// "unreachable-by-page", "unknown", "unreachable", "no-definition".
QByteArray stateWord(LineState state);
std::optional<LineState> stateFromWord(QByteArrayView word);

// "dsl", "static", "dynamic", "unknown".
QByteArray connectionTypeWord(ConnectionType type);
std::optional<ConnectionType> connectionTypeFromWord(QByteArrayView word);

// The state in the user's language (LangText), for notifications and windows.
QString stateText(LineState state);

} // namespace korvelin::monitor
