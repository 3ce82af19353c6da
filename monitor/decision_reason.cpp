/*
 * Puts the page evaluation into words: one sentence for the rule that decided, and a line-by-line
 * account of what each rule found. explainPage has the findings collected once, prints them in the
 * order of the rules, and has the verdict made from the same findings unless the page is empty. It
 * ends with the sentence decisionReason gives for that verdict. The rule numbers in those
 * sentences match the numbers at the start of the account's lines, so the two must be changed
 * together. Nothing here keeps state or changes what was decided.
 */
#include "monitor/decision_reason.h"

#include "lang/lang.h"
#include "platform/ansi.h"

namespace korvelin::monitor {

namespace {

// A marker as the user wrote it, quoted; "not used" where it is empty or
// "~~".
QString marker(const QByteArray &value)
{
    if (!isUsed(value))
        return LangText(QStringLiteral("(not used)"), QStringLiteral("(nicht verwendet)"));
    return QLatin1Char('"') + fromAnsi(value) + QLatin1Char('"');
}

QString foundText(bool found)
{
    return found ? LangText(QStringLiteral("found"), QStringLiteral("gefunden"))
                 : LangText(QStringLiteral("not found"), QStringLiteral("nicht gefunden"));
}

// One line for a state text that may also stand in a log on the page. The three outcomes are kept
// apart because a text seen only in time-stamped rows would otherwise puzzle a user who can find
// it on the page.
QString stateTextFinding(const char *key, const QByteArray &value, const StateText &text)
{
    // Both values go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the user's marker stays as it is. Chained calls would replace it.
    QString line = QStringLiteral("   %1 %2: ").arg(QLatin1String(key), marker(value));
    if (!isUsed(value))
        return line + QLatin1Char('-');
    // A text that was found counts even if inLogOnly were set as well, so this test comes first.
    if (text.found)
        return line + foundText(true);
    if (text.inLogOnly)
        return line
            + LangText(QStringLiteral("only in time-stamped rows (a log of past events), not counted"),
                       QStringLiteral("nur in Zeilen mit Zeitstempel (ein Protokoll), nicht gezählt"));
    return line + foundText(false);
}

QString placeText(const AddressPlace &place)
{
    if (place.zero)
        return QStringLiteral("0.0.0.0");
    // What stood there instead is shown to help correct the marker, cut to 40 bytes because it may
    // be arbitrary page text. With nothing there, the brackets are left out.
    if (!place.valid)
        return LangText(QStringLiteral("no address"), QStringLiteral("keine Adresse"))
            + (place.text.isEmpty()
                   ? QString()
                   : QStringLiteral(" (\"") + fromAnsi(place.text.left(40)) + QStringLiteral("\")"));
    return QString::fromLatin1(place.text) + QLatin1String(" (")
        + (place.isPublic ? LangText(QStringLiteral("public"), QStringLiteral("öffentlich"))
                          : LangText(QStringLiteral("not public"), QStringLiteral("nicht öffentlich")))
        + QLatin1Char(')');
}

} // namespace

QString decisionReason(Decision decision)
{
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out a Decision added later. Sentences without a rule number belong to outcomes that
    // have no numbered rule in the text, such as an empty page.
    switch (decision) {
    case Decision::EmptyPage:
        return LangText(QStringLiteral("The status page is empty."),
                        QStringLiteral("Die Statusseite ist leer."));
    case Decision::NoMarkers:
        return LangText(
            QStringLiteral(
                "The definition uses neither \"BeforeIP\" nor a state text (all empty or \"~~\")."),
            QStringLiteral("Die Definition verwendet weder \"BeforeIP\" noch einen Zustandstext (alle leer "
                           "oder \"~~\")."));
    case Decision::OfflineAddressText:
        return LangText(
            QStringLiteral("Rule 1: the page shows \"NotOnlineCheck\" (\"BeforeIP\" with 0.0.0.0)."),
            QStringLiteral("Regel 1: Die Seite zeigt \"NotOnlineCheck\" (\"BeforeIP\" mit 0.0.0.0)."));
    case Decision::PublicAddress:
        return LangText(QStringLiteral("Rule 2: a public address follows \"BeforeIP\"."),
                        QStringLiteral("Regel 2: Nach \"BeforeIP\" steht eine öffentliche Adresse."));
    case Decision::FirstAddress:
        return LangText(
            QStringLiteral("Rule 2: an address that is not public follows the first \"BeforeIP\", "
                           "and 0.0.0.0 follows none."),
            QStringLiteral("Regel 2: Nach dem ersten \"BeforeIP\" steht eine nicht öffentliche "
                           "Adresse, nach keinem 0.0.0.0."));
    case Decision::IsError:
        return LangText(QStringLiteral("Rule 3: the page shows \"IsError\"."),
                        QStringLiteral("Regel 3: Die Seite zeigt \"IsError\"."));
    case Decision::IsDialing:
        return LangText(QStringLiteral("Rule 3: the page shows \"IsDialing\"."),
                        QStringLiteral("Regel 3: Die Seite zeigt \"IsDialing\"."));
    case Decision::IsDynamicReconf:
        return LangText(QStringLiteral("Rule 3: the page shows \"IsDynamicReconf\"."),
                        QStringLiteral("Regel 3: Die Seite zeigt \"IsDynamicReconf\"."));
    case Decision::IsUnreachCheck:
        return LangText(QStringLiteral("Rule 3: the page shows \"IsUnreachCheck\"."),
                        QStringLiteral("Regel 3: Die Seite zeigt \"IsUnreachCheck\"."));
    case Decision::NotOnlineCheck:
        return LangText(QStringLiteral("Rule 4: the page shows \"NotOnlineCheck\"."),
                        QStringLiteral("Regel 4: Die Seite zeigt \"NotOnlineCheck\"."));
    case Decision::ZeroAddress:
        return LangText(QStringLiteral("Rule 4: 0.0.0.0 follows the first \"BeforeIP\"."),
                        QStringLiteral("Regel 4: Nach dem ersten \"BeforeIP\" steht 0.0.0.0."));
    case Decision::IsDynamicOffline:
        return LangText(
            QStringLiteral("Rule 4: the page of the dynamic-address line shows \"IsDynamicOffline\"."),
            QStringLiteral("Regel 4: Die Seite der Leitung mit dynamischer Adresse zeigt "
                           "\"IsDynamicOffline\"."));
    case Decision::IsOnlineCheck:
        return LangText(QStringLiteral("Rule 5: the page shows \"IsOnlineCheck\" (the definition has no "
                                       "\"BeforeIP\")."),
                        QStringLiteral("Regel 5: Die Seite zeigt \"IsOnlineCheck\" (die Definition hat kein "
                                       "\"BeforeIP\")."));
    case Decision::OnlineMarkerNoAddress:
        return LangText(
            QStringLiteral("The page shows the online text, but no address after \"BeforeIP\" that counts."),
            QStringLiteral(
                "Die Seite zeigt den Online-Text, aber nach \"BeforeIP\" keine Adresse, die zählt."));
    // Leaves the switch for the sentence below, which also serves a value outside the enumeration,
    // so the function returns a text in every case.
    case Decision::NoMarker: break;
    }
    return LangText(QStringLiteral("The status page shows none of the definition's texts."),
                    QStringLiteral("Die Statusseite zeigt keinen der Texte der Definition."));
}

QString explainPage(QByteArrayView page, const RouterDefinition &d, QByteArrayView routerHost)
{
    const PageFindings f = findingsOf(page, d, routerHost);
    // For a page with content the verdict comes from the findings printed below, so the account
    // cannot contradict its own result. An empty page goes through evaluatePage instead.
    const PageEvaluation result = page.isEmpty() ? evaluatePage(page, d, routerHost) : decide(f, d);
    QStringList lines;
    const bool shapeUsed =
        isUsed(d.notOnlineCheck) && isUsed(d.beforeIp) && d.notOnlineCheck.startsWith(d.beforeIp);
    lines << LangText(QStringLiteral("1. \"NotOnlineCheck\" %1 as \"BeforeIP\" with 0.0.0.0: %2"),
                      QStringLiteral("1. \"NotOnlineCheck\" %1 als \"BeforeIP\" mit 0.0.0.0: %2"))
                 .arg(marker(d.notOnlineCheck),
                      !shapeUsed ? LangText(QStringLiteral("not of this shape"),
                                            QStringLiteral("nicht von dieser Form"))
                                 : foundText(f.offlineAddressShape));
    lines << LangText(QStringLiteral("2. \"BeforeIP\" %1: %n place(s)"),
                      QStringLiteral("2. \"BeforeIP\" %1: %n Stelle(n)"))
                 .arg(marker(d.beforeIp))
                 .replace(QStringLiteral("%n"), QString::number(f.placeCount));
    for (const AddressPlace &place : f.places)
        lines << LangText(QStringLiteral("   at byte %1: %2"), QStringLiteral("   bei Byte %1: %2"))
                     .arg(place.at)
                     .arg(placeText(place));
    // placeCount can exceed the places kept in the list; the dots tell the user that the lines
    // above are not all of them.
    if (f.placeCount > f.places.size())
        lines << QStringLiteral("   ...");
    if (!routerHost.isEmpty())
        lines << LangText(QStringLiteral("   the router's own address %1 does not count"),
                          QStringLiteral("   die eigene Adresse des Routers %1 zählt nicht"))
                     .arg(QString::fromLatin1(routerHost.toByteArray()));
    // Listed under rule 2 although it decides there on no address: together with the places above,
    // it shows the case of an online text without an address that counts.
    lines << QStringLiteral("   \"IsOnlineCheck\" %1: %2")
                 .arg(marker(d.isOnlineCheck),
                      isUsed(d.isOnlineCheck) ? foundText(f.isOnlineCheck) : QStringLiteral("-"));
    lines << LangText(QStringLiteral("3. further states:"), QStringLiteral("3. weitere Zustände:"));
    lines << stateTextFinding("IsError", d.isError, f.isError);
    lines << stateTextFinding("IsDialing", d.isDialing, f.isDialing);
    lines << stateTextFinding("IsDynamicReconf", d.isDynamicReconf, f.isDynamicReconf);
    lines << stateTextFinding("IsUnreachCheck", d.isUnreachCheck, f.isUnreachCheck);
    lines << QStringLiteral("4. \"NotOnlineCheck\" %1: %2")
                 .arg(marker(d.notOnlineCheck),
                      isUsed(d.notOnlineCheck) ? foundText(f.notOnlineCheck) : QStringLiteral("-"));
    // The pointer-like value is tested before zero is read, so a page without any address place
    // answers "no".
    lines << LangText(QStringLiteral("   0.0.0.0 at the first address place: %1"),
                      QStringLiteral("   0.0.0.0 an der ersten Adressstelle: %1"))
                 .arg(f.firstAddressPlace && f.firstAddressPlace->zero
                          ? LangText(QStringLiteral("yes"), QStringLiteral("ja"))
                          : LangText(QStringLiteral("no"), QStringLiteral("nein")));
    // The connection type is printed beside the finding because this text counts only for the line
    // with a dynamic address; without it, a "found" that decided nothing could not be understood.
    lines << LangText(QStringLiteral("   \"IsDynamicOffline\" %1: %2 (connection type: %3)"),
                      QStringLiteral("   \"IsDynamicOffline\" %1: %2 (Verbindungsart: %3)"))
                 .arg(marker(d.isDynamicOffline),
                      isUsed(d.isDynamicOffline) ? foundText(f.isDynamicOffline) : QStringLiteral("-"),
                      QString::fromLatin1(connectionTypeWord(f.type)));
    lines << LangText(QStringLiteral("5. without \"BeforeIP\": \"IsOnlineCheck\" alone means online"),
                      QStringLiteral("5. ohne \"BeforeIP\": \"IsOnlineCheck\" allein heißt online"));
    // The state word is not translated, unlike the sentence after it. The address follows only
    // where the evaluation gave one.
    QString verdict = QString::fromLatin1(stateWord(result.state));
    if (!result.address.isEmpty())
        verdict += QLatin1Char(' ') + QString::fromLatin1(result.address);
    lines << LangText(QStringLiteral("Result: %1. %2"), QStringLiteral("Ergebnis: %1. %2"))
                 .arg(verdict, decisionReason(result.decidedBy));
    return lines.join(QLatin1Char('\n'));
}

} // namespace korvelin::monitor
