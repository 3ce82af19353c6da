/*
 * Asks the router for the line's state by UPnP and then NAT-PMP, with the library calls kept in a
 * forked child. askRouter loads the library, opens a pipe and forks; runChild tries askByUpnp
 * first and askByNatPmp only when that got no answer. The child writes its findings as key and
 * value lines into the pipe as it goes. The parent collects them until end of file or the
 * deadline, kills and reaps the child, and has the report parsed and judged. Because lines are
 * sent before the slow steps, a killed child still leaves what it had found by then.
 */
#include "monitor/router_answer.h"

#include "lang/lang.h"
#include "monitor/address_class.h"
#include "monitor/router_protocol_library.h"
#include "monitor/router_report.h"

#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

// How many devices that answered the search are looked at.
constexpr int kMaxDevices = 8;

// The work below runs in a forked child of a program with threads: it
// uses only the libraries (loaded before the fork), plain system calls and
// malloc (which the C library keeps usable across fork), never Qt.
struct Child {
    int fd = -1;
    const RouterProtocolLibrary &library;
    // A pipe may take only part of a line, so the rest is sent in further rounds. An interrupted
    // write is repeated; any other failure drops the rest of the line and the work goes on.
    void say(const QByteArray &line) const
    {
        const char *data = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            data += n;
            left -= n;
        }
    }
    void say(const char *key, const char *value) const { say(reportLine(key, QByteArrayView(value))); }
    void say(const char *key, qint64 value) const { say(reportLine(key, value)); }
};

// Monotonic, so that setting the system clock neither stretches nor cuts a deadline. 5 s and
// 250000000 ns give 5250.
qint64 nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The default route's gateway and interface, from the kernel's table.
struct DefaultRoute {
    // Empty when the table has no default route or cannot be read.
    QByteArray interface;
    // In network order, ready for in_addr; 0 when there is none.
    in_addr_t gateway = 0;
};

// Takes the first row that qualifies; where nothing matches, the result keeps its empty defaults,
// which callers must check.
DefaultRoute defaultRoute()
{
    DefaultRoute route;
    QFile table(QStringLiteral("/proc/net/route"));
    if (!table.open(QIODevice::ReadOnly))
        return route;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Columns are interface, destination, gateway; an all-zero destination is the default
        // route. The heading row drops out here too, as its second word is no such number.
        if (fields.size() < 3 || fields.at(1) != "00000000")
            continue;
        bool ok = false;
        // The kernel prints the address word as a hex number, so reading it back restores the same
        // bytes in memory. On a little-endian machine "0101A8C0" becomes the bytes C0 A8 01 01,
        // that is 192.168.1.1.
        const uint gateway = fields.at(2).toUInt(&ok, 16);
        if (!ok)
            continue;
        route.interface = fields.at(0);
        route.gateway = in_addr_t(gateway); // the table holds it in network order
        return route;
    }
    return route;
}

// The address to search on: of the interface with a private address, the
// default route's first. With `named`, the IPv4 address of that interface
// whatever its class (the user chose it).
QByteArray lanSearchAddress(const QByteArray &preferredInterface, bool named = false)
{
    // Holds the first private address seen as the fallback, until the preferred interface turns up
    // and replaces it. Stays empty when nothing fits.
    QByteArray first;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return first;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address is listed with a null pointer, so that is tested before
        // the family.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // The search is a multicast, so an interface that is down, is the loopback or cannot
        // multicast is no use, even when named by the user.
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0
            || (entry->ifa_flags & IFF_MULTICAST) == 0)
            continue;
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
            continue;
        if (named) {
            if (preferredInterface == entry->ifa_name) {
                first = text;
                break;
            }
            // A named interface has no substitute: the others are passed over, and the result is
            // empty if it is not found.
            continue;
        }
        if (classifyAddress(text) != AddressClass::Private)
            continue;
        if (preferredInterface == entry->ifa_name) {
            first = text;
            break;
        }
        if (first.isEmpty())
            first = text;
    }
    ::freeifaddrs(list);
    return first;
}

