/*
 * Carries the findings about the router between processes as text lines and turns them into a
 * verdict on the internet connection. reportLine writes one fact, parseRouterReport rebuilds a
 * RouterReport from the bytes, and judgeRouterReport weighs it: a finished UPnP status answer
 * comes first, a NAT-PMP answer second, and failing both, the counts and the last stage explain
 * why there is no answer. The parser does not set `end`, which stays Finished unless the caller
 * changes it before judging. urlHost and isLanUrl work on the text of an address alone.
 */
#include "monitor/router_report.h"

#include "lang/lang.h"
#include "monitor/address_class.h"
#include "monitor/page_evaluation.h"

#include <algorithm>

namespace korvelin::monitor {

namespace {

constexpr qsizetype kMaxReportBytes = 64 * 1024;
// A value longer than any the libraries give (their buffers hold 128 bytes).
constexpr qsizetype kMaxValueBytes = 512;

// libnatpmp's codes that mean a NAT-PMP device answered.
constexpr int kNatPmpNetworkFailure = -52;

// Text that is no whole number, or one too large for an int, counts as 0.
int number(const QByteArray &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : 0;
}

// A text from the network as it may stand in a message: printable ASCII
// only, short, quoted by the caller.
QString shown(const QByteArray &text)
{
    QString out;
    for (const char c : text.left(64)) {
        const auto u = static_cast<unsigned char>(c);
        out += u >= 0x20 && u < 0x7f ? QChar(QLatin1Char(c)) : QChar(u'?');
    }
    if (text.size() > 64)
        out += QStringLiteral("...");
    return out;
}

// One decimal only where the time is not a whole number of seconds: 8000 gives "8", 2500 gives
// "2.5".
QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', ms % 1000 == 0 ? 0 : 1);
}

// Call it only after natPmpAnswered() said yes, because it marks the router as reached whatever
// the code is. `answer` comes in as a copy with the note, the discovery time and perhaps the UPnP
// addresses already filled in, and these are kept.
RouterAnswer natPmpAnswer(const RouterReport &r, RouterAnswer answer)
{
    answer.protocol = RouterProtocol::NatPmp;
    answer.reached = true;
    if (r.natPmp == 0) {
        // Success without a usable address means offline here. The UPnP branch of
        // judgeRouterReport differs: there "Connected" with an empty or zero address is still
        // online.
        if (!isDottedAddress(r.natPmpAddress) || isZeroAddress(r.natPmpAddress)) {
            answer.state = LineState::Offline;
            answer.failure = LangText(QStringLiteral("The router tells no outside address (NAT-PMP)."),
                                      QStringLiteral("Der Router nennt keine Adresse nach außen (NAT-PMP)."));
            return answer;
        }
        answer.state = LineState::Online;
        answer.address = canonicalAddress(r.natPmpAddress);
        return answer;
    }
    if (r.natPmp == kNatPmpNetworkFailure) {
        answer.state = LineState::Offline;
        answer.failure =
            LangText(QStringLiteral("The router has no outside connection (NAT-PMP: network failure)."),
                     QStringLiteral("Der Router hat keine Verbindung nach außen (NAT-PMP: Netzwerkfehler)."));
        return answer;
    }
    // What is left are the other codes natPmpAnswered() lets through, such as -51 or -14: the
    // device replied, but that says nothing about the line.
    answer.state = LineState::Unknown;
    answer.failure = LangText(QStringLiteral("The router refused to tell its address (NAT-PMP error %1)."),
                              QStringLiteral("Der Router verweigert seine Adresse (NAT-PMP-Fehler %1)."))
                         .arg(r.natPmp);
    return answer;
}

// natPmpAsked has to be tested because natPmp starts at 0, which would otherwise read as success
// when nobody asked. A result of -100, no answer, falls outside the accepted codes.
bool natPmpAnswered(const RouterReport &r)
{
    // -49 to -53: a result code from the device; -14, -15: it does not
    // speak this version or request.
    return r.natPmpAsked && r.end == RouterReport::End::Finished
        && (r.natPmp == 0 || (r.natPmp <= -49 && r.natPmp >= -53) || r.natPmp == -14 || r.natPmp == -15);
}

} // namespace

