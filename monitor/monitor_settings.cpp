/*
 * Reads the [Monitor] section into a fresh MonitorSettings. The initial values of that struct
 * serve as the fallbacks, so a missing or unusable value keeps its default, and nothing carries
 * over from an earlier read. Unusable numbers and source words are also noted in problems.
 */
#include "monitor/monitor_settings.h"

#include "lang/lang.h"

#include "platform/ansi.h"
#include "platform/ini_document.h"

#include <QProcess>

namespace korvelin::monitor {

namespace {

int number(const IniDocument &profile, const char *key, int fallback, int low, int high,
           QStringList *problems)
{
    // A missing key and an empty value look the same here; both give the fallback without a
    // problem being noted.
    const QByteArray text = profile.readString(kMonitorSection, key, "");
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    // A value out of range is replaced, not moved to the nearest limit: Interval=5000 gives 10,
    // not 3600.
    if (!ok || value < low || value > high) {
        problems->append(LangText(QStringLiteral("%1=%2 is not a number from %3 to %4; using %5"),
                                  QStringLiteral("%1=%2 ist keine Zahl von %3 bis %4; %5 wird verwendet"))
                             .arg(QLatin1String(key), fromAnsi(text))
                             .arg(low)
                             .arg(high)
                             .arg(fallback));
        return fallback;
    }
    return value;
}

} // namespace

QByteArray monitorSourceWord(MonitorSource source)
{
    switch (source) {
    case MonitorSource::Page: return "page";
    case MonitorSource::Upnp: return "upnp";
    case MonitorSource::Auto: break;
    }
    return "auto";
}

MonitorSettings readMonitorSettings(const IniDocument &profile)
{
    MonitorSettings s;
    s.intervalSeconds = number(profile, "Interval", s.intervalSeconds, 1, 3600, &s.problems);
    s.timeLimitSeconds = number(profile, "TimeLimit", s.timeLimitSeconds, 1, 60, &s.problems);
    s.hookTimeLimitSeconds = number(profile, "HookTimeLimit", s.hookTimeLimitSeconds, 1, 600, &s.problems);
    s.telnetPort = number(profile, "TelnetPort", s.telnetPort, 1, 65535, &s.problems);
    // Only the exact text "0" turns notifications off; "no" leaves them on.
    s.notify = profile.readString(kMonitorSection, "Notify", "1") != "0";
    // The words compared against are lower case without blanks, so " UPnP " still matches. An
    // unknown word leaves the initial Auto in place.
    const QByteArray source = profile.readString(kMonitorSection, "Source", "").trimmed().toLower();
    if (!source.isEmpty()) {
        bool known = false;
        for (const MonitorSource each : {MonitorSource::Page, MonitorSource::Upnp, MonitorSource::Auto}) {
            if (source == monitorSourceWord(each)) {
                s.source = each;
                known = true;
            }
        }
        if (!known)
            s.problems.append(LangText(QStringLiteral("Source=%1 is none of page, upnp, auto; using auto"),
                                       QStringLiteral("Source=%1 ist keins von page, upnp, auto; auto wird "
                                                      "verwendet"))
                                  .arg(fromAnsi(source)));
    }
    // Split only where there is a hook: QProcess stays out of a monitor
    // that runs none.
    const QString hook = fromAnsi(profile.readString(kMonitorSection, "Hook", ""));
    // The first element is the program, the rest are its arguments.
    if (!hook.isEmpty())
        s.hook = QProcess::splitCommand(hook);
    return s;
}

} // namespace korvelin::monitor
