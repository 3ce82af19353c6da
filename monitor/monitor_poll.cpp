/*
 * Turns the profile and "LanIP" into either one HTTP request or a finished status, and a fetched
 * page into a status. planPoll comes first: a plan with an outcome needs no fetch, while the
 * result of a plan's request goes to judgeFetch together with the plan's own definition, because
 * planPoll stores the router's host there. Nothing is kept between two polls, and the times and
 * the source of a status are not filled in here.
 */
#include "monitor/monitor_poll.h"

#include "monitor/fetch_failure_text.h"

#include "lang/lang.h"
#include "monitor/decision_reason.h"
#include "monitor/lan_ip.h"
#include "platform/ansi.h"
#include "platform/http_address.h"
#include "platform/ini_document.h"

#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

namespace korvelin::monitor {

namespace {

MonitorStatus decided(LineState state, const QString &reason, const QByteArray &brand = {})
{
    MonitorStatus status;
    status.state = state;
    status.reason = reason;
    status.brand = brand;
    return status;
}

// The host of a router address: without a port, and an IPv6 address
// without its brackets.
QByteArray routerHostOf(const QString &address)
{
    if (address.startsWith(QLatin1Char('[')))
        return address.mid(1, address.indexOf(QLatin1Char(']')) - 1).toLatin1();
    return address.section(QLatin1Char(':'), 0, 0).toLatin1();
}

} // namespace

bool isUsableRouterAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 255)
        return false;
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        // Refuses a missing bracket (-1) and empty brackets, where the closing one is at 1.
        if (close < 2)
            return false;
        for (const QChar c : address.mid(1, close - 1)) {
            if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                  || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || c == QLatin1Char(':')
                  || c == QLatin1Char('.')))
                return false;
        }
        const QString rest = address.mid(close + 1);
        if (rest.isEmpty())
            return true;
        bool ok = false;
        const int port = rest.mid(1).toInt(&ok);
        return rest.startsWith(QLatin1Char(':')) && ok && port > 0 && port < 65536;
    }
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? address : address.left(colon);
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit() || c == QLatin1Char('.')
            || c == QLatin1Char('-') || c == QLatin1Char('_');
        // QChar::isDigit also accepts digits of other scripts, hence the limit of 127; toLatin1
        // could not carry them into the URL.
        if (!ok || c.unicode() > 127)
            return false;
    }
    if (colon < 0)
        return true;
    bool ok = false;
    const QString portText = address.mid(colon + 1);
    const int port = portText.toInt(&ok);
    // toInt would take "+80" as 80, so the sign is refused separately. An IPv6 address without
    // brackets fails here too: "fe80::1" is split at its first colon, and ":1" is no number.
    return ok && port > 0 && port < 65536 && !portText.startsWith(QLatin1Char('+'));
}

QByteArray encodedPath(QByteArrayView path)
{
    return http::percentEncodedPath(path);
}

QList<QByteArray> systemLocalAddresses()
{
    QList<QByteArray> addresses;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs lists an interface without an address with a null ifa_addr, so that test has
        // to come before the family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        sockaddr_in address{};
        // Copied instead of cast, so the code does not depend on the alignment or real type behind
        // the sockaddr pointer.
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
            addresses.append(QByteArray(text));
    }
    ::freeifaddrs(list);
    return addresses;
}

