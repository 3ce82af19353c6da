/*
 * Maps an errno value to a short phrase in English and German through one switch, with no state
 * and no system call. Codes that mean the same to a user share a phrase, and a code without a case
 * of its own still gives a text with its number, so neither string is ever empty.
 */
#include "platform/file_error_reason.h"

#include <cerrno>

namespace korvelin {

// The code comes in as an argument and errno itself is not read, so a caller must save errno
// before another call overwrites it.
FileErrorReason fileErrorReason(int errnum)
{
    switch (errnum) {
    case ENOSPC: return {QStringLiteral("disk full"), QStringLiteral("Datenträger voll")};
    // Kept apart from ENOSPC because a user's quota can run out while the disk still has room.
    case EDQUOT:
        return {QStringLiteral("disk quota used up"), QStringLiteral("Speicherkontingent erschöpft")};
    case EFBIG: return {QStringLiteral("file too large"), QStringLiteral("Datei zu groß")};
    case EACCES:
    case EPERM: return {QStringLiteral("access denied"), QStringLiteral("Zugriff verweigert")};
    case EROFS:
        return {QStringLiteral("the file system is read-only"),
                QStringLiteral("das Dateisystem ist schreibgeschützt")};
    case EIO: return {QStringLiteral("input/output error"), QStringLiteral("Ein-/Ausgabefehler")};
    case ENOENT: return {QStringLiteral("not found"), QStringLiteral("nicht gefunden")};
    case ENOTDIR:
        return {QStringLiteral("a part of the path is not a folder"),
                QStringLiteral("ein Teil des Pfades ist kein Ordner")};
    case ENOEXEC:
        return {QStringLiteral("not a program that can be run"),
                QStringLiteral("kein ausführbares Programm")};
    case EISDIR: return {QStringLiteral("it is a folder"), QStringLiteral("es ist ein Ordner")};
    case ENAMETOOLONG: return {QStringLiteral("name too long"), QStringLiteral("Name zu lang")};
    case ETXTBSY:
    case EBUSY: return {QStringLiteral("the file is in use"), QStringLiteral("die Datei wird benutzt")};
    case ENOMEM: return {QStringLiteral("not enough memory"), QStringLiteral("nicht genug Arbeitsspeicher")};
    case EMFILE:
    case ENFILE: return {QStringLiteral("too many open files"), QStringLiteral("zu viele offene Dateien")};
    case ELOOP:
        return {QStringLiteral("too many symbolic links"),
                QStringLiteral("zu viele symbolische Verknüpfungen")};
    // Zero and unlisted codes end here: 0 gives "system error 0" and "Systemfehler 0".
    default:
        return {QStringLiteral("system error %1").arg(errnum), QStringLiteral("Systemfehler %1").arg(errnum)};
    }
}

} // namespace korvelin
