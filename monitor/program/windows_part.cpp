/*
 * Sets up and runs the windowed monitor: the QApplication comes first, then the dialogs and the
 * desktop shell, and the windows run between libcurl's global setup and cleanup.
 */
#include "windows_part.h"

#include "monitor_command.h"
#include "quit_on_signal.h"

#include "monitor/gui/monitor_app.h"
#include "monitor/killed_writes.h"
#include "platform/desktop_shell.h"
#include "platform/widget_dialogs.h"

#include <QApplication>

#include <curl/curl.h>

using namespace korvelin;

// Exported with its plain C name, so that dlsym() finds it.
extern "C" [[gnu::visibility("default")]] int tgwatchRunWindows(int *argc, char **argv)
{
    QApplication app(*argc, argv);
    // Boxes as windows and the desktop's programs for the router's page.
    static WidgetDialogs widgetDialogs;
    installDialogs(widgetDialogs);
    static DesktopShell desktopShell;
    installShell(desktopShell);
    monitor::tidyAfterKilledWrites();
    tgwatch::quitOnSignals();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int code = monitor::runMonitorWindows(tgwatch::monitorEngineOptions());
    curl_global_cleanup();
    return code;
}
