#pragma once

#include <QString>
#include <QStringList>

namespace korvelin {
class IniDocument;
}

// The monitor's own settings: section [Monitor] of the monitor profile
// (Tgwatch.ini), beside the definition Korvelin activates there, read again
// at every poll so that a change counts from the next one. Korvelin's
// activation never touches this section.
//
//   Interval=10          seconds between two polls (1 to 3600)
//   TimeLimit=8          seconds one fetch of the status page may take (1 to 60)
//   Hook=                program run on every change, with its own arguments;
//                        split like a command line (double quotes group), never
//                        given to a shell
//   HookTimeLimit=10     seconds before a hook that has not ended is killed (1 to 600)
//   Notify=1             0: no desktop notifications
//   TelnetPort=23        the router's telnet port for "telnet:" commands
//   Source=auto          page: the status page with the active definition;
//                        upnp: the router's own answer (UPnP-IGD, NAT-PMP);
//                        auto: the page where a definition is active and its
//                        page answers, else the router's own answer
namespace korvelin::monitor {

enum class MonitorSource { Page, Upnp, Auto };

// "page", "upnp", "auto".
QByteArray monitorSourceWord(MonitorSource source);

struct MonitorSettings {
    int intervalSeconds = 10;
    int timeLimitSeconds = 8;
    QStringList hook; // program and its own arguments; empty: none
    int hookTimeLimitSeconds = 10;
    bool notify = true;
    int telnetPort = 23;
    MonitorSource source = MonitorSource::Auto;
    // What was wrong with the section, for the monitor's log (the value is
    // replaced by its default).
    QStringList problems;
};

MonitorSettings readMonitorSettings(const IniDocument &profile);

inline constexpr char kMonitorSection[] = "Monitor";

} // namespace korvelin::monitor
