// The monitor's page evaluation on random definitions and pages: the input
// is the key lines of a [Trellgate] section, the separator and the status
// page (without a separator a fixed definition reads the whole input).
// Checked: what the monitor, the history and the hook rely on, whatever the
// page holds, and the address against a plain model of the rules.

#include "fuzz_support.h"

#include "monitor/page_evaluation.h"
#include "platform/ini_document.h"

#include <cctype>
#include <cstdint>

using korvelin::fuzz::printable;
using namespace korvelin::monitor;

namespace {

// NotOnlineCheck here is BeforeIP followed by a zero address, the shape that rule 1 below looks
// for.
const QByteArray kFixedKeys = "BeforeIP=wanip:\r\nAfterIP=<\r\nNotOnlineCheck=wanip:0.0.0.0\r\n"
                              "IsOnlineCheck=connecte\r\nIsDSLCheck=PPPoE\r\nIsDynamicCheck=DHCP\r\n"
                              "IsDynamicOffline=down\r\nIsDialing=dialing\r\nIsError=dialupfail\r\n";

bool modelDotted(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return false;
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const char c : part) {
            if (c < '0' || c > '9')
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool modelZero(const QByteArray &text)
{
    return modelDotted(text) && text.count('0') + text.count('.') == text.size();
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What each occurrence of BeforeIP holds, written from the rules with plain
// loops over the whole page: the canonical address, "zero" for an all-zero
// address, or nothing.
QList<QByteArray> modelPlaces(const QByteArray &page, const RouterDefinition &d)
{
    QList<QByteArray> places;
    if (!isUsed(d.beforeIp))
        return places;
    // Advances one byte at a time, so overlapping occurrences count too. Each occurrence appends
    // exactly one entry, empty when it holds no address, which keeps the list in page order.
    for (qsizetype i = 0; i + d.beforeIp.size() <= page.size(); ++i) {
        if (page.mid(i, d.beforeIp.size()) != d.beforeIp)
            continue;
        qsizetype s = i + d.beforeIp.size();
        while (s < page.size() && blank(page[s]))
            ++s;
        qsizetype run = s;
        while (run < page.size() && (QByteArrayView("0123456789.").contains(page[run])))
            ++run;
        // A full stop after the address is not part of it: "1.2.3.4." ends after the 4.
        while (run > s && page[run - 1] == '.')
            --run;
        // Tested before AfterIP is looked for, so a zero address counts even where the closing
        // text is missing.
        if (modelZero(page.mid(s, run - s))) {
            places.append("zero");
            continue;
        }
        QByteArray text;
        if (isUsed(d.afterIp)) {
            const qsizetype end = page.indexOf(d.afterIp, s);
            // The closing text may begin at most 64 bytes after the value starts; exactly 64 is
            // still accepted.
            if (end < 0 || end - s > 64) {
                places.append(QByteArray());
                continue;
            }
            text = page.mid(s, end - s);
            while (!text.isEmpty() && blank(text.back()))
                text.chop(1);
        } else {
            if (run < page.size()
                && (std::isalnum(static_cast<unsigned char>(page[run])) || page[run] == '_')) {
                places.append(QByteArray());
                continue;
            }
            text = page.mid(s, run - s);
        }
        if (!modelDotted(text)) {
            places.append(QByteArray());
            continue;
        }
        QList<QByteArray> parts = text.split('.');
        for (QByteArray &part : parts)
            part = QByteArray::number(part.toInt());
        places.append(parts.join('.'));
    }
    return places;
}

bool modelPublic(const QByteArray &address)
{
    const QList<QByteArray> parts = address.split('.');
    const int a = parts[0].toInt();
    const int b = parts[1].toInt();
    return !(a == 0 || a == 10 || a == 127 || a >= 224 || (a == 100 && b >= 64 && b < 128)
             || (a == 169 && b == 254) || (a == 172 && b >= 16 && b < 32) || (a == 192 && b == 168));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const korvelin::fuzz::Parts parts = korvelin::fuzz::splitInput(data, size);
    const QByteArray keys = parts.separated ? parts.first : kFixedKeys;
    const QByteArray page = parts.separated ? parts.second : parts.first;
    const RouterDefinition d =
        definitionFromSection(korvelin::IniDocument("[Trellgate]\r\n" + keys), "Trellgate");
    const PageEvaluation result = evaluatePage(page, d);

    const auto context = [&]() -> QByteArray {
        return "keys: \"" + printable(keys) + "\"\npage: \"" + printable(page) + "\"\nstate "
            + stateWord(result.state) + " address \"" + printable(result.address) + "\" ("
            + decisionText(result.decidedBy) + ")\n";
    };

    // Rule 1: the wizard's shape of the offline text decides first.
    QByteArray rest = d.notOnlineCheck.startsWith(d.beforeIp) && isUsed(d.beforeIp)
        ? d.notOnlineCheck.mid(d.beforeIp.size())
        : QByteArray();
    while (!rest.isEmpty() && blank(rest.front()))
        rest.remove(0, 1);
    const bool offlineShape = isUsed(d.notOnlineCheck) && modelZero(rest) && page.contains(d.notOnlineCheck);
    FUZZ_CHECK(!offlineShape || result.state == LineState::Offline, context());

    const QList<QByteArray> places = modelPlaces(page, d);
    QByteArray firstPublic;
    // The first public address in page order wins, even when private, zero or unreadable places
    // come before it.
    for (const QByteArray &place : places) {
        if (!place.isEmpty() && place != "zero" && modelPublic(place)) {
            firstPublic = place;
            break;
        }
    }
    const bool onlineText = !isUsed(d.isOnlineCheck) || page.contains(d.isOnlineCheck);
    // Checked in one direction only: without a public address the model predicts no state, and the
    // checks below just limit what an Online result may hold.
    if (!offlineShape && onlineText && !firstPublic.isEmpty())
        FUZZ_CHECK(result.state == LineState::Online && result.address == firstPublic,
                   context() + "model: \"" + printable(firstPublic) + "\"\n");
    if (result.state == LineState::Online) {
        if (isUsed(d.beforeIp)) {
            FUZZ_CHECK(isDottedAddress(result.address) && !isZeroAddress(result.address), context());
            FUZZ_CHECK(places.contains(result.address), context());
            if (!modelPublic(result.address))
                FUZZ_CHECK(!places.contains("zero"), context());
        } else {
            // Without BeforeIP there is no place to read an address from, so Online has to come
            // with an empty one.
            FUZZ_CHECK(result.address.isEmpty(), context());
        }
    } else {
        FUZZ_CHECK(result.address.isEmpty(), context());
    }
    // These two states must not come out of an evaluation, which has a page and a definition in
    // hand, whatever they contain.
    FUZZ_CHECK(result.state != LineState::RouterUnreachable && result.state != LineState::NoDefinition,
               context());
    FUZZ_CHECK(isZeroAddress(result.address) == false, context());
    return 0;
}
