/*
 * Turns the failure recorded in a fetch result into a phrase in the user's language. The phrases
 * start in lower case where the language allows and have no full stop, so that a caller can set
 * them inside a sentence of its own. Failures without a phrase of their own fall through to a
 * general text, with the transfer's error number where there is one.
 */
#include "monitor/fetch_failure_text.h"

#include "lang/lang.h"
#include "platform/ansi.h"

namespace korvelin::monitor {

QString fetchFailureText(const FetchResult &result)
{
    switch (result.failure) {
    // No failure gives an empty text, so a caller can append the result only where there is
    // something to say.
    case FetchFailure::None: return QString();
    case FetchFailure::Refused:
        return LangText(QStringLiteral("the router refused the connection"),
                        QStringLiteral("der Router hat die Verbindung abgelehnt"));
    case FetchFailure::Unreachable:
        return LangText(QStringLiteral("the router cannot be reached on the network"),
                        QStringLiteral("der Router ist im Netz nicht erreichbar"));
    case FetchFailure::TimedOut:
        return LangText(QStringLiteral("no answer in time"), QStringLiteral("keine Antwort in der Zeit"));
    case FetchFailure::NameNotFound:
        return LangText(QStringLiteral("the router's name was not found"),
                        QStringLiteral("der Name des Routers wurde nicht gefunden"));
    case FetchFailure::NoAnswer:
        return LangText(QStringLiteral("the router closed the connection without an answer"),
                        QStringLiteral("der Router hat die Verbindung ohne Antwort geschlossen"));
    case FetchFailure::TooLarge:
        return LangText(QStringLiteral("the page is larger than %1 MB"),
                        QStringLiteral("die Seite ist größer als %1 MB"))
            .arg(qMax<qsizetype>(1, result.maxBytes / (1024 * 1024)));
    case FetchFailure::HeaderTooLarge:
        // The 100 KB stands in the text itself and is not read from the result as the page limit
        // is, so a change of that limit has to be made here as well.
        return LangText(
            QStringLiteral("the router's answer is too large (its header is longer than 100 KB)"),
            QStringLiteral("die Antwort des Routers ist zu groß (ihr Kopf ist länger als 100 KB)"));
    case FetchFailure::HeaderCut:
        return LangText(QStringLiteral("the answer ended inside its header"),
                        QStringLiteral("die Antwort endete mitten in ihrem Kopf"));
    case FetchFailure::HttpStatus:
        return LangText(QStringLiteral("the router answered \"%1\""),
                        QStringLiteral("der Router antwortete \"%1\""))
            .arg(fromAnsi(result.reason));
    case FetchFailure::BadAddress:
        return LangText(QStringLiteral("the router address (\"LanIP\") cannot be used as it is"),
                        QStringLiteral("die Routeradresse (\"LanIP\") ist so nicht verwendbar"));
    case FetchFailure::Other: break;
    }
    // Zero means there is no number to report; "transfer error 0" would read like a success.
    if (result.transferError != 0)
        return LangText(QStringLiteral("transfer error %1"), QStringLiteral("Übertragungsfehler %1"))
            .arg(result.transferError);
    return LangText(QStringLiteral("transfer error"), QStringLiteral("Übertragungsfehler"));
}

} // namespace korvelin::monitor
