/*
 * Reads, checks and stores the settings for reaching the router. They live in two places: address,
 * user name and password together in one registry value, and interval, hook, notify and source as
 * keys of the monitor's profile. checkRouterAccessSettings() returns a problem with the field it
 * belongs to, and writeRouterAccessSettings() runs the same check before it compares with what is
 * stored and writes the differences.
 */
#include "monitor/router_access_settings.h"

#include "lang/ansi_refusal.h"
#include "lang/lang.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_poll.h"
#include "monitor/monitor_settings.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>

namespace korvelin::monitor {

namespace {

// writeRouterAccessSettings() writes under these names; readMonitorSettings() must look for the
// same ones, or a change would not come back.
constexpr char kIntervalKey[] = "Interval";
constexpr char kHookKey[] = "Hook";
constexpr char kNotifyKey[] = "Notify";
constexpr char kSourceKey[] = "Source";
const QString kEmptyUserMark = QStringLiteral("%20");

RouterAccessProblem problem(RouterAccessField field, const QString &english, const QString &german)
{
    return {field, LangText(english, german)};
}

// A character the stored text could not carry as typed: one outside
// Windows-1252 (the monitor on Windows reads the value as such bytes), or a
// control character (a line end would break the profile's line).
std::optional<QString> unusableCharacter(const QString &text)
{
    if (const std::optional<char32_t> outside = firstCharacterOutsideAnsi(text))
        return characterOutsideAnsiText(*outside);
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return LangText(QStringLiteral("Control characters (tabs, line ends) cannot be used here."),
                            QStringLiteral("Steuerzeichen (Tabulatoren, Zeilenenden) können hier nicht "
                                           "verwendet werden."));
    }
    return std::nullopt;
}

// The profile reader drops one pair of quotes around a value (as the
// Windows profile functions do): a command that itself begins and ends with
// the same quote gets a second pair, so that it reads back as given.
QByteArray storedHook(const QString &hook)
{
    // checkRouterAccessSettings() refuses characters that toAnsi() could not carry before it calls
    // this, so the conversion loses nothing.
    const QByteArray bytes = toAnsi(hook.trimmed());
    // The command "/opt/a b/run", quotes included, is stored as ""/opt/a b/run"". One in single
    // quotes also gets double quotes around it. The size test keeps a lone quote, which is its own
    // first and last byte, from being wrapped.
    if (bytes.size() >= 2 && bytes.front() == bytes.back() && (bytes.front() == '"' || bytes.front() == '\''))
        return '"' + bytes + '"';
    return bytes;
}

// Where the monitor would find the hook's program, or an empty text.
QString hookProgram(const QString &hook)
{
    const QStringList words = QProcess::splitCommand(hook);
    if (words.isEmpty() || words.first().isEmpty())
        return {};
    const QString &program = words.first();
    // A relative path would depend on the directory the monitor started in.
    if (program.contains(QLatin1Char('/')) && !program.startsWith(QLatin1Char('/')))
        return {};
    // An absolute path is tested as it is; a bare name is searched for in PATH. Either way the
    // file must be executable.
    return QStandardPaths::findExecutable(program);
}

} // namespace

// A PlatformError from the registry is not caught here, unlike in hasRouterAddress(). A missing
// value is split as an empty text, and an absent user name or password becomes an empty one.
RouterAccessSettings readRouterAccessSettings()
{
    RouterAccessSettings settings;
    const LanAccess access = splitLanIp(TrellgateKey::readString(kLanIpValue).value_or(QString()));
    settings.address = access.address;
    settings.user = access.user.value_or(QString());
    settings.password = access.password.value_or(QString());

    const IniDocument profile = IniProfile(kProfileName).load();
    const MonitorSettings monitor = readMonitorSettings(profile);
    settings.intervalSeconds = monitor.intervalSeconds;
    settings.notify = monitor.notify;
    settings.source = monitor.source;
    settings.hook = fromAnsi(profile.readString(kMonitorSection, kHookKey, ""));
    return settings;
}

// A registry that cannot be read gives false rather than an exception. A value with credentials
// but a blank address counts as no address too.
bool hasRouterAddress()
{
    try {
        const std::optional<QString> lanIp = TrellgateKey::readString(kLanIpValue);
        return lanIp && !splitLanIp(*lanIp).address.trimmed().isEmpty();
    } catch (const PlatformError &) {
        return false;
    }
}

