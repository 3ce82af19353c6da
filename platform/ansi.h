#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvelin {

// Files, captures and uploads hold Windows-1252 bytes. Inside the program
// such text stays a QByteArray; it becomes a QString only where a widget
// shows it, and turns back into bytes where a widget's text is stored.
// All 256 byte values survive the round trip.
QString fromAnsi(QByteArrayView bytes);
QByteArray toAnsi(const QString &text);

// The first character of the text that Windows-1252 has no byte for (toAnsi
// would turn it into 0x1A), or nullopt when every character has one.
std::optional<char32_t> firstCharacterOutsideAnsi(QStringView text);

// Bytes below 0x80 only: text that reads the same in Windows-1252, UTF-8
// and every other code page met here.
bool isAscii(QByteArrayView bytes);

} // namespace korvelin
