#pragma once

#include "monitor/monitor_poll.h"
#include "monitor/monitor_settings.h"
#include "monitor/router_answer.h"
#include "monitor/router_transport.h"

#include <functional>
#include <optional>

// One poll across both sources, as `[Monitor] Source` asks: the status page
// with the active definition, the router's own answer, or (auto) the page
// where a definition is active and its page answers, else the router's own
// answer. The engine runs it on its worker thread, `tgwatch status` once.
namespace korvelin::monitor {

using RouterAsker = std::function<RouterAnswer(const RouterAnswerOptions &)>;

struct SourcePollJob {
    MonitorSource source = MonitorSource::Auto;
    PollPlan plan;
    RouterAnswerOptions router;
    // Auto, where the page answers: the router is asked beside it (to see
    // whether both give the same address) with its remembered gateway, and
    // searched for only when this is set (the engine sets it every few
    // minutes, not at every poll).
    bool routerSearchDue = true;
};

struct SourcePollResult {
    MonitorStatus status;
    std::optional<RouterAnswer> router; // when the router was asked
};

SourcePollResult runSourcePoll(const SourcePollJob &job, RouterTransport &transport, const RouterAsker &ask);

// The status the router's own answer gives.
MonitorStatus statusFromRouter(const RouterAnswer &answer);
// Whether the page gave the status: a definition is active and its page
// (or the direct connection) answered.
bool pageAnswers(const MonitorStatus &status);
// The two sources' statuses as `source` combines them; `router` empty
// where the router was not asked.
MonitorStatus combineSources(MonitorSource source, const std::optional<MonitorStatus> &page,
                             const std::optional<RouterAnswer> &router);

// The router's answer as the monitor asks it: the search interface from
// TGWATCH_ROUTER_INTERFACE (a name or address; "none": the router is never
// asked for itself), the answer's time bound from TimeLimit.
RouterAnswerOptions routerAnswerOptions(const MonitorSettings &settings);
// TGWATCH_ROUTER_INTERFACE=none.
bool routerAskingSwitchedOff();

} // namespace korvelin::monitor