// Asks one gateway for its connection; true when it answered at all.
bool askGateway(const Child &out, const QByteArray &controlUrl, const QByteArray &serviceType)
{
    // The stage is sent before the call that may hang, so that the report shows where the time ran
    // out.
    out.say("stage", "ask");
    char status[64] = {};
    char lastError[64] = {};
    unsigned int uptime = 0;
    const int code = out.library.UPNP_GetStatusInfo(controlUrl.constData(), serviceType.constData(), status,
                                                    &uptime, lastError);
    // An HTTP failure (nothing listens, no answer) is no answer.
    if (code == UPNPCOMMAND_HTTP_ERROR || code == UPNPCOMMAND_INVALID_RESPONSE)
        return false;
    status[sizeof status - 1] = '\0';
    lastError[sizeof lastError - 1] = '\0';
    // Sent only after the gateway has answered, so a failed attempt leaves no control address or
    // service type in the report.
    out.say("control", controlUrl.constData());
    out.say("service", serviceType.constData());
    out.say("connection", status);
    out.say("lastError", lastError);
    char external[40] = {};
    int addressCode = 0;
    // Without a successful status the address is not asked for; addressCode then stays 0 and
    // external empty, and statusCode below tells the failure.
    if (code == UPNPCOMMAND_SUCCESS) {
        addressCode =
            out.library.UPNP_GetExternalIPAddress(controlUrl.constData(), serviceType.constData(), external);
        external[sizeof external - 1] = '\0';
    }
    out.say("addressCode", addressCode);
    out.say("external", external);
    out.say("statusCode", code);
    // An error code sent by the gateway also counts as an answer: neither another gateway nor
    // NAT-PMP is tried after it.
    return true;
}

// Holds its own copies of the strings, so it outlives the library's device list and URL structure.
struct Gateway {
    QByteArray descriptionUrl;
    QByteArray controlUrl;
    QByteArray serviceType;
};

// Fetches and reads a device's description; nothing where it is no
// internet gateway (or points its control address outside the LAN when
// `lanOnly`).
std::optional<Gateway> describe(const Child &out, const char *descriptionUrl, unsigned int scope,
                                bool lanOnly, int *unread, int *notGateway, int *outside)
{
    out.say("stage", "describe");
    out.say("description", descriptionUrl);
    int size = 0;
    int status = 0;
    // The buffer is allocated by the library and belongs to us: null means the description could
    // not be fetched, anything else is freed once it has been parsed. Each failure in this
    // function raises exactly one of the three counters.
    char *xml = static_cast<char *>(out.library.miniwget(descriptionUrl, &size, scope, &status));
    if (!xml) {
        ++*unread;
        return std::nullopt;
    }
    IGDdatas data{};
    out.library.parserootdesc(xml, size, &data);
    std::free(xml);
    // The parser leaves the service type empty when the description has no WAN connection service
    // it knows.
    if (data.first.servicetype[0] == '\0') {
        ++*notGateway;
        return std::nullopt;
    }
    UPNPUrls urls{};
    out.library.GetUPNPUrls(&urls, &data, descriptionUrl, scope);
    // The control address is copied here because FreeUPNPUrls releases the original on the next
    // line.
    Gateway gateway{descriptionUrl, urls.controlURL ? urls.controlURL : "", data.first.servicetype};
    out.library.FreeUPNPUrls(&urls);
    if (gateway.controlUrl.isEmpty()) {
        ++*notGateway;
        return std::nullopt;
    }
    // A description from the LAN may still name a control address on another host, so that address
    // is checked on its own.
    if (lanOnly && !isLanUrl(gateway.controlUrl)) {
        ++*outside;
        return std::nullopt;
    }
    return gateway;
}