// Spaces around the number are accepted, and so are both limits themselves. Empty text, "60s",
// "1.5" and numbers too large for an int fail in toInt().
std::optional<int> parseIntervalSeconds(const QString &text)
{
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < kMinIntervalSeconds || seconds > kMaxIntervalSeconds)
        return std::nullopt;
    return seconds;
}

QString intervalProblemText()
{
    return LangText(QStringLiteral("The poll interval is a whole number of seconds from %1 to %2."),
                    QStringLiteral("Das Abfrageintervall ist eine ganze Zahl von Sekunden von %1 bis %2."))
        .arg(kMinIntervalSeconds)
        .arg(kMaxIntervalSeconds);
}

// Stops at the first problem, so the order of the tests decides which one the user sees; nullopt
// means that the settings can be stored.
std::optional<RouterAccessProblem> checkRouterAccessSettings(const RouterAccessSettings &s)
{
    using F = RouterAccessField;
    const QString address = s.address.trimmed();
    // Only the Upnp source can do without an address, and only without credentials, because those
    // share one stored value with the address. Upnp with the user "admin" and no address is
    // refused here.
    const bool addressNeeded = s.source != MonitorSource::Upnp || !s.user.isEmpty() || !s.password.isEmpty();
    if (address.isEmpty() && addressNeeded)
        return problem(
            F::Address, QStringLiteral("Please enter the router's address (for example 192.168.1.1)."),
            QStringLiteral("Bitte geben Sie die Adresse des Routers ein (zum Beispiel 192.168.1.1)."));
    // "@" would end the access data early; the rest is what the monitor
    // can put into a web address.
    if (!address.isEmpty() && (address.contains(QLatin1Char('@')) || !isUsableRouterAddress(address)))
        return problem(F::Address,
                       QStringLiteral("\"%1\" is not a router address. Give a host name or an IPv4 address, "
                                      "optionally followed by \":\" and a port (192.168.1.1:8080).")
                           .arg(address),
                       QStringLiteral("\"%1\" ist keine Routeradresse. Geben Sie einen Hostnamen oder eine "
                                      "IPv4-Adresse an, wahlweise gefolgt von \":\" und einem Port "
                                      "(192.168.1.1:8080).")
                           .arg(address));

    // The stored value is user ":" password "@" address with nothing
    // escaped: the first ":" and the first "@" are the separators.
    if (s.user.contains(QLatin1Char(':')) || s.user.contains(QLatin1Char('@')))
        return problem(F::User,
                       QStringLiteral("The user name cannot contain \":\" or \"@\": the monitor could not "
                                      "tell it from the password and the address."),
                       QStringLiteral("Der Benutzername darf weder \":\" noch \"@\" enthalten: Der Monitor "
                                      "könnte ihn nicht von Passwort und Adresse unterscheiden."));
    if (s.user == kEmptyUserMark)
        return problem(F::User, QStringLiteral("\"%20\" stands for \"no user name\" and cannot be one."),
                       QStringLiteral("\"%20\" steht für \"kein Benutzername\" und kann keiner sein."));
    if (const std::optional<QString> bad = unusableCharacter(s.user))
        return RouterAccessProblem{F::User, *bad};
    // A password without a user name passes, and so do both left empty.
    if (!s.user.isEmpty() && s.password.isEmpty())
        return problem(F::Password,
                       QStringLiteral("A user name is kept only with a password. Enter the password, or "
                                      "leave the user name empty."),
                       QStringLiteral("Ein Benutzername wird nur mit einem Passwort gespeichert. Geben Sie "
                                      "das Passwort ein, oder lassen Sie den Benutzernamen leer."));
    if (s.password.contains(QLatin1Char('@')))
        return problem(F::Password,
                       QStringLiteral("The password cannot contain \"@\": the monitor would take what "
                                      "follows it for the router's address. Please give the router a "
                                      "password without \"@\"."),
                       QStringLiteral("Das Passwort darf kein \"@\" enthalten: Der Monitor hielte den Rest "
                                      "für die Adresse des Routers. Bitte geben Sie dem Router ein "
                                      "Passwort ohne \"@\"."));
    if (const std::optional<QString> bad = unusableCharacter(s.password))
        return RouterAccessProblem{F::Password, *bad};

    if (s.intervalSeconds < kMinIntervalSeconds || s.intervalSeconds > kMaxIntervalSeconds)
        return RouterAccessProblem{F::Interval, intervalProblemText()};

    // The text is tested untrimmed, so a line end after the command is refused although
    // storedHook() would cut it off.
    if (const std::optional<QString> bad = unusableCharacter(s.hook))
        return RouterAccessProblem{F::Hook, *bad};
    // The monitor reads a value through a buffer of this size; a longer
    // command would run cut short.
    if (storedHook(s.hook).size() >= IniProfile::kValueBufferSize)
        return problem(F::Hook,
                       QStringLiteral("The hook command is longer than %1 characters.")
                           .arg(IniProfile::kValueBufferSize - 1),
                       QStringLiteral("Der Befehl des Hooks ist länger als %1 Zeichen.")
                           .arg(IniProfile::kValueBufferSize - 1));
    // A blank hook means none and passes. hookProgram() gives an empty text for a relative path as
    // well as for a missing program, hence the message's advice to give the full path.
    if (!s.hook.trimmed().isEmpty() && hookProgram(s.hook).isEmpty()) {
        const QStringList words = QProcess::splitCommand(s.hook);
        // A hook that is just a pair of quotes splits into no words at all; the message then shows
        // the text itself.
        const QString program = words.isEmpty() ? s.hook.trimmed() : words.first();
        return problem(F::Hook,
                       QStringLiteral("The hook's program \"%1\" was not found or may not be run. Give its "
                                      "full path (the monitor runs it without a shell).")
                           .arg(program),
                       QStringLiteral("Das Programm \"%1\" des Hooks wurde nicht gefunden oder darf nicht "
                                      "ausgeführt werden. Geben Sie seinen vollen Pfad an (der Monitor "
                                      "startet es ohne Shell).")
                           .arg(program));
    }
    return std::nullopt;
}

