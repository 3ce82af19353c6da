/*
 * Shows how the active definition judges a page saved in a file. The file is read and freed of its
 * capture header first, then the definition and the router's host are loaded, and explainPage
 * writes the account that goes to stdout; error messages go to stderr. Because of this order an
 * unreadable file gives exit code 2 even where no definition is active.
 */
#include "explain_command.h"

#include "lang/lang.h"
#include "monitor/capture.h"
#include "monitor/decision_reason.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"
#include "monitor/router_definition.h"
#include "monitor/terminal_line.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QFile>

#include <cstdio>

using namespace korvelin;
using namespace korvelin::monitor;

namespace tgwatch {

namespace {

// A capture file holds the monitor's header lines before the page.
QByteArray pageOf(const QByteArray &bytes)
{
    if (!bytes.startsWith("tgwatch status page capture ("))
        return bytes;
    // Each round steps past one line feed, so after kCaptureHeaderLines rounds `at` is the first
    // byte of the page. A file with fewer line ends leaves -1, which ends the loop and gives an
    // empty page.
    qsizetype at = 0;
    for (int line = 0; line < kCaptureHeaderLines && at >= 0; ++line) {
        at = bytes.indexOf('\n', at);
        if (at >= 0)
            ++at;
    }
    return at < 0 ? QByteArray() : bytes.mid(at);
}

// The router's own address, from "LanIP" without access data and port.
QByteArray routerHost()
{
    const QString address = splitLanIp(TrellgateKey::readString(kLanIpValue).value_or(QString())).address;
    if (address.startsWith(QLatin1Char('[')))
        return {};
    return address.section(QLatin1Char(':'), 0, 0).toLatin1();
}

} // namespace

const char *explainUsage()
{
    return "       tgwatch explain FILE         why the active definition reads a saved page as it does\n";
}

int runExplain(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        std::fputs("usage: tgwatch explain FILE\n", stderr);
        return 2;
    }
    QFile file(arguments.first());
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(stderr,
                  LangText(QStringLiteral("tgwatch: cannot read %1: %2"),
                           QStringLiteral("tgwatch: %1 kann nicht gelesen werden: %2"))
                      .arg(arguments.first(), file.errorString()));
        return 2;
    }
    // At most 64 MiB are read, header included; what follows in a longer file is not looked at.
    const QByteArray page = pageOf(file.read(64 * 1024 * 1024));

    std::optional<RouterDefinition> definition;
    QByteArray host;
    // The definition is assigned before the host is read. A PlatformError from routerHost() is
    // therefore reported, but the explanation still runs, with an empty host; an error while
    // loading leaves the definition empty and ends in exit code 7 below.
    try {
        definition = activeDefinition(IniProfile(kProfileName).load());
        host = routerHost();
    } catch (const PlatformError &error) {
        printLine(stderr, QStringLiteral("tgwatch: ") + error.message());
    }
    if (!definition) {
        printLine(stderr,
                  LangText(QStringLiteral("tgwatch: the monitor profile holds no active router definition "
                                          "([Trellgate]). Activate one in Korvelin."),
                           QStringLiteral("tgwatch: Das Monitor-Profil enthält keine aktive Routerdefinition "
                                          "([Trellgate]). Aktivieren Sie eine in Korvelin.")));
        return 7;
    }
    if (definition->direct) {
        printLine(stderr,
                  LangText(QStringLiteral("tgwatch: the active definition is a direct connection "
                                          "without a router; it reads no status page."),
                           QStringLiteral("tgwatch: Die aktive Definition ist eine direkte Verbindung "
                                          "ohne Router; sie liest keine Statusseite.")));
        return 7;
    }
    // The size shown is that of the page after the capture header is dropped, not of the file.
    printLine(stdout,
              LangText(QStringLiteral("Definition \"%1\", page %2 (%3 bytes)"),
                       QStringLiteral("Definition \"%1\", Seite %2 (%3 Bytes)"))
                  .arg(fromAnsi(definition->brand), arguments.first())
                  .arg(page.size()));
    printLine(stdout, explainPage(page, *definition, host));
    return 0;
}

} // namespace tgwatch