// Percent-encoding turns a line break in the value into "%0A" and "=" into "%3D", so a value from
// the network cannot start a line of its own. The key is written as it is and must contain neither
// character.
QByteArray reportLine(QByteArrayView key, QByteArrayView value)
{
    return key.toByteArray() + '=' + value.toByteArray().toPercentEncoding() + '\n';
}

// Digits and a minus sign need no encoding.
QByteArray reportLine(QByteArrayView key, qint64 value)
{
    return key.toByteArray() + '=' + QByteArray::number(value) + '\n';
}

// Fields whose key never arrives keep their defaults, and a key that comes twice keeps its last
// value. A report that stops halfway is therefore still usable up to that point.
RouterReport parseRouterReport(QByteArrayView bytes)
{
    RouterReport r;
    const QList<QByteArray> lines =
        bytes.first(std::min(bytes.size(), kMaxReportBytes)).toByteArray().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype equals = line.indexOf('=');
        // Drops lines without "=" (-1) and those with an empty key (0), among them the empty piece
        // after the final line break.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        // The limit applies after decoding, so it counts real bytes and not the three characters
        // of an escape such as "%0A".
        const QByteArray value = QByteArray::fromPercentEncoding(line.mid(equals + 1)).left(kMaxValueBytes);
        if (key == "stage")
            r.stage = value;
        else if (key == "noInterface")
            r.noInterface = value == "1";
        else if (key == "search")
            r.searchInterface = value;
        else if (key == "devices")
            r.devices = number(value);
        else if (key == "outside")
            r.outside = number(value);
        else if (key == "gateways")
            r.gateways = number(value);
        else if (key == "notGateways")
            r.notGateways = number(value);
        else if (key == "unread")
            r.unreadDescriptions = number(value);
        else if (key == "description")
            r.descriptionUrl = value;
        else if (key == "control")
            r.controlUrl = value;
        else if (key == "service")
            r.serviceType = value;
        else if (key == "statusCode") {
            // Set by the arrival of the key, whatever its value, since a status code of 0 could
            // not be told from the default. judgeRouterReport relies on this to know that the
            // gateway replied.
            r.asked = true;
            r.statusCode = number(value);
        } else if (key == "connection")
            r.connection = value;
        else if (key == "lastError")
            r.lastError = value;
        else if (key == "addressCode")
            r.addressCode = number(value);
        else if (key == "external")
            r.external = value;
        else if (key == "natpmpNoGateway")
            r.natPmpNoGateway = value == "1";
        else if (key == "natpmp") {
            // Same reason as for `asked`: 0 is both the default and the code for success.
            r.natPmpAsked = true;
            r.natPmp = number(value);
        } else if (key == "natpmpAddress")
            r.natPmpAddress = value;
        else if (key == "discoveryMs")
            r.discoveryMs = number(value);
    }
    return r;
}