// Throws PlatformError with the check's message before anything is written. The profile goes first
// and the registry value last, so an exception from the profile leaves the registry as it was.
void writeRouterAccessSettings(const RouterAccessSettings &settings)
{
    if (const std::optional<RouterAccessProblem> refused = checkRouterAccessSettings(settings))
        throw PlatformError(refused->message);

    // Only what changed is written: a key the user left alone keeps its
    // bytes (and a file with no change is not touched).
    IniProfile profile(kProfileName);
    const IniDocument stored = profile.load();
    QList<QPair<QByteArray, QByteArray>> changes;
    const QByteArray interval = QByteArray::number(settings.intervalSeconds);
    const QByteArray storedInterval = stored.readString(kMonitorSection, kIntervalKey, "").trimmed();
    const int defaultInterval = MonitorSettings().intervalSeconds;
    // The default interval is not written where the key is missing or empty. Any other difference
    // in the text is: with 60 given, a stored "060" is replaced by "60".
    if (storedInterval != interval
        && !(storedInterval.isEmpty() && settings.intervalSeconds == defaultInterval))
        changes.append({QByteArray(kIntervalKey), interval});
    // Compared without the extra quotes: a command stored with a second pair reads back with its
    // own pair only and counts as unchanged.
    if (fromAnsi(stored.readString(kMonitorSection, kHookKey, "")) != settings.hook.trimmed())
        changes.append({QByteArray(kHookKey), storedHook(settings.hook)});
    // Compared as parsed values and not as text, so another spelling that readMonitorSettings()
    // takes for the same value stays in the file.
    if (readMonitorSettings(stored).notify != settings.notify)
        changes.append({QByteArray(kNotifyKey), QByteArray(settings.notify ? "1" : "0")});
    if (readMonitorSettings(stored).source != settings.source)
        changes.append({QByteArray(kSourceKey), monitorSourceWord(settings.source)});
    if (!changes.isEmpty())
        profile.writeStrings(kMonitorSection, changes);

    // The router's own answer alone needs no address: an empty field
    // leaves the stored one as it is.
    if (settings.address.trimmed().isEmpty())
        return;
    // Only the address is trimmed; spaces around the user name or password are kept, since they
    // may belong to it.
    const QString lanIp = buildLanIp(settings.user, settings.password, settings.address.trimmed());
    // A missing value compares unequal to any text, so the first save writes it.
    if (TrellgateKey::readString(kLanIpValue) != lanIp)
        TrellgateKey::writeString(kLanIpValue, lanIp, true);
}

} // namespace korvelin::monitor
