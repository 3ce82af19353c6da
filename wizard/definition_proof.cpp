#include "wizard/definition_proof.h"

#include "lang/lang.h"
#include "monitor/page_evaluation.h"
#include "monitor/router_definition.h"
#include "platform/ansi.h"
#include "wizard/ip_scanner.h"

#include <algorithm>
#include <cstdlib>

namespace korvelin::wizard {

namespace {

// The shortest "BeforeIP" and offline-only line taken for a pair whose
// offline page shows no 0.0.0.0: shorter texts occur anywhere.
constexpr qsizetype kShortestBeforeIp = 4;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Counting ends at stopAt, since the callers only need to tell none, one and more than one apart.
// The search moves on by one byte, so overlapping places count too: "aa" stands twice in "aaa".
int occurrences(QByteArrayView text, QByteArrayView part, int stopAt)
{
    int n = 0;
    for (qsizetype at = text.indexOf(part); at >= 0 && n < stopAt; at = text.indexOf(part, at + 1))
        ++n;
    return n;
}

monitor::RouterDefinition definitionOf(const Markers &m)
{
    monitor::RouterDefinition d;
    d.beforeIp = m.beforeIp;
    d.afterIp = m.afterIp;
    d.notOnlineCheck = m.notOnlineCheck;
    d.isOnlineCheck = m.isOnlineCheck;
    return d;
}

// Where `beforeIp` (and blanks) stands right before `address` on the page.
qsizetype placeOf(const QByteArray &text, const QByteArray &beforeIp, const QByteArray &address)
{
    for (qsizetype at = text.indexOf(beforeIp); at >= 0; at = text.indexOf(beforeIp, at + 1)) {
        qsizetype s = at + beforeIp.size();
        // Line ends are skipped here as well as blanks, so an address on the line below its
        // "BeforeIP" is still found.
        while (s < text.size() && (isBlank(text[s]) || isLineEnd(text[s])))
            ++s;
        const qsizetype end = s + address.size();
        if (text.mid(s, address.size()) == address
            && (end >= text.size() || !(text[end] == '.' || (text[end] >= '0' && text[end] <= '9'))))
            return at;
    }
    return -1;
}

// The texts that end at `end` on its line, shortest first, each as it reads
// back from the catalogue (no line end, no blanks around it).
QList<QByteArray> longerTexts(const QByteArray &text, qsizetype end, qsizetype shortest)
{
    // With "WAN IP:" and shortest 4, the piece " IP:" is passed over for its leading blank, then
    // "N IP:", "AN IP:" and "WAN IP:" are kept. shortest must be at least 1, because front() needs
    // a byte to read.
    QList<QByteArray> found;
    for (qsizetype length = shortest; length <= kBeforeIpLimit && length <= end; ++length) {
        const QByteArray piece = text.mid(end - length, length);
        // Stop here, not skip: any longer piece would hold this line end too.
        if (isLineEnd(piece.front()))
            break;
        if (isBlank(piece.front()) || isBlank(piece.back()))
            continue;
        found.append(piece);
    }
    return found;
}

// The offline text for a "BeforeIP": it, the blanks and 0.0.0.0 as the
// offline page shows them.
std::optional<QByteArray> zeroTextAfter(const QByteArray &offlineText, const QByteArray &beforeIp)
{
    for (qsizetype at = offlineText.indexOf(beforeIp); at >= 0; at = offlineText.indexOf(beforeIp, at + 1)) {
        qsizetype s = at + beforeIp.size();
        while (s < offlineText.size() && isBlank(offlineText[s]))
            ++s;
        if (offlineText.mid(s, 7) == "0.0.0.0")
            return offlineText.mid(at, s + 7 - at);
    }
    return std::nullopt;
}

} // namespace

bool markersReadRight(const QByteArray &offlineText, const QByteArray &onlineText, const QByteArray &address,
                      const Markers &markers)
{
    // A "BeforeIP" that stands twice could lead the monitor to the wrong place, so it fails before
    // either page is evaluated. One that is absent passes this test and is left to the evaluation.
    if (!monitor::isUsed(markers.beforeIp) || occurrences(offlineText, markers.beforeIp, 2) > 1
        || occurrences(onlineText, markers.beforeIp, 2) > 1)
        return false;
    const monitor::RouterDefinition d = definitionOf(markers);
    const monitor::PageEvaluation offline = monitor::evaluatePage(offlineText, d);
    const monitor::PageEvaluation online = monitor::evaluatePage(onlineText, d);
    // The expected address is brought into canonical form for the comparison, after the check that
    // it is a dotted address at all.
    return offline.state == monitor::LineState::Offline && online.state == monitor::LineState::Online
        && monitor::isDottedAddress(address) && online.address == monitor::canonicalAddress(address);
}

std::optional<Markers> provedMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                                     const QByteArray &address, const Markers &derived)
{
    if (markersReadRight(offlineText, onlineText, address, derived))
        return derived;
    if (derived.beforeIp.isEmpty())
        return std::nullopt;
    // The derived text may stand in several places; the one right before the address is the anchor
    // from which it grows to the left.
    const qsizetype at = placeOf(onlineText, derived.beforeIp, address);
    if (at < 0)
        return std::nullopt;
    const qsizetype end = at + derived.beforeIp.size();
    // The derived length has already failed, so the search starts one byte longer. With "LAN IP:"
    // and "WAN IP:" on the page and "IP:" derived, "N IP:" and "AN IP:" still stand twice; "WAN
    // IP:" is the first that stands once.
    for (const QByteArray &beforeIp : longerTexts(onlineText, end, derived.beforeIp.size() + 1)) {
        Markers m = derived;
        m.beforeIp = beforeIp;
        // Each longer text gets up to two tries: first with the offline text that belongs to it,
        // then with the derived "NotOnlineCheck".
        if (const std::optional<QByteArray> zero = zeroTextAfter(offlineText, beforeIp)) {
            m.notOnlineCheck = *zero;
            if (markersReadRight(offlineText, onlineText, address, m))
                return m;
            // Without this reset the test below would only repeat the one that has just failed.
            m.notOnlineCheck = derived.notOnlineCheck;
        }
        if (markersReadRight(offlineText, onlineText, address, m))
            return m;
    }
    return std::nullopt;
}

