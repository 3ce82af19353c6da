/*
 * Switches the monitor's start at login on and off by writing, reading back and deleting one
 * desktop-entry file. Every function that touches the file takes its place from autostartPath, so
 * they agree on it as long as the environment stays the same. The file is the only state and
 * nothing is cached: a change made by hand or by the desktop shows at the next isAutostartEnabled.
 */
#include "monitor/autostart.h"

#include "lang/lang.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvelin::monitor {

namespace {

// The characters for which the desktop-entry format wants an Exec
// argument in double quotes.
bool needsQuotes(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

// One Exec argument: quoted where needed, with "%" doubled (field codes),
// then escaped as every string value of the file is (a backslash doubled).
QString execArgument(const QString &argument)
{
    QString text;
    if (needsQuotes(argument)) {
        text = QLatin1Char('"');
        for (QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    } else {
        text = argument;
    }
    // Both replacements run over the finished, quoted text, so the backslashes that quoting put in
    // are doubled too: a$b is "a\$b" at this point and "a\\$b" in the file, and one backslash in
    // the path ends up as four. Doubling before the quoting would leave the quoting's own
    // backslashes single.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return text;
}

bool isFalse(QByteArrayView value)
{
    // Blanks after the equals sign are still in the value, hence the trim. The comparison is
    // case-sensitive: "False" or "0" does not switch the entry off.
    return value.trimmed() == QByteArrayView("false");
}

bool isTrue(QByteArrayView value)
{
    return value.trimmed() == QByteArrayView("true");
}

QString writeError()
{
    return LangText(QStringLiteral("The autostart entry %1 could not be written."),
                    QStringLiteral("Der Autostart-Eintrag %1 konnte nicht geschrieben werden."))
        .arg(QDir::toNativeSeparators(autostartPath()));
}

} // namespace

QString autostartPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/tgwatch.desktop");
}

QByteArray autostartEntry(const QString &program)
{
    // A line break would end the Exec line and make the rest of the path a line of its own.
    // setAutostart takes the empty result as a refusal.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r')))
        return {};
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Trellgate - Monitor\n"
                       "Comment=Shows whether the router's line is online and its WAN address\n"
                       "Comment[de]=Zeigt, ob die Leitung des Routers online ist, und ihre WAN-Adresse\n"
                       "Exec=%1\n"
                       "Icon=korvelin\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n")
            .arg(execArgument(program));
    return text.toUtf8();
}

bool isAutostartEnabled()
{
    QFile file(autostartPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // Keys count only inside the [Desktop Entry] group; a Hidden=true in another group or
        // ahead of the first header is passed over.
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1);
        // Either switch alone is enough; an entry with neither key runs through the loop and
        // counts as on.
        if ((key == "Hidden" && isTrue(value)) || (key == "X-GNOME-Autostart-enabled" && isFalse(value)))
            return false;
    }
    return true;
}

bool setAutostart(bool on, const QString &program, QString *error)
{
    const QString path = autostartPath();
    if (!on) {
        // An entry that is already gone counts as success, so switching off twice is no error.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = LangText(QStringLiteral("The autostart entry %1 could not be removed."),
                              QStringLiteral("Der Autostart-Eintrag %1 konnte nicht entfernt werden."))
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray entry = autostartEntry(program);
    if (entry.isEmpty()) {
        if (error)
            *error = LangText(QStringLiteral("The monitor's path %1 cannot stand in an autostart entry."),
                              QStringLiteral(
                                  "Der Pfad %1 des Monitors kann nicht in einem Autostart-Eintrag stehen."))
                         .arg(program);
        return false;
    }
    // The folder may not exist yet, so it is made first. The new text replaces the whole file, and
    // with it a Hidden=true that had switched the entry off.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFileAtomically(path, entry)) {
        if (error)
            *error = writeError();
        return false;
    }
    return true;
}

} // namespace korvelin::monitor
