/*
 * Turns the wizard's fields into one section of the catalogue. refusedField looks for text that
 * the catalogue cannot hold, definitionKeys derives the keys and values, and writeDefinition
 * stores them under the definition's name. writeDefinition does not call refusedField itself, so a
 * caller that wants to tell the user the reason has to ask it first. The date comes in as an
 * argument, so the same fields and day give the same keys.
 */
#include "wizard/definition_writer.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/ansi.h"
#include "platform/ini_profile.h"

namespace korvelin::wizard {

namespace {

const QByteArray kNone = QByteArrayLiteral("none");
// Fills the check keys of the connection types that were not chosen, so each of these keys is
// written with a value.
const QByteArray kDoesNotApply = QByteArrayLiteral("~~");

} // namespace

// Several keys share one value: the xDSL and Modem pairs are filled alike whatever the type, and
// "IsDynamicOffline" repeats "NotOnlineCheck". "NewINI" marks the definition as made by the user.
QList<QPair<QByteArray, QByteArray>> definitionKeys(const DefinitionFields &f, QDate today)
{
    const QByteArray type = toAnsi(f.connectionType);
    const QByteArray disconnect = toAnsi(f.disconnect);
    const QByteArray isOnline = toAnsi(f.isOnlineCheck);

    // A modem line, or a DSL line with a disconnect command, is brought up
    // by opening any outside page and down by the command; other lines are
    // always up.
    const bool dials = (type == "xDSL" && !disconnect.isEmpty()) || type == "Modem";
    const QByteArray connect = dials ? QByteArray(kProviderAddress) : kNone;
    // An xDSL line without a command does not dial and gets "none" in both keys. A modem line
    // always dials, so without a command its disconnect value is empty, not "none".
    const QByteArray hangUp = dials ? disconnect : kNone;

    // The type is compared by its exact text and at most one of the three checks receives the
    // online text. For "Modem" all three become "~~"; the text itself is still kept in
    // "IsOnlineCheck".
    const QByteArray dslCheck = type == "xDSL" ? isOnline : kDoesNotApply;
    const QByteArray dynamicCheck = type == "Dynamic IP" ? isOnline : kDoesNotApply;
    const QByteArray staticCheck = type == "Static IP" ? isOnline : kDoesNotApply;

    return {
        {"Release", "c" + today.toString(QStringLiteral("dd.MM.yyyy")).toLatin1()},
        {"Brand", toAnsi(f.brand)},
        {"Domain", toAnsi(f.domain)},
        {"xDSLConnect", connect},
        {"xDSLDisconnect", hangUp},
        {"ModemConnect", connect},
        {"ModemDisconnect", hangUp},
        {"Statussite", toAnsi(f.statusSite)},
        {"BeforeIP", toAnsi(f.beforeIp)},
        {"AfterIP", toAnsi(f.afterIp)},
        {"NotOnlineCheck", toAnsi(f.notOnlineCheck)},
        {"IsOnlineCheck", isOnline},
        {"IsDSLCheck", dslCheck},
        {"IsStaticCheck", staticCheck},
        {"IsDynamicCheck", dynamicCheck},
        {"IsDynamicOffline", toAnsi(f.notOnlineCheck)},
        {"NewINI", "True"},
    };
}

// Returns the message for the first refused field in list order, or nullopt when all can be
// stored. connectionType is not in the list because definitionKeys only compares it and never
// writes it.
std::optional<QString> refusedField(const DefinitionFields &f)
{
    const auto holdsLineBreak = [](const QString &text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    };
    const QList<QPair<const QString *, QString>> fields{
        {&f.brand, LangText(QStringLiteral("Shortname"), QStringLiteral("Kurzname"))},
        {&f.name, LangText(QStringLiteral("Routertype / FW"), QStringLiteral("Routertyp / FW"))},
        {&f.domain, LangText(QStringLiteral("Manufacturer-URL"), QStringLiteral("Hersteller-URL"))},
        {&f.beforeIp, QStringLiteral("BeforeIP")},
        {&f.afterIp, QStringLiteral("AfterIP")},
        {&f.notOnlineCheck, QStringLiteral("NotOnlineCheck")},
        {&f.isOnlineCheck, QStringLiteral("IsOnlineCheck")},
        {&f.statusSite, QStringLiteral("StatusSite")},
        {&f.disconnect, LangText(QStringLiteral("Disconnect"), QStringLiteral("Trennen"))},
    };
    for (const auto &[text, caption] : fields) {
        if (holdsLineBreak(*text))
            return LangText(QStringLiteral("The field \"%1\" holds a line break, which the catalogue cannot store. Please remove it.").arg(caption),
                            QStringLiteral("Das Feld \"%1\" enthält einen Zeilenumbruch, den der Katalog nicht speichern kann. Bitte entfernen Sie ihn.").arg(caption));
    }
    // The name becomes the section's "[name]" line, where a "]" would end it early. In the other
    // fields, which are stored as values, the character is allowed.
    if (f.name.contains(QLatin1Char(']'))) {
        // Index 1 is the entry of f.name in the list above; a change of order there must be
        // followed here, or the message names another field.
        const QString caption = fields.at(1).second;
        return LangText(QStringLiteral("The field \"%1\" holds \"]\", which a name in the catalogue cannot hold. Please remove it.").arg(caption),
                        QStringLiteral("Das Feld \"%1\" enthält \"]\", das ein Name im Katalog nicht enthalten kann. Bitte entfernen Sie es.").arg(caption));
    }
    return std::nullopt;
}

void writeDefinition(const DefinitionFields &fields, QDate today)
{
    // One replace of the file: a refused value or a failed write leaves the
    // catalogue as it was, never half a definition, and a large catalogue
    // is read and written once instead of once per key.
    catalogue::open().writeStrings(toAnsi(fields.name), definitionKeys(fields, today));
}

} // namespace korvelin::wizard
