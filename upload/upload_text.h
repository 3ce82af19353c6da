#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvelin {

class IniDocument;

namespace upload {

// One definition of the catalogue as one line: "[" + section + "]", then for
// each key of the section in file order, except "NewINI" in exactly that
// letter case, the two characters "\" "n", the key, "=" and its value as the
// INI service reads it. The receiver splits the line at these "\n" pairs; a
// value that holds them itself cannot be told apart, as the receiver expects.
QByteArray uploadText(const IniDocument &catalogue, QByteArrayView section);

} // namespace upload
} // namespace korvelin
