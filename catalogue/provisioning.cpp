#include "catalogue/provisioning.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/file_error_reason.h"
#include "platform/registry.h"
#include "resources/raw_data.h"

#include <QFile>

#include <cerrno>

namespace korvelin::catalogue {

namespace {

// Stands for "no version recorded"; never equal to a real version.
const QString kNoVersion = QStringLiteral("#");

// The embedded default over the catalogue; false (and errno) when it could
// not be written, and the old one is then untouched.
bool replaceWithDefault()
{
    const QByteArray bytes = resources::rawData(QStringLiteral("INIFILE"));
    if (bytes.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    return writeFileAtomically(path(), bytes);
}

void tellReplaceFailed(int errnum)
{
    const FileErrorReason reason = fileErrorReason(errnum);
    showErrorBox(
        LangText(QStringLiteral("%1 could not be replaced: %2.\r\rThe old routerdefinitions are kept."),
                 QStringLiteral("%1 konnte nicht ersetzt werden: %2.\r\rDie alten Routerdefinitionen "
                                "bleiben erhalten."))
            .arg(path(), LangText(reason.english, reason.german)));
}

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
        // The default goes over the old catalogue in one step, never after
        // a deletion: where it cannot be written (a full disk), the old
        // catalogue stays and the user is told why.
        if (replace && !replaceWithDefault())
            tellReplaceFailed(errno);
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