QList<QByteArray> addressesWithoutZero(const QByteArray &offlineText, const QByteArray &onlineText)
{
    QList<QByteArray> found;
    for (const QByteArray &entry : scanDottedAddresses(onlineText)) {
        const QByteArray address = withoutLeadingBlanks(entry);
        // An address that stands on both pages did not come with the connection, so it is no
        // candidate. Repeated addresses are listed once, at their first place.
        if (monitor::isPublicAddress(address) && !offlineText.contains(address) && !found.contains(address))
            found.append(address);
    }
    return found;
}

std::optional<Markers> markersWithoutZero(const QByteArray &offlineText, const QByteArray &onlineText,
                                          const QByteArray &address)
{
    const qsizetype at = onlineText.indexOf(address);
    if (at < 0)
        return std::nullopt;
    // The text before the address on its line, without the blanks in front
    // of the address.
    qsizetype end = at;
    // longerTexts drops every piece that ends in a blank, so with the blanks left in, "IP: "
    // before the address would yield no candidate at all.
    while (end > 0 && isBlank(onlineText[end - 1]))
        --end;
    // Offline-only lines, for "NotOnlineCheck".
    QList<QByteArray> offlineOnly;
    for (const QByteArray &line : offlineText.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // An offline line of "---" alone has 3 bytes and is too short to be used. trimmed() also
        // takes off the "\r" that the split at "\n" leaves behind.
        if (trimmed.size() >= kShortestBeforeIp && trimmed.size() <= kBeforeIpLimit
            && !onlineText.contains(trimmed))
            offlineOnly.append(trimmed);
    }
    for (const QByteArray &beforeIp : longerTexts(onlineText, end, kShortestBeforeIp)) {
        // Exactly once is stricter than markersReadRight, which lets an absent text pass; the
        // offline place is needed for the distances below.
        if (occurrences(offlineText, beforeIp, 2) != 1 || occurrences(onlineText, beforeIp, 2) != 1)
            continue;
        // The offline-only line nearest after the offline "BeforeIP" first:
        // that is where the address's place stands empty.
        const qsizetype offlineAt = offlineText.indexOf(beforeIp);
        // A fresh copy for each "BeforeIP", as the order depends on its place. Distance counts
        // both ways: with "BeforeIP" at 200, lines at 220 and 150 are tried in that order (20
        // against 50), and equal distances stay in page order.
        QList<QByteArray> ordered = offlineOnly;
        std::stable_sort(ordered.begin(), ordered.end(), [&](const QByteArray &a, const QByteArray &b) {
            const qsizetype da = std::abs(offlineText.indexOf(a) - offlineAt);
            const qsizetype db = std::abs(offlineText.indexOf(b) - offlineAt);
            return da < db;
        });
        for (const QByteArray &notOnline : ordered) {
            Markers m;
            m.beforeIp = beforeIp;
            const qsizetype after = at + address.size();
            m.afterIp =
                after < onlineText.size() && !isLineEnd(onlineText[after]) && !isBlank(onlineText[after])
                ? onlineText.mid(after, 1)
                : QByteArray();
            m.notOnlineCheck = notOnline;
            // The last 8 bytes, or the whole text when it is shorter: "Internet IP:" gives "rnet
            // IP:". This text stands on the offline page too, so it cannot tell the pages apart by
            // itself.
            m.isOnlineCheck = beforeIp.right(8);
            if (markersReadRight(offlineText, onlineText, address, m))
                return m;
        }
    }
    return std::nullopt;
}

