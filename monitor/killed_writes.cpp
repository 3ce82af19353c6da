/*
 * Collects the caller's files, the profile and the registry's store file, where there is one, so
 * that one call tidies the unfinished writes of them all.
 */
#include "monitor/killed_writes.h"

#include "monitor/monitor_contract.h"
#include "platform/atomic_file.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

namespace korvelin::monitor {

void tidyAfterKilledWrites(const QStringList &ownFiles)
{
    QStringList files = ownFiles;
    files << IniProfile(kProfileName).path();
    const QString store = TrellgateKey::storeFile();
    if (!store.isEmpty())
        files << store;
    tidyUnfinishedWrites(files);
}

} // namespace korvelin::monitor
