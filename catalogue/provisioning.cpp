#include "catalogue/provisioning.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/dialogs.h"
#include "platform/registry.h"

#include <QFile>

namespace korvelin::catalogue {

namespace {

// Stands for "no version recorded"; never equal to a real version.
const QString kNoVersion = QStringLiteral("#");

} // namespace

void provision(const QString &toolVersion)
{
    const QString recorded = TrellgateKey::readString(monitor::kToolVersionValue).value_or(kNoVersion);

    if (QFile::exists(path()) && toolVersion != recorded) {
        const bool replace = dialog::confirm(LangText(
            QStringLiteral(
                "An old routerdefinition was found!\r\rDo you want to overwrite the old routerdefinition?"),
            QStringLiteral("Eine alte Routerdefinition wurde gefunden!\r\rWollen Sie die alte "
                           "Routerdefinition überschreiben?")));
        // A catalogue that cannot be deleted is simply kept.
        if (replace)
            QFile::remove(path());
    }

    // Recorded so that the question comes only once per version; a value that
    // is already there is not written again (a write locks, rewrites and
    // syncs the whole settings file).
    if (recorded != toolVersion)
        TrellgateKey::writeString(monitor::kToolVersionValue, toolVersion, true);

    if (!QFile::exists(path()))
        writeResourceFile(QStringLiteral("INIFILE"), path());
}

} // namespace korvelin::catalogue
