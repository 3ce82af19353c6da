/*
 * Turns the command texts of a router definition into something that can be carried out.
 * commandFor picks the text for the connection type and has parseRouterCommand sort it by kind;
 * telnetKeystrokes then expands a telnet sequence into the pieces to send. Nothing is sent here.
 */
#include "monitor/router_command.h"

namespace korvelin::monitor {

namespace {

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size()
        && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

bool hasScheme(QByteArrayView value)
{
    const qsizetype colon = value.indexOf("://");
    if (colon <= 0)
        return false;
    for (const char c : value.first(colon)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+'
            || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

RouterCommand parseRouterCommand(QByteArrayView value)
{
    value = value.trimmed();
    RouterCommand command;
    if (!isUsed(value) || value.compare("none", Qt::CaseInsensitive) == 0)
        return command;
    // Tested before the scheme, so a value starting with "telnet:" is not taken for an address.
    // The 7 below is the length of that prefix.
    if (startsWithNoCase(value, "telnet:")) {
        command.kind = RouterCommand::Kind::Telnet;
        command.target = value.sliced(7).toByteArray();
    } else if (hasScheme(value)) {
        command.kind = RouterCommand::Kind::Url;
        command.target = value.toByteArray();
    } else {
        command.kind = RouterCommand::Kind::RouterPath;
        command.target = value.toByteArray();
    }
    return command;
}

RouterCommand commandFor(const RouterDefinition &d, ConnectionType type, bool connect)
{
    const RouterCommand dsl = parseRouterCommand(connect ? d.xDslConnect : d.xDslDisconnect);
    if (type == ConnectionType::Dsl)
        return dsl;
    const RouterCommand modem = parseRouterCommand(connect ? d.modemConnect : d.modemDisconnect);
    return modem.kind != RouterCommand::Kind::None ? modem : dsl;
}

QList<QByteArray> telnetKeystrokes(QByteArrayView sequence, QByteArrayView password)
{
    QList<QByteArray> pieces;
    QByteArray piece;
    qsizetype i = 0;
    while (i < sequence.size()) {
        if (sequence[i] == '[') {
            const qsizetype close = sequence.indexOf(']', i);
            const QByteArrayView inner = close < 0 ? QByteArrayView() : sequence.sliced(i + 1, close - i - 1);
            if (close > 0 && inner.compare("pw", Qt::CaseInsensitive) == 0) {
                // Added without being scanned, so brackets within the password are sent literally.
                piece += password;
                i = close + 1;
                continue;
            }
            bool number = close > 0 && !inner.isEmpty() && inner.size() <= 3;
            for (const char c : inner)
                number = number && c >= '0' && c <= '9';
            const int code = number ? inner.toByteArray().toInt() : -1;
            // "[13]" gives one CR and closes the piece; "[256]" fits no byte and is sent as the
            // five characters it is.
            if (number && code <= 255) {
                piece += char(code);
                i = close + 1;
                if (code == 13) {
                    pieces.append(piece);
                    piece.clear();
                }
                continue;
            }
        }
        // Only this one character is taken literally, then scanning resumes: "[[13]" gives "[" and
        // CR.
        piece += sequence[i];
        ++i;
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

} // namespace korvelin::monitor
