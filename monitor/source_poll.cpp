/*
 * Runs one poll of the line and decides which source to believe: the router's status page, the
 * router itself, or both. runSourcePoll fetches the page unless the source is Upnp, asks the
 * router where the source and the page's result call for it, and leaves the decision to
 * combineSources. The page has to be judged first, because in Auto its result determines whether
 * and how the router is asked.
 */
#include "monitor/source_poll.h"

#include "lang/lang.h"

#include <algorithm>

namespace korvelin::monitor {

namespace {

constexpr char kInterfaceVariable[] = "TGWATCH_ROUTER_INTERFACE";

RouterAnswer switchedOff()
{
    RouterAnswer answer;
    answer.failure = LangText(QStringLiteral("Asking the router itself is switched off "
                                             "(TGWATCH_ROUTER_INTERFACE=none)."),
                              QStringLiteral("Das Fragen des Routers selbst ist abgeschaltet "
                                             "(TGWATCH_ROUTER_INTERFACE=none)."));
    return answer;
}

} // namespace

// Reads the environment at each call and compares exactly: "None" would be taken as an interface
// name by routerAnswerOptions().
bool routerAskingSwitchedOff()
{
    return qEnvironmentVariable(kInterfaceVariable) == QLatin1String("none");
}

RouterAnswerOptions routerAnswerOptions(const MonitorSettings &settings)
{
    RouterAnswerOptions options;
    options.searchInterface = qEnvironmentVariable(kInterfaceVariable).toLatin1();
    // The gateway's answers get what a page fetch gets, at least the
    // library's own wait for one reply.
    options.answerMs = std::max(3000, std::min(settings.timeLimitSeconds * 1000, 8000));
    return options;
}

// Offline, Dialing and Unknown count as answers too. The source must be Page, which
// runSourcePoll() sets only where the plan has a definition.
bool pageAnswers(const MonitorStatus &status)
{
    return status.source == StatusSource::Page && status.state != LineState::RouterUnreachable
        && status.state != LineState::NoDefinition;
}

MonitorStatus statusFromRouter(const RouterAnswer &answer)
{
    MonitorStatus status;
    status.state = answer.reached || answer.state != LineState::RouterUnreachable
        ? answer.state
        : LineState::RouterUnreachable;
    // An address is passed on only with an online line.
    status.address = status.state == LineState::Online ? answer.address : QByteArray();
    status.source = sourceOf(answer.reached ? answer.protocol : RouterProtocol::None);
    QStringList parts;
    if (!answer.failure.isEmpty())
        parts << answer.failure;
    if (!answer.note.isEmpty())
        parts << answer.note;
    status.reason = parts.join(QLatin1Char(' '));
    // Empty only when there was neither a failure nor a note; a note alone becomes the whole
    // reason.
    if (status.reason.isEmpty())
        status.reason = answer.protocol == RouterProtocol::NatPmp
            ? LangText(QStringLiteral("The router tells its outside address by NAT-PMP."),
                       QStringLiteral("Der Router nennt seine Adresse nach außen per NAT-PMP."))
            : LangText(QStringLiteral("The router reports its connection as \"Connected\"."),
                       QStringLiteral("Der Router meldet seine Verbindung als \"Connected\"."));
    return status;
}

// The early returns settle a fixed source or a missing side, so below them both are present.
MonitorStatus combineSources(MonitorSource source, const std::optional<MonitorStatus> &page,
                             const std::optional<RouterAnswer> &router)
{
    if (source == MonitorSource::Page || !router)
        return page.value_or(MonitorStatus());
    if (source == MonitorSource::Upnp || !page)
        return statusFromRouter(*router);
    // An answering page wins even over a router that says otherwise. The router then adds only its
    // address, and only if both are online with different ones.
    if (pageAnswers(*page)) {
        MonitorStatus status = *page;
        if (router->reached && router->state == LineState::Online && !router->address.isEmpty()
            && page->state == LineState::Online && !page->address.isEmpty()
            && router->address != page->address) {
            status.otherAddress = router->address;
            status.otherSource = sourceOf(router->protocol);
        }
        return status;
    }
    if (router->reached) {
        MonitorStatus status = statusFromRouter(*router);
        // The router's answer replaces the page's status, except for the brand.
        status.brand = page->brand;
        return status;
    }
    // Neither answered: the page's state, and why the router gave none.
    MonitorStatus status = *page;
    status.reason += LangText(QStringLiteral(" The router's own answer: %1"),
                              QStringLiteral(" Die Antwort des Routers selbst: %1"))
                         .arg(router->failure);
    return status;
}

SourcePollResult runSourcePoll(const SourcePollJob &job, RouterTransport &transport, const RouterAsker &ask)
{
    SourcePollResult result;
    std::optional<MonitorStatus> page;
    if (job.source != MonitorSource::Upnp) {
        // An outcome already decided, or no request, means no fetch. A plan with a request and no
        // outcome must also have a definition, which is dereferenced below.
        if (job.plan.outcome || !job.plan.request)
            page = job.plan.outcome.value_or(MonitorStatus());
        else
            page = judgeFetch(*job.plan.definition, transport.fetch(*job.plan.request));
        if (job.plan.definition)
            page->source = StatusSource::Page;
    }
    bool askRouter = false;
    RouterAnswerOptions options = job.router;
    if (job.source == MonitorSource::Upnp) {
        askRouter = true;
    } else if (job.source == MonitorSource::Auto) {
        // `page` is always set here, since only the Upnp source skips it.
        if (!pageAnswers(*page)) {
            askRouter = true;
        } else if (!options.remembered.isEmpty() || job.routerSearchDue) {
            // Beside an answering page only to compare the addresses: no
            // NAT-PMP wait where no gateway answers UPnP.
            askRouter = true;
            // With a remembered gateway this is false even when a search is due. Without one it is
            // true, as only a due search leads here then. `options` is a copy, so the job stays
            // unchanged.
            options.natPmp = options.remembered.isEmpty() && job.routerSearchDue;
        }
    }
    if (askRouter) {
        // Still yields an answer, so the reason can tell the user why the router was not asked.
        if (routerAskingSwitchedOff())
            result.router = switchedOff();
        else
            result.router = ask(options);
    }
    result.status = combineSources(job.source, page, result.router);
    return result;
}

} // namespace korvelin::monitor
