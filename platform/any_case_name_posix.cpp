/*
 * Finds a file by name regardless of case in a single readdir loop. The name is compared first, so
 * that the type, which may cost a stat call, is looked up only for matches.
 */
#include "platform/any_case_name.h"

#include "platform/ansi.h"
#include "platform/ini_text.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace korvelin {

QString entryNamedInAnyCase(const QString &directory, const QString &fileName)
{
    const QByteArray encodedDirectory = QFile::encodeName(directory);
    DIR *listing = ::opendir(encodedDirectory.constData());
    if (!listing)
        return {};
    const QByteArray wanted = QFile::encodeName(fileName);
    const bool wantedIsAscii = isAscii(wanted);
    QString found;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        // Only a name of the same letters can match: ASCII letters fold
        // alone; other names fold as Qt folds them (the Kelvin sign is a k).
        bool matches;
        if (wantedIsAscii && isAscii(name))
            matches = ini::sameName(name, wanted);
        else
            matches = QFile::decodeName(name.toByteArray()).compare(fileName, Qt::CaseInsensitive) == 0;
        if (!matches)
            continue;
        if (entry->d_type == DT_DIR)
            continue;
        // The listing may give a link or an unknown type here. stat follows links, so a link to a
        // directory is skipped, while a broken link makes stat fail and stays a candidate.
        if (entry->d_type != DT_REG) {
            struct stat status {};
            const QByteArray path = encodedDirectory + '/' + name.toByteArray();
            if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
                continue;
        }
        const QString candidate = QFile::decodeName(name.toByteArray());
        // Keeps the result independent of the listing's order: "Profile" wins over "profile", as
        // 'P' (0x50) sorts before 'p' (0x70).
        if (found.isEmpty() || candidate.compare(found, Qt::CaseSensitive) < 0)
            found = candidate;
    }
    ::closedir(listing);
    return found;
}

} // namespace korvelin