std::optional<QString> wrongAddressText(const QByteArray &onlineText, const QByteArray &provedAddress,
                                        const Markers &markers)
{
    if (provedAddress.isEmpty() || onlineText.isEmpty())
        return std::nullopt;
    // Work on a copy brought to the form the values have when read back from the catalogue,
    // because that is what the monitor would evaluate with.
    Markers m = markers;
    for (QByteArray *value : {&m.beforeIp, &m.afterIp, &m.notOnlineCheck, &m.isOnlineCheck})
        *value = readBackValue(*value);
    const monitor::PageEvaluation online = monitor::evaluatePage(onlineText, definitionOf(m));
    // Only an online reading with a different address is reported. Markers that read the page as
    // anything but online give no text here.
    if (online.state != monitor::LineState::Online || online.address.isEmpty()
        || online.address == monitor::canonicalAddress(provedAddress))
        return std::nullopt;
    // Both values go into one arg call, which replaces the two places in a single pass, so a "%2"
    // inside the first value could not be taken for a place.
    return LangText(QStringLiteral("With these texts the monitor would read the address %1 on the captured "
                                   "online page, not %2 which you confirmed (for example the router's LAN "
                                   "address). Nothing has been inserted.")
                        .arg(QString::fromLatin1(online.address), fromAnsi(provedAddress)),
                    QStringLiteral("Mit diesen Texten würde der Monitor auf der abgerufenen Online-Seite die "
                                   "Adresse %1 lesen, nicht die bestätigte %2 (etwa die LAN-Adresse des "
                                   "Routers). Es wurde nichts eingefügt.")
                        .arg(QString::fromLatin1(online.address), fromAnsi(provedAddress)));
}

QString unprovedText(const QByteArray &address)
{
    const QString shown = fromAnsi(address);
    return LangText(
        QStringLiteral(
            "No reliable definition can be made from these pages: with the texts around the address "
            "%1 the monitor would not read the offline page as offline and the online page as online "
            "with this address (the text before the address also stands elsewhere on the page, for "
            "example in the LAN block, and no longer text before it on its line is unique). Nothing "
            "has been filled in.")
            .arg(shown),
        QStringLiteral(
            "Aus diesen Seiten lässt sich keine verlässliche Definition erstellen: Mit den Texten um "
            "die Adresse %1 würde der Monitor die Offline-Seite nicht als offline und die Online-Seite "
            "nicht als online mit dieser Adresse lesen (der Text vor der Adresse steht auch an anderer "
            "Stelle der Seite, etwa im LAN-Block, und kein längerer Text davor in seiner Zeile ist "
            "eindeutig). Es wurde nichts eingetragen.")
            .arg(shown));
}

QString notLearnableText()
{
    return LangText(
        QStringLiteral(
            "This page cannot be learned from two captures: the offline page shows no 0.0.0.0 where "
            "the address goes, and no text was found by which the monitor could tell the offline page "
            "from the online one and find the address. Nothing has been filled in."),
        QStringLiteral(
            "Diese Seite lässt sich nicht aus zwei Abrufen lernen: Die Offline-Seite zeigt kein "
            "0.0.0.0, wo die Adresse steht, und es fand sich kein Text, an dem der Monitor die "
            "Offline-Seite von der Online-Seite unterscheiden und die Adresse finden könnte. Es wurde "
            "nichts eingetragen."));
}

} // namespace korvelin::wizard
