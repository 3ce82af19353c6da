#pragma once

#include <QByteArray>

namespace korvelin {

// Makes a list entry the monitor's active router definition: raises the
// registry flag (the key must exist), then rewrites the profile's sections
// [Trellgate] and [Direct] for the entry at that position, both in one write
// of the profile. Catalogue entries are copied key by key, in file order,
// over what [Trellgate] holds. Raises the platform's error at the first step
// that fails; earlier steps stay.
void activateEntry(int index, const QByteArray &sectionName);

} // namespace korvelin