// The search and the gateway's answer; true when a gateway answered.
bool askByUpnp(const Child &out, const RouterAnswerOptions &options)
{
    // The shortest way: one direct question to the gateway found before. If it gets no answer, the
    // steps below run as if nothing had been remembered.
    if (!options.remembered.isEmpty()
        && askGateway(out, options.remembered.controlUrl, options.remembered.serviceType)) {
        out.say("description", options.remembered.descriptionUrl.constData());
        out.say("gateways", 1);
        return true;
    }
    int unread = 0;
    int notGateway = 0;
    int outside = 0;
    // A given description address settles the matter: when it fails, this function returns false
    // without falling back to the search.
    if (!options.descriptionUrl.isEmpty()) {
        const std::optional<Gateway> gateway =
            describe(out, options.descriptionUrl.constData(), 0, false, &unread, &notGateway, &outside);
        out.say("unread", unread);
        out.say("notGateways", notGateway);
        if (!gateway)
            return false;
        out.say("gateways", 1);
        out.say("description", gateway->descriptionUrl.constData());
        return askGateway(out, gateway->controlUrl, gateway->serviceType);
    }

    // Three forms are accepted: empty picks an interface, a dotted IPv4 address is used as it
    // stands, and anything else, such as "eth0", is taken as an interface name and looked up.
    QByteArray searchOn = options.searchInterface;
    if (searchOn.isEmpty())
        searchOn = lanSearchAddress(defaultRoute().interface);
    else if (::inet_addr(searchOn.constData()) == INADDR_NONE)
        searchOn = lanSearchAddress(searchOn, true);
    if (searchOn.isEmpty()) {
        out.say("noInterface", 1);
        return false;
    }
    out.say("search", searchOn.constData());
    out.say("stage", "search");
    const qint64 started = nowMs();
    int error = 0;
    const QByteArray socketPath = options.minissdpdSocket;
    // TTL 1: the search stays on the local link.
    UPNPDev *devices =
        out.library.upnpDiscover(options.discoveryMs, searchOn.constData(),
                                 socketPath.isEmpty() ? nullptr : socketPath.constData(), 0, 0, 1, &error);
    out.say("discoveryMs", nowMs() - started);
    int count = 0;
    int gateways = 0;
    std::optional<Gateway> chosen;
    QList<Gateway> others;
    // Devices passed over count towards the limit as well, so a crowd of unsuitable ones cannot
    // prolong the loop.
    for (UPNPDev *device = devices; device && count < kMaxDevices; device = device->pNext, ++count) {
        // Checked before describe, so that nothing is fetched from an address outside the LAN.
        if (!device->descURL || !isLanUrl(device->descURL)) {
            ++outside;
            continue;
        }
        const std::optional<Gateway> gateway =
            describe(out, device->descURL, device->scope_id, true, &unread, &notGateway, &outside);
        if (!gateway)
            continue;
        ++gateways;
        if (!chosen)
            chosen = gateway;
        else
            others.append(*gateway);
    }
    // The list can go before the gateways are asked, since each Gateway has copied what it needs.
    out.library.freeUPNPDevlist(devices);
    out.say("devices", count);
    out.say("outside", outside);
    out.say("unread", unread);
    out.say("notGateways", notGateway);
    out.say("gateways", gateways);
    // The first gateway that answers is asked; a second one only where the
    // first does not.
    others.prepend(chosen.value_or(Gateway()));
    // Without a chosen gateway the entry put in front is an empty one, which the test for a
    // control address skips.
    for (const Gateway &gateway : std::as_const(others)) {
        if (gateway.controlUrl.isEmpty())
            continue;
        out.say("description", gateway.descriptionUrl.constData());
        if (askGateway(out, gateway.controlUrl, gateway.serviceType))
            return true;
    }
    return false;
}