PollPlan planPoll(const IniDocument &profile, const std::optional<QString> &lanIp,
                  const MonitorSettings &settings, LocalAddresses localAddresses)
{
    PollPlan plan;
    plan.definition = activeDefinition(profile);
    // From here on, each return leaves the plan with either an outcome or a request, not both.
    if (!plan.definition) {
        plan.outcome =
            decided(LineState::NoDefinition,
                    LangText(QStringLiteral("The monitor profile holds no active router definition "
                                            "([Trellgate]). Activate one in Korvelin."),
                             QStringLiteral("Das Monitor-Profil enthält keine aktive Routerdefinition "
                                            "([Trellgate]). Aktivieren Sie eine in Korvelin.")));
        return plan;
    }
    const RouterDefinition &d = *plan.definition;
    if (d.direct) {
        // No router: the line's address is this machine's own, the local
        // network's (those beginning with "Exclude") left out.
        MonitorStatus status =
            decided(LineState::Offline,
                    LangText(QStringLiteral("No address outside the local network."),
                             QStringLiteral("Keine Adresse außerhalb des lokalen Netzes.")),
                    "NIC");
        // The first address left over wins, in the order the list has them. "Exclude" is compared
        // as a prefix: "192.168." drops 192.168.0.5. If none is left, the status stays Offline
        // with the reason set above.
        for (const QByteArray &address : localAddresses()) {
            if (!d.exclude.isEmpty() && address.startsWith(d.exclude))
                continue;
            status.state = LineState::Online;
            status.address = address;
            status.reason.clear();
            break;
        }
        plan.outcome = status;
        return plan;
    }

    FetchRequest request;
    request.timeLimitMs = settings.timeLimitSeconds * 1000;
    const QByteArray path = encodedPath(d.statusSite);
    // "status.htm" and "/status.htm" give the same URL, and an empty path asks for "/".
    const QByteArray slash = path.startsWith('/') ? QByteArray() : QByteArray("/");
    if (isUsed(d.forceIp) && !isUsed(d.statusSite)) {
        // An outside address-check service: no router, no access data. Only
        // for a definition without a status page (the leased line):
        // activation never clears [Trellgate], so a "ForceIP" left by an
        // earlier activation stays beside a later router's keys.
        const QString host = fromAnsi(d.forceIp);
        if (!isUsableRouterAddress(host)) {
            plan.outcome =
                decided(LineState::RouterUnreachable,
                        LangText(QStringLiteral("\"ForceIP\" holds no usable host name."),
                                 QStringLiteral("\"ForceIP\" enthält keinen brauchbaren Hostnamen.")),
                        d.brand);
            return plan;
        }
        // User, password and the definition's routerHost are not set on this way, since "LanIP"
        // has not been read yet.
        request.url = "http://" + host.toLatin1() + slash + path;
        plan.request = request;
        return plan;
    }
    // A missing "LanIP" is treated like an empty one. The address must be separated from the
    // access data first, as only the address may go into the URL and the checks below.
    const LanAccess access = splitLanIp(lanIp.value_or(QString()));
    if (access.address.trimmed().isEmpty()) {
        // Only the wizard's Find and the monitor's own settings set it.
        plan.outcome =
            decided(LineState::RouterUnreachable,
                    LangText(QStringLiteral("No router address is set (registry value \"LanIP\"): run "
                                            "`tgwatch setup`, or open Settings in "
                                            "the monitor's menu."),
                             QStringLiteral("Es ist keine Routeradresse eingestellt (Registry-Wert "
                                            "\"LanIP\"): Führen Sie `tgwatch setup` aus, "
                                            "oder öffnen Sie Einstellungen im Menü des Monitors.")),
                    d.brand);
        return plan;
    }
    if (!isUsableRouterAddress(access.address)) {
        // The value's text is not repeated: it may hold the password.
        plan.outcome = decided(
            LineState::RouterUnreachable,
            LangText(QStringLiteral("The router address (registry value \"LanIP\") is not an address: "
                                    "correct it with `tgwatch setup` or in the monitor's settings."),
                     QStringLiteral("Die Routeradresse (Registry-Wert \"LanIP\") ist keine Adresse: "
                                    "Korrigieren Sie sie mit `tgwatch setup` oder in den Einstellungen "
                                    "des Monitors.")),
            d.brand);
        return plan;
    }
    request.url = "http://" + access.address.toLatin1() + slash + path;
    // Lets evaluatePage tell the router's own address on the page from the line's. It has to be
    // stored before the caller passes the definition to judgeFetch; without it the router's LAN
    // address could count as the address of the line.
    plan.definition->routerHost = routerHostOf(access.address);
    request.user = access.user.value_or(QString());
    request.password = access.password.value_or(QString());
    plan.request = request;
    return plan;
}

MonitorStatus judgeFetch(const RouterDefinition &definition, const FetchResult &fetch)
{
    if (!fetch.succeeded) {
        QString reason;
        // The router did answer here, so the text points to the access data instead of the
        // connection. The state is the same in both cases, and the page of a failed fetch is not
        // evaluated.
        if (fetch.status == 401 || fetch.status == 403)
            reason = LangText(QStringLiteral("The router refused the access data (%1)."),
                              QStringLiteral("Der Router hat die Zugangsdaten abgelehnt (%1)."))
                         .arg(fromAnsi(fetch.reason));
        else
            reason = LangText(QStringLiteral("No status page from the router: %1."),
                              QStringLiteral("Keine Statusseite vom Router: %1."))
                         .arg(fetchFailureText(fetch));
        return decided(LineState::RouterUnreachable, reason, definition.brand);
    }
    const PageEvaluation evaluation = evaluatePage(fetch.page, definition, definition.routerHost);
    MonitorStatus status = decided(evaluation.state, decisionReason(evaluation.decidedBy), definition.brand);
    // Filled only with Online, but Online does not promise an address: a definition without
    // "BeforeIP" can be decided by "IsOnlineCheck" alone.
    status.address = evaluation.address;
    status.type = evaluation.type;
    return status;
}

QString describe(const MonitorStatus &status)
{
    // An empty part is left out together with its separator, so a status with neither address nor
    // reason is the state text alone.
    QString text = stateText(status.state);
    if (!status.address.isEmpty())
        text += QLatin1Char(' ') + QString::fromLatin1(status.address);
    if (!status.reason.isEmpty())
        text += QStringLiteral(" (") + status.reason + QLatin1Char(')');
    return text;
}

} // namespace korvelin::monitor
