// The monitor's cost per poll: one fetch of a 100 KB status page from a
// server on 127.0.0.1 with the monitor's own fetch (libcurl) and the
// evaluation of the page, and the evaluation alone (online, offline, and a
// hostile page with 10,000 address places). The CPU column is the
// polling thread's own CPU time; the server runs on a thread of its own and
// is not counted.
//
// Idle CPU and memory of a whole running monitor: bench/monitor_idle.sh.

#include "curl_transport.h"
#include "support/local_http_server.h"

#include "monitor/page_evaluation.h"
#include "platform/ini_document.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

using namespace korvelin;
using namespace korvelin::monitor;

namespace {

// A status page of about 100 KB in the style of a router's: a long table,
// the state and the address near its end.
QByteArray page100k()
{
    QByteArray page = "<html><head><title>Status</title></head><body><table>\r\n";
    int row = 0;
    while (page.size() < 100 * 1024 - 200) {
        page += "<tr><td class=lbl>Counter " + QByteArray::number(row)
            + "</td><td class=val>1234567 packets, 10.0.0." + QByteArray::number(row % 250)
            + "</td></tr>\r\n";
        ++row;
    }
    page += "<tr><td>Status</td><td class=val>online</td></tr>\r\n"
            "<tr><td class=lbl>WAN IP</td><td class=val>203.0.113.77</td></tr>\r\n</table></body></html>\r\n";
    return page;
}

RouterDefinition definition()
{
    return definitionFromSection(
        IniDocument(
            "[Trellgate]\r\nBeforeIP=<td class=lbl>WAN IP</td><td class=val>\r\nAfterIP=<\r\n"
            "NotOnlineCheck=<td class=val>offline</td>\r\nIsOnlineCheck=<td class=val>online</td>\r\n"
            "IsDSLCheck=PPPoE\r\nIsStaticCheck=~~\r\nIsDynamicCheck=~~\r\nIsDialing=dialing\r\n"
            "IsError=dialupfail\r\nIsDynamicReconf=reconfiguring...\r\nIsUnreachCheck=unreachable\r\n"),
        "Trellgate");
}

void BM_EvaluatePage(benchmark::State &state)
{
    const QByteArray page = page100k();
    const RouterDefinition d = definition();
    for (auto _ : state) {
        const PageEvaluation result = evaluatePage(page, d);
        if (result.address != "203.0.113.77")
            state.SkipWithError("wrong address");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_EvaluatePage);

// The same page offline: every rule looks at the page before "offline".
void BM_EvaluateOfflinePage(benchmark::State &state)
{
    QByteArray page = page100k();
    page.replace("<td class=val>online</td>", "<td class=val>offline</td>");
    page.replace("203.0.113.77", "0.0.0.0");
    const RouterDefinition d = definition();
    for (auto _ : state) {
        const PageEvaluation result = evaluatePage(page, d);
        if (result.state != LineState::Offline)
            state.SkipWithError("not offline");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_EvaluateOfflinePage);

// A hostile page: "BeforeIP" 10,000 times, each followed by junk that is
// almost an address, and a state word after each.
void BM_EvaluateManyPlaces(benchmark::State &state)
{
    QByteArray page;
    for (int i = 0; i < 10000; ++i)
        page += "<td class=lbl>WAN IP</td><td class=val>" + QByteArray::number(i % 256) + ".1.2.3"
            + QByteArray(40, 'x') + " dialing9.9.9.";
    const RouterDefinition d = definition();
    for (auto _ : state) {
        const PageEvaluation result = evaluatePage(page, d);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_EvaluateManyPlaces);

void BM_PollAndEvaluate(benchmark::State &state)
{
    const QByteArray page = page100k();
    const QByteArray answer = korvelin::testing::LocalHttpServer::answer(200, "OK", page);
    korvelin::testing::LocalHttpServer server;
    server.setHandler([&answer](const korvelin::testing::LocalHttpServer::Request &) { return answer; });
    const RouterDefinition d = definition();
    tgwatch::CurlTransport transport;
    FetchRequest request;
    request.url = "http://" + server.hostAndPort().toLatin1() + "/status.htm";
    for (auto _ : state) {
        const FetchResult fetched = transport.fetch(request);
        const PageEvaluation result = evaluatePage(fetched.page, d);
        if (!fetched.succeeded || result.address != "203.0.113.77")
            state.SkipWithError("the poll failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PollAndEvaluate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
