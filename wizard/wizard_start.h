#pragma once

#include <QString>

namespace korvelin {

// What the wizard's start-up reads when the program starts: the router
// access from the "LanIP" value and the status page from the monitor's
// profile. They are read at start, as the wizard's own start-up, so that its
// error comes then and the fields show what was stored then; the window
// itself is built when New first shows it.
struct WizardStart {
    QString lanIp;      // empty where the value is absent
    QString statusSite; // empty where the profile holds none
};

// Reads both. A "LanIP" that is not text shows its error in a box and ends
// the reading there: the status page then stays empty.
WizardStart readWizardStart();

} // namespace korvelin
