#pragma once

#include <QString>
#include <optional>

namespace korvelin {

// The current user's key Software\Orvane\Trellgate, shared with the monitor.
// On Windows it is the registry key itself; elsewhere QSettings' native store
// (an INI file under $XDG_CONFIG_HOME), where the key exists when its file
// does. Each object opens the key for one operation; nothing is cached.
class TrellgateKey {
public:
    // Opens the key for reading or writing without creating it.
    static bool exists();

    // The string value, or nullopt when the key or the value is missing.
    // A value that is not text raises "Ungültiger Datentyp für '<name>'".
    static std::optional<QString> readString(const QString &name);

    // Writes a string value. With createKey false a missing key is not
    // created and the write fails. Failure raises
    // "Konnte Daten für '<name>' nicht setzen".
    static void writeString(const QString &name, const QString &value, bool createKey);

    // The file that holds the key, where it is one (empty on Windows).
    static QString storeFile();
};

} // namespace korvelin
