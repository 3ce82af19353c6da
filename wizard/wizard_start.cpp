/*
 * Fills one struct from the registry and then the profile inside a single runHandler call, so
 * fields read before an error still reach the caller.
 */
#include "wizard/wizard_start.h"

#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

namespace korvelin {

WizardStart readWizardStart()
{
    WizardStart start;
    runHandler([&start] {
        start.lanIp = TrellgateKey::readString(monitor::kLanIpValue).value_or(QString());
        const IniProfile profile(monitor::kWizardProfileName);
        // Detect writes this key through toAnsi, so its bytes are converted back here.
        start.statusSite = fromAnsi(profile.readString(monitor::kRouterSection, monitor::kStatusSiteKey, {}));
    });
    return start;
}

} // namespace korvelin
