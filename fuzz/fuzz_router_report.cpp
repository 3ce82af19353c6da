// The report of the child process that asked the router, on any bytes (the
// child writes what a device on the network sent, after the UPnP and
// NAT-PMP libraries parsed it): the reader takes anything, and what the
// monitor makes of it keeps its promises. An online answer carries nothing
// but a canonical dotted address; an address means online; no answer means
// "router unreachable" with a reason; a device is asked only at a private
// address. The second part of the input, as any value, comes back from
// one report line unchanged.

#include "fuzz_support.h"

#include "monitor/address_class.h"
#include "monitor/page_evaluation.h"
#include "monitor/router_report.h"

#include <cstdint>

using korvelin::fuzz::printable;
using namespace korvelin::monitor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const korvelin::fuzz::Parts parts = korvelin::fuzz::splitInput(data, size);
    for (const RouterReport::End end :
         {RouterReport::End::Finished, RouterReport::End::TimedOut, RouterReport::End::Crashed}) {
        RouterReport report = parseRouterReport(parts.first);
        report.end = end;
        const RouterAnswer answer = judgeRouterReport(report, 4500);
        const QByteArray shown = printable(parts.first) + "\n=> " + stateWord(answer.state) + ' '
            + printable(answer.address) + ' ' + answer.failure.toUtf8();
        if (!answer.address.isEmpty()) {
            FUZZ_CHECK(answer.state == LineState::Online, shown);
            FUZZ_CHECK(isDottedAddress(answer.address) && canonicalAddress(answer.address) == answer.address,
                       shown);
            FUZZ_CHECK(!isZeroAddress(answer.address), shown);
        }
        if (!answer.reached)
            FUZZ_CHECK(answer.state == LineState::RouterUnreachable && !answer.failure.isEmpty(), shown);
        if (answer.failure.isEmpty())
            FUZZ_CHECK(answer.state == LineState::Online && !answer.address.isEmpty(), shown);
        if (end != RouterReport::End::Finished)
            FUZZ_CHECK(!answer.reached, shown);
        // What a message shows of the network's text is printable and short.
        for (const QChar c : answer.failure + answer.note)
            FUZZ_CHECK(c.unicode() >= 0x20, shown);
        FUZZ_CHECK(answer.failure.size() < 1000 && answer.note.size() < 1000, shown);
        if (isLanUrl(report.descriptionUrl))
            FUZZ_CHECK(classifyAddress(urlHost(report.descriptionUrl)) == AddressClass::Private, shown);
    }

    if (parts.separated) {
        const QByteArray value = parts.second.left(512);
        const RouterReport back = parseRouterReport(reportLine("external", value));
        FUZZ_CHECK(back.external == value, printable(value) + "\n=> " + printable(back.external));
    }
    return 0;
}
