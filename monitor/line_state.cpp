/*
 * Turns line states and connection types into fixed words and back, and line states into text for
 * people. Each pair of word functions searches one table in both directions, so a word written
 * from a row reads back as the same value. Writing falls back to "unknown", while reading an
 * unlisted word gives nullopt, so a caller can tell a foreign word from a stored "unknown". The
 * text for people does not use the tables.
 */
#include "monitor/line_state.h"

#include "lang/lang.h"

#include <array>
#include <utility>

namespace korvelin::monitor {

namespace {

// A new LineState needs a row here and a larger array size; without the row stateWord gives
// "unknown" for it, and the state is lost on reading back.
constexpr std::array<std::pair<LineState, const char *>, 9> kStateWords{{
    {LineState::Unknown, "unknown"},
    {LineState::Online, "online"},
    {LineState::Offline, "offline"},
    {LineState::Dialing, "dialing"},
    {LineState::Error, "error"},
    {LineState::Reconfiguring, "reconfiguring"},
    {LineState::UnreachableByPage, "unreachable-by-page"},
    {LineState::RouterUnreachable, "unreachable"},
    {LineState::NoDefinition, "no-definition"},
}};

constexpr std::array<std::pair<ConnectionType, const char *>, 4> kTypeWords{{
    {ConnectionType::Unknown, "unknown"},
    {ConnectionType::Dsl, "dsl"},
    {ConnectionType::Static, "static"},
    {ConnectionType::Dynamic, "dynamic"},
}};

} // namespace

QByteArray stateWord(LineState state)
{
    for (const auto &[value, word] : kStateWords) {
        if (value == state)
            return word;
    }
    return "unknown";
}

std::optional<LineState> stateFromWord(QByteArrayView word)
{
    // The match is exact, case included: "online" gives Online, "Online" gives nullopt.
    for (const auto &[value, text] : kStateWords) {
        if (word == QByteArrayView(text))
            return value;
    }
    return std::nullopt;
}

QByteArray connectionTypeWord(ConnectionType type)
{
    for (const auto &[value, word] : kTypeWords) {
        if (value == type)
            return word;
    }
    return "unknown";
}

std::optional<ConnectionType> connectionTypeFromWord(QByteArrayView word)
{
    for (const auto &[value, text] : kTypeWords) {
        if (word == QByteArrayView(text))
            return value;
    }
    return std::nullopt;
}

QString stateText(LineState state)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a new state. Unknown leaves the switch for the text below.
    switch (state) {
    case LineState::Online: return LangText(QStringLiteral("online"), QStringLiteral("online"));
    case LineState::Offline: return LangText(QStringLiteral("offline"), QStringLiteral("offline"));
    case LineState::Dialing: return LangText(QStringLiteral("dialing"), QStringLiteral("wählt"));
    case LineState::Error:
        return LangText(QStringLiteral("dialling failed"), QStringLiteral("Einwahl fehlgeschlagen"));
    case LineState::Reconfiguring:
        return LangText(QStringLiteral("reconfiguring"), QStringLiteral("wird neu eingerichtet"));
    case LineState::UnreachableByPage:
        return LangText(QStringLiteral("peer unreachable"), QStringLiteral("Gegenstelle nicht erreichbar"));
    case LineState::RouterUnreachable:
        return LangText(QStringLiteral("router unreachable"), QStringLiteral("Router nicht erreichbar"));
    case LineState::NoDefinition:
        return LangText(QStringLiteral("no router definition active"),
                        QStringLiteral("keine Routerdefinition aktiv"));
    case LineState::Unknown: break;
    }
    return LangText(QStringLiteral("unknown"), QStringLiteral("unbekannt"));
}

} // namespace korvelin::monitor