// The order of the checks is the order of trust, and each return ends the judgement. From the
// first branch on, `failure` can be set even with an Online state, so it is an explanation and no
// proof that the line is down.
RouterAnswer judgeRouterReport(const RouterReport &r, qint64 timeLimitMs)
{
    RouterAnswer answer;
    answer.discoveryMs = r.discoveryMs;
    // The note goes along with any verdict below. Several gateways matter more than devices left
    // out, so with both only the gateways are mentioned.
    if (r.gateways > 1)
        answer.note =
            LangText(QStringLiteral("%1 devices answer as internet gateways; the one at %2 was asked."),
                     QStringLiteral("%1 Geräte antworten als Internet-Gateway; gefragt wurde das unter %2."))
                .arg(r.gateways)
                .arg(QString::fromLatin1(urlHost(r.descriptionUrl)));
    else if (r.outside > 0)
        answer.note =
            LangText(QStringLiteral("%1 device(s) outside the local network were not asked."),
                     QStringLiteral("%1 Gerät(e) außerhalb des lokalen Netzes wurden nicht gefragt."))
                .arg(r.outside);

    // The gateway answered its status.
    if (r.asked && r.end == RouterReport::End::Finished) {
        // Set before the codes are looked at: a router that replies with an error has still been
        // reached, and combineSources() then prefers its state to that of a page that failed.
        answer.reached = true;
        answer.protocol = RouterProtocol::UpnpIgd;
        answer.igd = {r.descriptionUrl, r.controlUrl, r.serviceType};
        if (r.statusCode != 0) {
            // A NAT-PMP success outweighs a UPnP error. It replaces the protocol, while the UPnP
            // addresses stored in `igd` stay in the answer. Any other NAT-PMP code leaves the UPnP
            // error as the verdict.
            if (natPmpAnswered(r) && r.natPmp == 0)
                return natPmpAnswer(r, answer);
            answer.state = LineState::Unknown;
            answer.failure =
                LangText(QStringLiteral("The router answered the question for its connection with an error "
                                        "(UPnP error %1)."),
                         QStringLiteral("Der Router beantwortete die Frage nach seiner Verbindung mit einem "
                                        "Fehler (UPnP-Fehler %1)."))
                    .arg(r.statusCode);
            return answer;
        }
        const QByteArray status = r.connection.trimmed();
        if (status == "Connected") {
            // addressCode starts at 0, so a report without that line goes on to the test of the
            // address and, with `external` empty, ends as online without an address.
            if (r.addressCode != 0) {
                answer.state = LineState::Unknown;
                answer.failure =
                    LangText(QStringLiteral("The router is connected but answered the question "
                                            "for its address with an error (UPnP error %1)."),
                             QStringLiteral("Der Router ist verbunden, beantwortete aber die Frage "
                                            "nach seiner Adresse mit einem Fehler (UPnP-Fehler %1)."))
                        .arg(r.addressCode);
            } else if (r.external.isEmpty() || isZeroAddress(r.external)) {
                answer.state = LineState::Online;
                answer.failure =
                    LangText(QStringLiteral("The router is connected but tells no outside address (it may "
                                            "have none of its own)."),
                             QStringLiteral("Der Router ist verbunden, nennt aber keine Adresse nach außen "
                                            "(vielleicht hat er keine eigene)."));
            } else if (!isDottedAddress(r.external)) {
                // The text comes from the device, so it goes through shown() before it enters the
                // message.
                answer.state = LineState::Unknown;
                answer.failure = LangText(QStringLiteral("The router is connected, but what it gives as its "
                                                         "address is no address: \"%1\"."),
                                          QStringLiteral("Der Router ist verbunden, aber was er als Adresse "
                                                         "nennt, ist keine Adresse: \"%1\"."))
                                     .arg(shown(r.external));
            } else {
                answer.state = LineState::Online;
                answer.address = canonicalAddress(r.external);
            }
            return answer;
        }
        if (status == "Disconnected" || status == "PendingDisconnect" || status == "Disconnecting") {
            answer.state = LineState::Offline;
            answer.failure = LangText(QStringLiteral("The router reports its connection as \"%1\"."),
                                      QStringLiteral("Der Router meldet seine Verbindung als \"%1\"."))
                                 .arg(shown(status));
            return answer;
        }
        if (status == "Connecting") {
            answer.state = LineState::Dialing;
            answer.failure =
                LangText(QStringLiteral("The router reports its connection as \"Connecting\"."),
                         QStringLiteral("Der Router meldet seine Verbindung als \"Connecting\"."));
            return answer;
        }
        // Any other word ends here, an empty one too, and the comparisons above are exact:
        // "connected" in small letters is Unknown, not Online.
        answer.state = LineState::Unknown;
        answer.failure = LangText(QStringLiteral("The router reports its connection as \"%1\", which says "
                                                 "neither online nor offline."),
                                  QStringLiteral("Der Router meldet seine Verbindung als \"%1\"; das heißt "
                                                 "weder online noch offline."))
                             .arg(shown(status));
        return answer;
    }

    // Reached when no UPnP status arrived or the child did not finish. natPmpAnswered() demands a
    // finished child as well, so one that timed out or crashed goes on to the explanations below.
    if (natPmpAnswered(r))
        return natPmpAnswer(r, answer);

    // No answer: say how far it came.
    answer.state = LineState::RouterUnreachable;
    // The stage tells whom to name: the control address while asking, the description address
    // while describing. In the other stages, such as the search, no single device can be blamed.
    if (r.end == RouterReport::End::TimedOut) {
        const QString where = r.stage == "describe" || r.stage == "ask"
            ? LangText(QStringLiteral("the device at %1 did not finish its answer"),
                       QStringLiteral("das Gerät unter %1 hat seine Antwort nicht beendet"))
                  .arg(QString::fromLatin1(urlHost(r.stage == "ask" ? r.controlUrl : r.descriptionUrl)))
            : LangText(QStringLiteral("no answer"), QStringLiteral("keine Antwort"));
        answer.failure = LangText(QStringLiteral("The router did not answer within %1 s (%2)."),
                                  QStringLiteral("Der Router hat nicht innerhalb von %1 s geantwortet (%2)."))
                             .arg(seconds(timeLimitMs), where);
        return answer;
    }
    if (r.end == RouterReport::End::Crashed) {
        answer.failure =
            LangText(QStringLiteral("The router's answer could not be read (too large or "
                                    "malformed)."),
                     QStringLiteral("Die Antwort des Routers ließ sich nicht lesen (zu groß oder "
                                    "fehlerhaft)."));
        return answer;
    }
    // A missing interface rules out only the UPnP search. The message is right only if NAT-PMP was
    // not asked either or found no gateway; otherwise a router was there to ask, and a later text
    // applies.
    if (r.noInterface && (!r.natPmpAsked || r.natPmpNoGateway)) {
        answer.failure = LangText(QStringLiteral("This computer has no address in a local network: there is "
                                                 "no router to ask."),
                                  QStringLiteral("Dieser Rechner hat keine Adresse in einem lokalen Netz: Es "
                                                 "gibt keinen Router zu fragen."));
        return answer;
    }
    // From here on the most telling finding wins. One device that is no gateway and one unreadable
    // description give this text, not the next.
    if (r.notGateways > 0 && r.gateways == 0) {
        answer.failure = LangText(QStringLiteral("Devices answered on the local network, but none describes "
                                                 "an internet connection (UPnP-IGD)."),
                                  QStringLiteral("Im lokalen Netz antworteten Geräte, aber keines beschreibt "
                                                 "eine Internetverbindung (UPnP-IGD)."));
        return answer;
    }
    if (r.unreadDescriptions > 0 && r.gateways == 0) {
        answer.failure =
            LangText(QStringLiteral("A device answered the search, but its description could not "
                                    "be fetched."),
                     QStringLiteral("Ein Gerät antwortete auf die Suche, aber seine Beschreibung "
                                    "ließ sich nicht abrufen."));
        return answer;
    }
    // `asked` is false by now, since a finished report with a status code returned earlier: a
    // gateway was found, but its status never came.
    if (r.gateways > 0) {
        answer.failure = LangText(QStringLiteral("The internet gateway did not answer the question for its "
                                                 "connection."),
                                  QStringLiteral("Das Internet-Gateway beantwortete die Frage nach seiner "
                                                 "Verbindung nicht."));
        return answer;
    }
    // With 2 devices and 2 of them outside, nobody was left to ask. With 3 and 2, one local device
    // had answered, and the general text below is used.
    if (r.outside > 0 && r.devices <= r.outside) {
        answer.failure = LangText(QStringLiteral("Only devices outside the local network answered; they are "
                                                 "not asked."),
                                  QStringLiteral("Nur Geräte außerhalb des lokalen Netzes antworteten; sie "
                                                 "werden nicht gefragt."));
        return answer;
    }
    answer.failure = LangText(QStringLiteral("No router answered by UPnP-IGD or NAT-PMP."),
                              QStringLiteral("Kein Router antwortete per UPnP-IGD oder NAT-PMP."));
    return answer;
}

// Compares the scheme exactly, so "https" or capital letters give an empty result. For
// "router:5000/x" after the scheme the loop stops at 6 and the host is "router". A bracketed IPv6
// host is turned down as well.
QByteArray urlHost(QByteArrayView url)
{
    if (!url.startsWith("http://"))
        return {};
    QByteArrayView rest = url.sliced(7);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != ':' && rest[end] != '?' && rest[end] != '#')
        ++end;
    const QByteArrayView host = rest.first(end);
    // User information ("a@b") would make the part before "@" look like the host.
    if (host.contains('@') || host.contains('[') || host.isEmpty())
        return {};
    return host.toByteArray();
}

// An address that urlHost() turns down is classified as an empty text.
bool isLanUrl(QByteArrayView url)
{
    return classifyAddress(urlHost(url)) == AddressClass::Private;
}

// None and any value outside the enumeration share the last return.
QByteArray routerProtocolWord(RouterProtocol protocol)
{
    switch (protocol) {
    case RouterProtocol::UpnpIgd: return "upnp-igd";
    case RouterProtocol::NatPmp: return "nat-pmp";
    case RouterProtocol::None: break;
    }
    return "none";
}

} // namespace korvelin::monitor