// Reports the result code in "natpmp" and, on success, the address in "natpmpAddress". A gateway
// from the options is used whatever its class; only the default route's must be private.
void askByNatPmp(const Child &out, const RouterAnswerOptions &options)
{
    in_addr_t gateway = 0;
    if (!options.natPmpGateway.isEmpty()) {
        gateway = ::inet_addr(options.natPmpGateway.constData());
    } else {
        const DefaultRoute route = defaultRoute();
        char text[INET_ADDRSTRLEN] = {};
        in_addr address{};
        address.s_addr = route.gateway;
        // A default route may have no gateway, as on a point-to-point link; that is reported like
        // a public one, and nothing is sent.
        if (route.gateway == 0 || !::inet_ntop(AF_INET, &address, text, sizeof text)
            || classifyAddress(text) != AddressClass::Private) {
            out.say("natpmpNoGateway", 1);
            return;
        }
        gateway = route.gateway;
    }
    out.say("stage", "natpmp");
    natpmp_t natpmp{};
    // The 1 makes the library use the gateway given here instead of looking one up itself.
    if (out.library.initnatpmp(&natpmp, 1, gateway) < 0) {
        out.say("natpmp", NATPMP_ERR_SOCKETERROR);
        return;
    }
    int result = out.library.sendpublicaddressrequest(&natpmp);
    natpmpresp_t response{};
    const qint64 deadline = nowMs() + options.natPmpMs;
    // A negative result means the request could not be sent; it skips the loop and is reported as
    // it is.
    if (result >= 0) {
        // The library's own schedule retries for minutes: wait until our
        // deadline, retrying as it plans within it.
        result = NATPMP_TRYAGAIN;
        while (result == NATPMP_TRYAGAIN) {
            const qint64 left = deadline - nowMs();
            if (left <= 0)
                break;
            timeval wait{};
            out.library.getnatpmprequesttimeout(&natpmp, &wait);
            // Waits for the library's next retry or our deadline, whichever comes first. 1500 ms
            // is split into 1 s and 500000 µs.
            const qint64 waitMs = std::min<qint64>(left, qint64(wait.tv_sec) * 1000 + wait.tv_usec / 1000);
            wait.tv_sec = time_t(waitMs / 1000);
            wait.tv_usec = suseconds_t((waitMs % 1000) * 1000);
            // select changes the set, so it is filled anew in each round.
            fd_set read;
            FD_ZERO(&read);
            FD_SET(natpmp.s, &read);
            ::select(natpmp.s + 1, &read, nullptr, nullptr, &wait);
            // Called after a timeout too, since this call also sends the next retry. When the
            // deadline ends the loop, the result is still NATPMP_TRYAGAIN and is reported as such.
            result = out.library.readnatpmpresponseorretry(&natpmp, &response);
        }
    }
    out.library.closenatpmp(&natpmp);
    if (result == 0 && response.type == NATPMP_RESPTYPE_PUBLICADDRESS) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &response.pnu.publicaddress.addr, text, sizeof text);
        out.say("natpmpAddress", text);
    }
    out.say("natpmp", result);
}

