#pragma once

#include "monitor/router_answer.h"

#include <QString>

#include <functional>
#include <optional>

// The wizard's other way to a working monitor: where a status page cannot
// be captured or learned (a login form, 401, no such page, nothing to tell
// the address by), the router may tell its address itself by UPnP-IGD or
// NAT-PMP. The wizard then asks it and, where it answers online with an
// address, offers the monitor that source instead of a definition.
namespace korvelin::wizard {

// How the wizard asks the router: with the monitor's own settings, not at all
// where asking is switched off (TGWATCH_ROUTER_INTERFACE=none). Tests put
// another asker in place with ScopedRouterAsker.
using WizardRouterAsker = std::function<std::optional<monitor::RouterAnswer>()>;
WizardRouterAsker &wizardRouterAsker();

// The question offered for an answer: "Your router tells its address itself:
// the monitor can use that ..." with the address it told, in the user's
// language; nullopt where the router did not answer online with an address.
std::optional<QString> routerOfferQuestion(const monitor::RouterAnswer &answer);

// What the user reads once the monitor uses the router's answer.
QString routerOfferTakenText();

// Makes the monitor ask the router itself: Source=upnp in [Monitor] of the
// monitor profile, one checked write; nothing else changes and nothing is
// inserted. Raises PlatformError where the profile cannot be written.
void useRouterAnswer();

} // namespace korvelin::wizard
