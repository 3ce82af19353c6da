#include "platform/any_case_name.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace korvelin {

namespace {

bool isAscii(QByteArrayView name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameAsciiLetters(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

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
            matches = sameAsciiLetters(name, wanted);
        else
            matches = QFile::decodeName(name.toByteArray()).compare(fileName, Qt::CaseInsensitive) == 0;
        if (!matches)
            continue;
        if (entry->d_type == DT_DIR)
            continue;
        if (entry->d_type != DT_REG) {
            struct stat status {};
            const QByteArray path = encodedDirectory + '/' + name.toByteArray();
            if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
                continue;
        }
        const QString candidate = QFile::decodeName(name.toByteArray());
        if (found.isEmpty() || candidate.compare(found, Qt::CaseSensitive) < 0)
            found = candidate;
    }
    ::closedir(listing);
    return found;
}

} // namespace korvelin