[[noreturn]] void runChild(int fd, const RouterProtocolLibrary &library, const RouterAnswerOptions &options,
                           rlim_t memoryLimit, pid_t parent, qint64 timeLimitMs)
{
    // Bounded also where the parent cannot end it: killed with the thread
    // that waits for it, and by its own alarm a second after its deadline.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // If the parent ended before the prctl took effect, no signal will come any more; a changed
    // parent id reveals that.
    if (::getppid() != parent)
        ::_exit(1);
    ::alarm(unsigned(timeLimitMs / 1000 + 2));
    // The libraries print now and then; that is not ours to show.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    // 0 means the current size could not be read; a limit without that base might lie below what
    // is already in use, so none is set.
    if (memoryLimit > 0) {
        const rlimit limit{memoryLimit, memoryLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ::signal(SIGPIPE, SIG_IGN);
    const Child out{fd, library};
    bool answered = false;
    if (options.upnp)
        answered = askByUpnp(out, options);
    if (!answered && options.natPmp)
        askByNatPmp(out, options);
    // The parent takes an end of file without this last stage for a crash, so it must stay the
    // final line sent.
    out.say("stage", "done");
    ::_exit(0);
}

// The address space this process holds now, so the child may grow by a
// bounded amount beyond it.
rlim_t currentAddressSpace()
{
    // The first number in statm is the total size in pages: 2500 pages of 4096 bytes give
    // 10240000. Any failure gives 0, which callers read as unknown.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qulonglong pages = statm.readAll().split(' ').value(0).toULongLong(&ok);
    return ok ? rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

RouterAnswer askRouter(const RouterAnswerOptions &options)
{
    QElapsedTimer clock;
    clock.start();
    // A search only where no gateway's description is given.
    const bool search = options.upnp && options.descriptionUrl.isEmpty();
    // The sum of the steps that can run, plus 500 ms to spare. The defaults give 2000 + 3000 +
    // 1500 + 500 = 7000 ms, or 5000 ms when a description address makes the search unnecessary.
    const qint64 timeLimitMs = qint64(search ? options.discoveryMs : 0)
        + (options.upnp ? options.answerMs : 0) + (options.natPmp ? options.natPmpMs : 0) + 500;

    // Loaded here, before the fork: the child may not take the loader's locks.
    QString why;
    const RouterProtocolLibrary *library = routerProtocolLibrary(&why);
    if (!library) {
        RouterAnswer answer;
        answer.failure =
            LangText(QStringLiteral("The router cannot be asked: a library is missing (%1)."),
                     QStringLiteral("Der Router kann nicht gefragt werden: Eine Bibliothek fehlt "
                                    "(%1)."))
                .arg(why);
        answer.elapsedMs = clock.elapsed();
        return answer;
    }

    RouterReport report;
    int pipe[2] = {-1, -1};
    // Close-on-exec keeps a program started meanwhile by another thread from holding the write end
    // open, which would delay the end of file.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        report.end = RouterReport::End::Crashed;
        RouterAnswer answer = judgeRouterReport(report, timeLimitMs);
        answer.elapsedMs = clock.elapsed();
        return answer;
    }
    const rlim_t base = currentAddressSpace();
    const rlim_t memoryLimit = base > 0 ? base + rlim_t(options.maxMemoryBytes) : 0;
    // Taken before the fork, so that the child can compare it with its parent id.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        runChild(pipe[1], *library, options, memoryLimit, parent, timeLimitMs);
    }
    ::close(pipe[1]);
    // The parent has closed its own write end by now; otherwise the read below would not see end
    // of file when the child exits.
    QByteArray bytes;
    bool ended = false;
    if (child > 0) {
        const qint64 deadline = clock.elapsed() + timeLimitMs;
        while (true) {
            const qint64 left = deadline - clock.elapsed();
            if (left <= 0)
                break;
            pollfd wait{pipe[0], POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            // A timeout or a failed poll leaves `ended` false, so the child is killed below and
            // the report marked as timed out.
            if (ready <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended = true;
                break;
            }
            // Past 64 KiB further data is read but dropped: memory stays bounded, and the child
            // does not block on a full pipe.
            if (bytes.size() < 64 * 1024)
                bytes.append(buffer, qsizetype(n));
        }
        if (!ended)
            ::kill(child, SIGKILL);
        int status = 0;
        // Reaps the child in either case, so that no zombie remains. Its exit status is not used;
        // the reported stage decides.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        report = parseRouterReport(bytes);
        // Set after parsing, so the lines that arrived before the deadline stay in the report.
        if (!ended)
            report.end = RouterReport::End::TimedOut;
        else if (report.stage != "done")
            report.end = RouterReport::End::Crashed;
    } else {
        report.end = RouterReport::End::Crashed;
    }
    ::close(pipe[0]);
    RouterAnswer answer = judgeRouterReport(report, timeLimitMs);
    answer.elapsedMs = clock.elapsed();
    return answer;
}

} // namespace korvelin::monitor
