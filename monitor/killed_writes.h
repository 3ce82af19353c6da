#pragma once

#include <QStringList>

namespace korvelin::monitor {

// At each start of Korvelin and of the monitor: what writes that were
// killed left behind (a sibling of the profile or of the registry store, a
// profile rewritten in place only in part) is tidied away before anything
// reads those files. `ownFiles` are further files of the calling program
// (Korvelin's catalogue).
void tidyAfterKilledWrites(const QStringList &ownFiles = {});

} // namespace korvelin::monitor
