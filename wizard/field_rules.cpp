/*
 * Pure yes-or-no checks that gate the wizard's Detect and Insert steps; nothing is stored here,
 * and insertRuleAllows takes the name clash as a flag instead of looking it up.
 */
#include "wizard/field_rules.h"

#include "platform/ansi.h"
#include "platform/ini_text.h"

namespace korvelin::wizard {

bool detectRuleAllows(const QString &routerAddress, const QString &statusPage)
{
    // Drop everything up to each of the first three dots; what is left must
    // not be empty. "192.168.2.1" passes, "192.168.2" and "1.2.3." do not.
    QString rest = routerAddress;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        // A missing dot empties rest, and it stays empty in later rounds: "192.168.2" becomes
        // "168.2", then "2", then nothing.
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
    }
    return !rest.isEmpty() && !statusPage.isEmpty();
}

bool nameTaken(const QList<QByteArray> &sectionNames, const QString &name)
{
    // An empty name counts as free here; insertRuleAllows turns it down by its own empty check.
    if (name.isEmpty())
        return false;
    const QByteArray bytes = toAnsi(name);
    // stored is only a view and owns no characters, so bytes has to stay a named local that
    // outlives the loop.
    const QByteArrayView stored = ini::trimBlanks(bytes);
    for (const QByteArray &section : sectionNames) {
        if (ini::sameName(section, stored))
            return true;
    }
    return false;
}

bool insertRuleAllows(const InsertFields &f, bool taken)
{
    // Pointers avoid copying the strings; afterIp is absent from the list, so an empty one does
    // not block the insert.
    for (const QString *field : {&f.beforeIp, &f.notOnlineCheck, &f.isOnlineCheck,
                                 &f.statusSite, &f.shortName, &f.name, &f.makerUrl}) {
        if (field->isEmpty())
            return false;
    }
    return !taken;
}

} // namespace korvelin::wizard
