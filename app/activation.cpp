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

    if (index == routerlist::kDefaultEntry)
        profile.eraseSection(router);

    if (index == routerlist::kDirectEntry) {
        profile.writeString(router, "Brand", "NIC");
        profile.writeString(router, "Domain", "");
        profile.writeString(router, "Hint", "(Network Interface Card)");
        profile.writeString(direct, "NoRouter", "1");
        profile.writeString(direct, "Exclude", "192");
    } else {
        profile.eraseSection(direct);
    }

    if (index >= routerlist::kFirstCatalogueEntry) {
        // One read of the catalogue for the whole copy. [Trellgate] is not
        // cleared first: keys the definition lacks keep their old values.
        const IniDocument definitions = catalogueFile.load();
        for (const QByteArray &key : definitions.keyNames(sectionName))
            profile.writeString(router, key, definitions.readString(sectionName, key, ""));
    }
}

} // namespace korvelin
