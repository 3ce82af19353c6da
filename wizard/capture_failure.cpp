/*
 * Turns the outcome of a capture run into a message for the user. The exit code is judged first;
 * where it does not settle the matter, the text of the "Result:" line is matched against known
 * failures, and what matches none is shown as the monitor wrote it. The message has a fixed first
 * sentence and one reason below it, both in the user's language.
 */
#include "wizard/capture_failure.h"

#include "lang/lang.h"
#include "platform/ansi.h"

namespace korvelin::wizard {

namespace {

// The monitor's exit codes: 0 captured, 1 no page (the reason is in the
// capture's "Result:" line), 2 it did not understand its argument, 3 it
// could not write the capture file. Any other code with a "Result:" line
// is read by that line.
constexpr int kCannotWrite = 3;

// The first matching line wins. An empty result stands for a missing line as well as for one with
// nothing after the colon; captureFailureText then falls back to the exit code.
QByteArray resultLine(const QList<QByteArray> &headerLines)
{
    for (const QByteArray &line : headerLines) {
        if (line.startsWith("Result:"))
            return line.mid(7).trimmed();
    }
    return {};
}

bool answeredWithStatus(const QByteArray &result, int status)
{
    // "failed: HTTP/1.1 401 Unauthorized" or "failed: HTTP 401".
    const QByteArray code = ' ' + QByteArray::number(status);
    // The blank in front and the blank or end behind keep the number whole: " 401 " is found in
    // "HTTP/1.1 401 Unauthorized" and " 401" at the end of "HTTP 401", but "HTTP 4010" matches
    // neither.
    return result.contains("HTTP") && (result.contains(code + ' ') || result.endsWith(code));
}

// The first test that matches decides, with the HTTP status before the connection errors. The
// searches are case-sensitive, so they depend on the monitor's exact wording.
QString reasonText(const QByteArray &result, const QString &address, const QString &page)
{
    if (answeredWithStatus(result, 401) || answeredWithStatus(result, 403))
        return LangText(QStringLiteral("The router did not accept the user name or the password. Please check both."),
                        QStringLiteral("Der Router hat den Benutzernamen oder das Passwort nicht angenommen. Bitte prüfen Sie beides."));
    if (answeredWithStatus(result, 404))
        return LangText(QStringLiteral("The router has no page \"%1\". Please check the status page.").arg(page),
                        QStringLiteral("Der Router hat keine Seite \"%1\". Bitte prüfen Sie die Statusseite.").arg(page));
    if (result.contains("Connection refused"))
        return LangText(QStringLiteral("The router at %1 refused the connection. Please check the router address.").arg(address),
                        QStringLiteral("Der Router unter %1 hat die Verbindung abgelehnt. Bitte prüfen Sie die Router-Adresse.").arg(address));
    if (result.contains("timed out") || result.contains("Timeout"))
        return LangText(QStringLiteral("The router at %1 did not answer in time. Please check the router address.").arg(address),
                        QStringLiteral("Der Router unter %1 hat nicht rechtzeitig geantwortet. Bitte prüfen Sie die Router-Adresse.").arg(address));
    if (result.contains("resolve"))
        return LangText(QStringLiteral("The router address %1 could not be found. Please check it.").arg(address),
                        QStringLiteral("Die Router-Adresse %1 wurde nicht gefunden. Bitte prüfen Sie sie.").arg(address));
    // Unknown reasons lose only the "failed:" in front: "failed: no route" is shown as "no route",
    // while a result without that prefix is shown whole.
    const QString detail = fromAnsi(result.startsWith("failed:") ? result.mid(7).trimmed() : result);
    return LangText(QStringLiteral("The monitor reports: %1").arg(detail),
                    QStringLiteral("Der Monitor meldet: %1").arg(detail));
}

} // namespace

std::optional<QString> captureFailureText(const CaptureOutcome &outcome, const QString &routerAddress,
                                          const QString &statusPage)
{
    if (outcome.exitCode == 0)
        return std::nullopt;
    const QString intro = LangText(QStringLiteral("The status page could not be captured."),
                                   QStringLiteral("Die Statusseite konnte nicht abgerufen werden."));
    const QByteArray result = resultLine(outcome.headerLines);
    QString reason;
    // Code 3 and negative codes are settled before the "Result:" line is looked at, so such a line
    // cannot override them. Code 2 without a result ends in the last branch and is named by its
    // number.
    if (outcome.exitCode == kCannotWrite)
        reason = LangText(QStringLiteral("The monitor could not write its capture file."),
                          QStringLiteral("Der Monitor konnte seine Aufzeichnung nicht schreiben."));
    else if (outcome.exitCode < 0)
        reason = LangText(QStringLiteral("The monitor was ended before it had finished."),
                          QStringLiteral("Der Monitor wurde beendet, bevor er fertig war."));
    else if (!result.isEmpty())
        reason = reasonText(result, routerAddress, statusPage);
    else
        reason = LangText(QStringLiteral("The monitor ended with exit code %1.").arg(outcome.exitCode),
                          QStringLiteral("Der Monitor endete mit dem Exit-Code %1.").arg(outcome.exitCode));
    return intro + QStringLiteral("\r\r") + reason;
}

} // namespace korvelin::wizard
