#pragma once

#include "monitor/monitor_settings.h"

#include <QString>

#include <optional>

// How the monitor reaches the router and what it does on a change, as the
// settings window and `tgwatch setup` edit it: the router access lives in the
// registry value "LanIP" (lan_ip.h, the one form the wizard reads back), the
// rest in [Monitor] of the monitor profile (monitor_settings.h). Plain
// values and functions, so both front ends share one set of rules.
namespace korvelin::monitor {

struct RouterAccessSettings {
    QString address; // host name or IPv4 address, ":port" optional; IPv6 in brackets
    QString user;    // empty: none
    QString password;
    int intervalSeconds = 10;
    QString hook; // the command line as the user gives it; empty: none
    bool notify = true;
    // Where the line's state comes from ([Monitor] Source); with the
    // router's own answer alone, no router address is needed.
    MonitorSource source = MonitorSource::Auto;

    bool operator==(const RouterAccessSettings &) const = default;
};

enum class RouterAccessField { Address, User, Password, Interval, Hook };

struct RouterAccessProblem {
    RouterAccessField field;
    QString message; // in the user's language
};

inline constexpr int kMinIntervalSeconds = 1;
inline constexpr int kMaxIntervalSeconds = 3600;

// What is stored now, the defaults where nothing is. A "LanIP" that is not
// text raises PlatformError ("Ungültiger Datentyp für 'LanIP'").
RouterAccessSettings readRouterAccessSettings();

// Whether "LanIP" names a router at all. False where the value, the key or
// its store is missing, is empty or cannot be read: the monitor has nothing
// to poll until someone sets it.
bool hasRouterAddress();

// The first thing that keeps these settings from being stored (in the order
// of the fields), or nullopt. Every value the rules below accept reads back
// exactly as given, by the monitor and by the wizard.
std::optional<RouterAccessProblem> checkRouterAccessSettings(const RouterAccessSettings &settings);

// The interval as typed on a terminal: a whole number of seconds in range,
// or nullopt.
std::optional<int> parseIntervalSeconds(const QString &text);
QString intervalProblemText();

// Stores what differs from what is stored now: the [Monitor] keys in one
// write of the profile, then "LanIP". Each file is replaced whole or left as
// it was; a failed write raises PlatformError with the platform's text and
// leaves the later file unwritten. Refuses (PlatformError with the
// problem's message, nothing written) what checkRouterAccessSettings
// refuses.
void writeRouterAccessSettings(const RouterAccessSettings &settings);

} // namespace korvelin::monitor
