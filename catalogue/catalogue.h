#pragma once

#include "platform/ini_profile.h"

#include <QString>

namespace korvelin::catalogue {

inline const QString kFileName = QStringLiteral("Routers.ini");
inline const QString kInfoFileName = QStringLiteral("Routers.txt");

// The catalogue's key names that the tool reads itself.
inline constexpr char kReleaseKey[] = "Release";
inline constexpr char kNewIniKey[] = "NewINI";

// Program directory + Routers.ini / Routers.txt.
QString path();
QString infoPath();

// The catalogue through the INI service.
IniProfile open();

// Whether a UTF-8 byte-order mark hides the catalogue's first definition.
// Windows' profile functions take the mark for part of the first line, so a
// section header on that line is not seen: the file was saved by an editor
// as UTF-8. A mark on a line of its own (or before a comment) hides nothing.
bool byteOrderMarkHidesFirstDefinition();

// Writes an embedded raw-data resource to a new file byte for byte. Raises
// "Datei <path> kann nicht erstellt werden" when that fails; a failure
// leaves no partial file.
void writeResourceFile(const QString &resourceName, const QString &path);

} // namespace korvelin::catalogue
