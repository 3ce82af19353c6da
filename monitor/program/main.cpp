// tgwatch: the Trellgate-Monitor for Linux. With no argument it is the
// monitor with a tray icon and status window; `tgwatch watch` watches the
// router with the active definition (monitor_engine.h); `tgwatch status`
// tells the line's state once; `tgwatch explain FILE` says why the active
// definition reads a saved page as it does. Asked for "unconnected" or "connected", as
// the definition wizard asks, it fetches the router's status page as the
// registry and the monitor profile describe it and writes it as that capture
// file into the Windows directory.
//
// Capture exit codes: 0 the page was captured; 1 no page (the capture holds
// only its four header lines, the reason among them); 2 wrong arguments
// (nothing written); 3 the capture file could not be written. The other
// commands: see monitor_command.h.

#include "capture_file.h"
#include "explain_command.h"
#include "monitor_command.h"
#include "lan_address.h"
#include "status_fetch.h"
#include "windows_part_loader.h"

#include "monitor/killed_writes.h"
#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/atomic_file.h"
#include "platform/build_version.h"
#include "platform/errors.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <curl/curl.h>
#include <malloc.h>

#include <cstdio>

using namespace korvelin;
using tgwatch::StatusFetch;

namespace {

// Korvelin reads this in the executable it finds in the Windows directory:
// only a monitor that carries it is one of ours, which Korvelin may replace
// with the one shipped beside it after an upgrade.
[[gnu::used]] const char kBuildMark[] = "KORVELIN-MONITOR-BUILD " KORVELIN_VERSION_STRING;

const char kCaptureUsage[] = "usage: tgwatch unconnected|connected\n"
                             "Fetches the router's status page and writes it as tgwatch_unc.txt\n"
                             "(unconnected) or tgwatch_con.txt (connected) into the Windows directory.\n";

StatusFetch captureStatusPage()
{
    try {
        const tgwatch::RouterAccess access =
            tgwatch::parseLanIp(TrellgateKey::readString(monitor::kLanIpValue).value_or(QString()));
        const QByteArray statusSite = IniProfile(monitor::kProfileName)
                                          .readString(monitor::kRouterSection, monitor::kStatusSiteKey, "");
        return tgwatch::fetchStatusPage(access, statusSite);
    } catch (const PlatformError &error) {
        // The registry and profile texts name values and files, never their
        // contents. The capture is Windows-1252 text throughout.
        StatusFetch fetch;
        fetch.shownUrl = "-";
        fetch.result = "failed: " + toAnsi(error.message());
        return fetch;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The monitor polls on a thread of its own, one poll at a time, a new
    // thread each time. glibc gives such threads a heap of their own and keeps
    // what they freed there for the life of the process (a third of a
    // megabyte after a few polls of a 100 KB page); with one heap for all the
    // next poll reuses it. Nothing here allocates on two threads at once
    // often enough for their lock to matter.
    mallopt(M_ARENA_MAX, 1);
    // Between two polls the monitor needs little. A poll's page and its
    // copies (a few hundred KB of a 100 KB page) get memory of their own
    // from the system, which goes back the moment they are freed, and the
    // heap gives back what it has free at its end sooner than by default:
    // nothing of a poll waits in the heap for the next one. Cheaper than
    // trimming the whole heap after every poll, which made the next poll
    // fault in its pages again.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);

    // Only the windowed monitor connects to a display; the commands below
    // run where there is none (a home server, a systemd user service).
    if (argc == 1)
        return tgwatch::runWindowsPart(argc, argv);

    QCoreApplication app(argc, argv);
    monitor::tidyAfterKilledWrites();

    const QStringList arguments = app.arguments().mid(1);
    if (arguments == QStringList{QStringLiteral("--help")}
        || arguments == QStringList{QStringLiteral("-h")}) {
        std::fputs(kCaptureUsage, stdout);
        std::fputs(tgwatch::monitorUsage(), stdout);
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::puts("tgwatch " KORVELIN_VERSION_STRING);
        return 0;
    }
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("explain"))
        return tgwatch::runExplain(arguments.mid(1));
    if (!arguments.isEmpty() && tgwatch::isMonitorCommand(arguments.first()))
        return tgwatch::runMonitorCommand(arguments);

    const QString argument = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    QString captureName;
    if (argument == monitor::kOfflineArgument)
        captureName = monitor::kOfflineCapture;
    else if (argument == monitor::kOnlineArgument)
        captureName = monitor::kOnlineCapture;
    if (captureName.isEmpty()) {
        std::fputs(kCaptureUsage, stderr);
        std::fputs(tgwatch::monitorUsage(), stderr);
        std::fputs(tgwatch::explainUsage(), stderr);
        return 2;
    }

    curl_global_init(CURL_GLOBAL_DEFAULT);
    const StatusFetch fetch = captureStatusPage();
    curl_global_cleanup();

    const QString path = joinPath(windowsDirectory(), captureName);
    const QByteArray capture = tgwatch::captureBytes(argument, QDateTime::currentDateTimeUtc(), fetch);
    // Written whole or not at all: the tool reads the file as soon as this
    // program has ended and must never see half a page.
    if (!writeFileAtomically(path, capture)) {
        // A capture of an earlier run must not pass for this one.
        QFile::remove(path);
        std::fprintf(stderr, "tgwatch: cannot write %s\n", qPrintable(path));
        return 3;
    }
    if (!fetch.succeeded) {
        std::fprintf(stderr, "tgwatch: %s\n", fromAnsi(fetch.result).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
