#pragma once

#include "monitor/gui/monitor_view.h"
#include "monitor/monitor_engine.h"

#include <QObject>
#include <QPointer>

class QTimer;

// `tgwatch` with no argument: the monitor with its tray icon and status
// window (the status window alone where the desktop has no tray).
namespace korvelin::monitor {

class MonitorTray;
class MonitorWindow;
class RouterSettingsDialog;

// Joins the engine to the windows: builds the view from the engine's
// status, carries the user's choices to the engine, and keeps the
// timeline fed from the history.
class MonitorApp : public QObject {
    Q_OBJECT

public:
    // `useTray`: a tray icon, the window on demand; else the window is
    // shown and closing it ends the monitor.
    MonitorApp(MonitorEngine::Options options, bool useTray, QObject *parent = nullptr);
    ~MonitorApp() override;

    void start();

    MonitorWindow *window() const { return m_window; }
    MonitorTray *tray() const { return m_tray; }
    // Made when first opened.
    RouterSettingsDialog *settingsDialog() const { return m_settings; }
    MonitorEngine *engine() const { return m_engine; }
    MonitorView view() const { return m_view; }

    void showWindow();
    // The settings window, with what is stored now.
    void showSettings();
    void checkNow();
    // The WAN address to the clipboard.
    void copyAddress();
    // The router's web page through the desktop's shell.
    void openRouterPage();
    // Answers a second start of the windowed monitor by showing the status
    // window (window_request.h). Call while holding the monitor's lock.
    bool listenForSecondStarts(const QString &socketPath);
    void runCommand(bool connectLine);
    void setAutostart(bool on);

signals:
    void quitRequested();

private:
    void refresh();
    void reloadHistory();

    MonitorTray *m_tray = nullptr;
    MonitorWindow *m_window = nullptr;
    RouterSettingsDialog *m_settings = nullptr;
    MonitorEngine *m_engine = nullptr;
    QTimer *m_minute = nullptr;
    QString m_historyPath;
    MonitorView m_view;
};

// Takes the user's monitor lock, shows the windows and runs the event loop
// until Quit. A second start asks the running monitor to show its status
// window (a box says that one runs where it cannot), says so on standard
// error and ends with 1. Needs a QApplication.
int runMonitorWindows(MonitorEngine::Options options);

} // namespace korvelin::monitor
