#pragma once

#include <QString>

namespace korvelin::catalogue {

// Runs at every start: asks to replace a catalogue that an earlier version
// of the tool left behind, records the tool's version in the registry, and
// writes the embedded default catalogue when there is none. Errors of the
// registry or of the write are raised to the caller (the start-up sequence
// ends there).
void provision(const QString &toolVersion);

} // namespace korvelin::catalogue
