#include "app/activation.h"

#include "app/router_list.h"
#include "catalogue/catalogue.h"
#include "monitor/monitor_contract.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

namespace korvelin {

void activateEntry(int index, const QByteArray &sectionName)
{
    const IniProfile catalogueFile = catalogue::open();
    IniProfile profile(monitor::kProfileName);

    // The monitor learns of the new selection from this flag. The key is
    // made at start; if it has vanished since, the activation stops here.
    TrellgateKey::writeString(monitor::kVersionValue, monitor::kNewSelection, false);

    const QByteArray router(monitor::kRouterSection);
    const QByteArray direct(monitor::kDirectSection);

    // The new [Trellgate] and [Direct] replace the old ones in one write of
    // the profile: a crash or a kill on the way leaves the old definition
    // or the new one, never a mix of both.
    IniChanges changes;
    if (index == routerlist::kDefaultEntry)
        changes.eraseSection(router);

    if (index == routerlist::kDirectEntry) {
        changes.writeString(router, "Brand", "NIC");
        changes.writeString(router, "Domain", "");
        changes.writeString(router, "Hint", "(Network Interface Card)");
        changes.writeString(direct, "NoRouter", "1");
        changes.writeString(direct, "Exclude", "192");
    } else {
        changes.eraseSection(direct);
    }

    if (index >= routerlist::kFirstCatalogueEntry) {
        // One read of the catalogue for the whole copy. [Trellgate] is not
        // cleared first: keys the definition lacks keep their old values.
        const IniDocument definitions = catalogueFile.load();
        for (const QByteArray &key : definitions.keyNames(sectionName))
            changes.writeString(router, key, definitions.readString(sectionName, key, ""));
    }
    profile.apply(changes);
}

} // namespace korvelin
