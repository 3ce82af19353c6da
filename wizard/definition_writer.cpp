#include "wizard/definition_writer.h"

#include "catalogue/catalogue.h"
#include "platform/ansi.h"
#include "platform/ini_profile.h"

namespace korvelin::wizard {

namespace {

const QByteArray kNone = QByteArrayLiteral("none");
const QByteArray kDoesNotApply = QByteArrayLiteral("~~");

} // namespace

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
    const QByteArray hangUp = dials ? disconnect : kNone;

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

void writeDefinition(const DefinitionFields &fields, QDate today)
{
    IniProfile catalogueFile = catalogue::open();
    const QByteArray section = toAnsi(fields.name);
    const auto keys = definitionKeys(fields, today);

    // Refuse a definition the file cannot hold before writing any of it, so
    // a bad name or marker never leaves half a section behind.
    for (const auto &[key, value] : keys)
        catalogueFile.checkWritable(section, key, value);
    for (const auto &[key, value] : keys)
        catalogueFile.writeString(section, key, value);
}

} // namespace korvelin::wizard
