#pragma once

#include "monitor/monitor_poll.h"

#include <QString>

// What the tray icon and the status window show, in one value: the
// monitor's status and what the user may do now. The windows are drawn from
// it alone, so a test can show them any state without a router.
namespace korvelin::monitor {

struct MonitorView {
    MonitorStatus status;
    bool polled = false;     // false until the first poll has ended
    bool canConnect = false; // the definition has a connect command ("none": no)
    bool canDisconnect = false;
    bool commandRunning = false; // a connect or disconnect is under way
    bool autostart = false;      // the desktop starts the monitor
    QString note;                // the last command's outcome, or a problem
    QString routerPage;          // the router's web page ("http://192.168.2.1/"); empty: no router set
};

// The window's title, which Korvelin's running check looks for on Windows.
inline const QString kMonitorWindowTitle = QStringLiteral("Trellgate - Monitor");

// "online", "router unreachable", ... ("checking" before the first poll).
QString viewStateText(const MonitorView &view);
// The address, or a dash.
QString viewAddressText(const MonitorView &view);
// When the state began, in local time ("16.12.2026 18:40" style of the language).
QString viewSinceText(const MonitorView &view);
// The tray's tooltip: title, state and address, since when.
QString trayToolTip(const MonitorView &view);

} // namespace korvelin::monitor
