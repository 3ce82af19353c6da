/*
 * Decides from the bytes of a status page whether the line is up and with which address, by
 * searching for the marker texts of the definition. The markers and the addresses after "BeforeIP"
 * are first gathered into PageFindings; decide then applies its rules to them in a fixed order,
 * and the first that fits wins. evaluatePage puts off the costlier search for state texts until
 * the address rules have settled nothing, while findingsOf gathers everything at once. No state is
 * kept between calls.
 */
#include "monitor/page_evaluation.h"

#include "monitor/address_class.h"

#include <algorithm>
#include <array>

namespace korvelin::monitor {

namespace {

// A dotted address has at most 15 characters; the text up to "AfterIP" is
// looked for within this many bytes, so a page without it is not searched
// to its end at every occurrence of "BeforeIP".
constexpr qsizetype kAddressReach = 64;
// How far a state text's row is looked at on either side for a time stamp.
constexpr qsizetype kRowReach = 256;
// How many address places `tgwatch explain` is told about.
constexpr qsizetype kExplainedPlaces = 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A letter or digit straight after an address without "AfterIP" makes it
// part of a longer word ("1.2.3.4x"), not an address.
bool continuesWord(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool contains(QByteArrayView page, QByteArrayView marker)
{
    // A marker the definition does not use counts as absent, whatever the page holds.
    return isUsed(marker) && page.contains(marker);
}

// The run of digits and dots at the start, without trailing dots.
qsizetype digitRun(QByteArrayView text)
{
    // "1.2.3.4." gives 7, so a full stop ending a sentence does not spoil the address; dots alone
    // give 0.
    qsizetype end = 0;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.'))
        ++end;
    while (end > 0 && text[end - 1] == '.')
        --end;
    return end;
}

AddressPlace placeAt(QByteArrayView page, qsizetype start, QByteArrayView afterIp)
{
    while (start < page.size() && isBlank(page[start]))
        ++start;
    const QByteArrayView rest = page.sliced(start);
    const qsizetype run = digitRun(rest);
    qsizetype end = run;
    if (isUsed(afterIp)) {
        // The marker's own length is added so that one starting exactly 64 bytes in is still found
        // whole. If it is not found, end is -1, which skips both the trimming and the block that
        // fills the place.
        end = rest.first(std::min(rest.size(), kAddressReach + afterIp.size())).indexOf(afterIp);
        while (end > 0 && isBlank(rest[end - 1]))
            --end;
    } else if (run < rest.size() && continuesWord(rest[run])) {
        end = -1;
    }
    AddressPlace place;
    if (end >= 0) {
        place.text = rest.first(end).toByteArray();
        place.valid = isDottedAddress(place.text);
        if (place.valid)
            place.text = canonicalAddress(place.text);
    }
    // An offline router shows 0.0.0.0 where the address goes; what follows
    // it need not be "AfterIP" then ("0.0.0.0&nbsp;<", "0.0.0.0 (none)").
    place.zero = isZeroAddress(rest.first(run));
    if (place.zero) {
        place.text = rest.first(run).toByteArray();
        place.valid = false;
    }
    return place;
}

// "NotOnlineCheck" as the wizard derives it: "BeforeIP", blanks, 0.0.0.0.
bool hasOfflineAddressShape(const RouterDefinition &d)
{
    if (!isUsed(d.beforeIp) || !isUsed(d.notOnlineCheck) || !d.notOnlineCheck.startsWith(d.beforeIp))
        return false;
    QByteArrayView rest = QByteArrayView(d.notOnlineCheck).sliced(d.beforeIp.size());
    while (!rest.isEmpty() && isBlank(rest.front()))
        rest = rest.sliced(1);
    return isZeroAddress(rest);
}

bool startsWithCaseless(QByteArrayView text, qsizetype at, QByteArrayView word)
{
    // Only the page's letters are folded, so word must be given in lower case.
    if (at + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// The row of a table or, outside one, the line around [at, at + size): a
// log of past events shows each event in one of them, its time stamp first.
QByteArrayView rowAround(QByteArrayView page, qsizetype at, qsizetype size)
{
    const qsizetype from = std::max<qsizetype>(0, at - kRowReach);
    const qsizetype to = std::min(page.size(), at + size + kRowReach);
    qsizetype start = from;
    qsizetype end = to;
    bool inRow = false;
    // The nearest tag going backwards decides: "<tr" means the text is inside that row, "</tr"
    // that the row before has already ended. The character after "<tr" is checked so that a longer
    // tag name such as "<track" is not taken for a row.
    for (qsizetype i = at - 1; i >= from; --i) {
        if (page[i] == '<' && startsWithCaseless(page, i, "<tr") && i + 3 < page.size()
            && (page[i + 3] == '>' || isBlank(page[i + 3]))) {
            start = i;
            inRow = true;
            break;
        }
        if (page[i] == '<' && startsWithCaseless(page, i, "</tr"))
            break;
    }
    // Without a line break within reach, the start stays at the edge of the window, 256 bytes
    // back.
    if (!inRow) {
        for (qsizetype i = at - 1; i >= from; --i) {
            if (page[i] == '\n') {
                start = i + 1;
                break;
            }
        }
    }
    // An opening "<tr" ends the row too, because HTML lets a page leave out "</tr>".
    for (qsizetype i = at + size; i < to; ++i) {
        if (inRow ? (page[i] == '<'
                     && (startsWithCaseless(page, i, "</tr") || startsWithCaseless(page, i, "<tr")))
                  : page[i] == '\n') {
            end = i;
            break;
        }
    }
    return page.sliced(start, end - start);
}

qsizetype digitsAt(QByteArrayView text, qsizetype at)
{
    qsizetype n = 0;
    while (at + n < text.size() && isDigit(text[at + n]))
        ++n;
    return n;
}

// A time of day with seconds ("10:14:02") or a date ("12.03.2003",
// "2003-03-12", "03/12/2003") in the text.
bool holdsTimeStamp(QByteArrayView row)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        // Starts only at the first digit of a run; otherwise the "03" inside "2003" would be tried
        // as a number of its own.
        if (!isDigit(row[i]) || (i > 0 && isDigit(row[i - 1])))
            continue;
        const qsizetype first = digitsAt(row, i);
        qsizetype at = i + first;
        if (at >= row.size())
            break;
        const char separator = row[at];
        if (separator != ':' && separator != '.' && separator != '-' && separator != '/')
            continue;
        const qsizetype second = digitsAt(row, at + 1);
        at += 1 + second;
        // Both separators must be the same, so "12.03-2003" is no date.
        if (second < 1 || second > 2 || at >= row.size() || row[at] != separator)
            continue;
        const qsizetype third = digitsAt(row, at + 1);
        // Keeps a dotted run with a further part, such as "12.03.2003.7", from passing as a date.
        const bool followedByDigitOrDot =
            at + 1 + third < row.size() && (row[at + 1 + third] == '.' || isDigit(row[at + 1 + third]));
        // "10:14:02" has runs of 2, 2 and 2 digits and passes; "10:14" has no second separator and
        // was dropped above.
        if (separator == ':' && first <= 2 && second == 2 && third == 2)
            return true;
        if ((separator == '.' || separator == '/') && first <= 2 && third == 4 && !followedByDigitOrDot)
            return true;
        if (separator == '-' && first == 4 && second == 2 && third == 2)
            return true;
    }
    return false;
}

// The row's first text: up to the first tag after it (a table row's first
// cell), at most a few words.
QByteArray leadingText(QByteArrayView row)
{
    constexpr qsizetype kLeading = 28;
    QByteArray text;
    bool inTag = false;
    for (qsizetype i = 0; i < row.size() && text.size() < kLeading; ++i) {
        const char c = row[i];
        if (c == '<') {
            // Tags in front of the text are skipped, and the first tag behind it ends the cell:
            // "<tr><td>10:14:02</td><td>Error" gives "10:14:02". Blanks between the leading tags
            // do not count as text for this test, though they do use up the limit.
            if (!text.trimmed().isEmpty())
                break;
            inTag = true;
        } else if (c == '>' && inTag) {
            inTag = false;
        } else if (!inTag) {
            text += c;
        }
    }
    return text;
}

// A state text on the page, told apart from the same text in a log of
// past events.
StateText stateTextOn(QByteArrayView page, QByteArrayView marker)
{
    StateText result;
    if (!isUsed(marker))
        return result;
    // Goes on past occurrences in rows that begin with a time stamp, as an old "Error" in a log
    // says nothing about now. One occurrence outside such a row is enough and ends the search.
    for (qsizetype at = page.indexOf(marker); at >= 0; at = page.indexOf(marker, at + 1)) {
        if (!holdsTimeStamp(leadingText(rowAround(page, at, marker.size())))) {
            result.found = true;
            // An earlier occurrence in a log may have set this already.
            result.inLogOnly = false;
            return result;
        }
        // Stays set only if no later occurrence turns up outside a log.
        result.inLogOnly = true;
    }
    return result;
}

} // namespace

bool isDottedAddress(QByteArrayView text)
{
    int parts = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype dot = text.indexOf('.', from);
        const qsizetype end = dot < 0 ? text.size() : dot;
        const QByteArrayView part = text.sliced(from, end - from);
        // Refuses empty parts, as in "1..2.3" or an empty text, and keeps value at 999 or less, so
        // it cannot overflow.
        if (part.size() < 1 || part.size() > 3)
            return false;
        int value = 0;
        for (const char c : part) {
            if (!isDigit(c))
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255)
            return false;
        ++parts;
        if (dot < 0)
            break;
        // A dot after the fourth part: "1.2.3.4.5" and "1.2.3.4." are both refused.
        if (parts == 4)
            return false;
        from = dot + 1;
    }
    return parts == 4;
}

bool isZeroAddress(QByteArrayView text)
{
    if (!isDottedAddress(text))
        return false;
    for (const char c : text) {
        if (c != '.' && c != '0')
            return false;
    }
    return true;
}

QByteArray canonicalAddress(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Drop the zeros in front of a part, but keep its last digit.
        while (i + 1 < text.size() && text[i] == '0' && isDigit(text[i + 1]))
            ++i;
        while (i < text.size() && text[i] != '.')
            out += text[i++];
        if (i < text.size())
            out += text[i++];
    }
    return out;
}

bool isPublicAddress(QByteArrayView text)
{
    return classifyAddress(text) == AddressClass::Public;
}

ConnectionType connectionType(QByteArrayView page, const RouterDefinition &definition)
{
    // The order settles a page that holds several of these texts: DSL goes before static, static
    // before dynamic. The type does not decide the state by itself, but decide accepts
    // "IsDynamicOffline" only with Dynamic.
    if (contains(page, definition.isDslCheck))
        return ConnectionType::Dsl;
    if (contains(page, definition.isStaticCheck))
        return ConnectionType::Static;
    if (contains(page, definition.isDynamicCheck))
        return ConnectionType::Dynamic;
    return ConnectionType::Unknown;
}

namespace {

// What rules 3 and 4 look at besides the address places.
void findStateTexts(QByteArrayView page, const RouterDefinition &d, PageFindings &f)
{
    f.isError = stateTextOn(page, d.isError);
    f.isDialing = stateTextOn(page, d.isDialing);
    f.isDynamicReconf = stateTextOn(page, d.isDynamicReconf);
    f.isUnreachCheck = stateTextOn(page, d.isUnreachCheck);
    // A plain search without the test for log rows, unlike the four texts above.
    f.isDynamicOffline = contains(page, d.isDynamicOffline);
}

// What rules 1 and 2 look at.
PageFindings findPlaces(QByteArrayView page, const RouterDefinition &d, QByteArrayView routerHost)
{
    PageFindings f;
    f.type = connectionType(page, d);
    f.notOnlineCheck = contains(page, d.notOnlineCheck);
    f.isOnlineCheck = contains(page, d.isOnlineCheck);
    f.offlineAddressShape = f.notOnlineCheck && hasOfflineAddressShape(d);
    // Without "BeforeIP" there are no places, so the address rules cannot apply.
    if (!isUsed(d.beforeIp))
        return f;
    // A host name or an IPv6 address leaves this empty. The text of a valid place is never empty,
    // so no place is then taken for the router's own.
    const QByteArray ownAddress = isDottedAddress(routerHost) ? canonicalAddress(routerHost) : QByteArray();
    for (qsizetype at = page.indexOf(d.beforeIp); at >= 0; at = page.indexOf(d.beforeIp, at + 1)) {
        AddressPlace place = placeAt(page, at + d.beforeIp.size(), d.afterIp);
        place.at = at;
        const bool own = place.valid && place.text == ownAddress;
        place.isPublic = place.valid && !own && isPublicAddress(place.text);
        ++f.placeCount;
        f.anyZeroPlace = f.anyZeroPlace || place.zero;
        if (!f.firstAddressPlace && (place.valid || place.zero) && !own)
            f.firstAddressPlace = place;
        if (!f.publicPlace && place.isPublic)
            f.publicPlace = place;
        // The place is moved from here, so anything that reads it must come before. The list stops
        // at its limit while placeCount and the flags cover the whole page.
        if (f.places.size() < kExplainedPlaces)
            f.places.append(std::move(place));
    }
    return f;
}

} // namespace

PageFindings findingsOf(QByteArrayView page, const RouterDefinition &d, QByteArrayView routerHost)
{
    PageFindings f = findPlaces(page, d, routerHost);
    findStateTexts(page, d, f);
    return f;
}

// Reads only the findings and whether a marker is used, not the page itself. The order is part of
// the result: moving a rule changes the verdict for pages on which several fit.
PageEvaluation decide(const PageFindings &f, const RouterDefinition &d)
{
    PageEvaluation result;
    result.type = f.type;
    const auto decided = [&result](LineState state, Decision decision, const QByteArray &address = {}) {
        result.state = state;
        result.decidedBy = decision;
        result.address = address;
        return result;
    };
    // The texts for the connection type are left out, as they do not tell whether the line is up.
    const bool anyText = isUsed(d.notOnlineCheck) || isUsed(d.isOnlineCheck) || isUsed(d.isError)
        || isUsed(d.isDialing) || isUsed(d.isDynamicReconf) || isUsed(d.isUnreachCheck)
        || isUsed(d.isDynamicOffline);
    if (!isUsed(d.beforeIp) && !anyText)
        return decided(LineState::Unknown, Decision::NoMarkers);

    // 1.
    if (f.offlineAddressShape)
        return decided(LineState::Offline, Decision::OfflineAddressText);
    // 2.
    const bool onlineText = !isUsed(d.isOnlineCheck) || f.isOnlineCheck;
    // A definition that uses "IsOnlineCheck" must also have it on the page before an address
    // counts. A public address then wins even if another place shows 0.0.0.0.
    if (onlineText && f.publicPlace)
        return decided(LineState::Online, Decision::PublicAddress, f.publicPlace->text);
    if (onlineText && f.firstAddressPlace && f.firstAddressPlace->valid && !f.anyZeroPlace)
        return decided(LineState::Online, Decision::FirstAddress, f.firstAddressPlace->text);
    // 3.
    if (f.isError.found)
        return decided(LineState::Error, Decision::IsError);
    // With both texts on the page, Error has already won. The found flags leave out texts seen
    // only in logs.
    if (f.isDialing.found)
        return decided(LineState::Dialing, Decision::IsDialing);
    if (f.isDynamicReconf.found)
        return decided(LineState::Reconfiguring, Decision::IsDynamicReconf);
    if (f.isUnreachCheck.found)
        return decided(LineState::UnreachableByPage, Decision::IsUnreachCheck);
    // 4.
    if (f.notOnlineCheck)
        return decided(LineState::Offline, Decision::NotOnlineCheck);
    // Here only the first place counts; a zero further down has merely kept FirstAddress from
    // applying.
    if (f.firstAddressPlace && f.firstAddressPlace->zero)
        return decided(LineState::Offline, Decision::ZeroAddress);
    if (f.type == ConnectionType::Dynamic && f.isDynamicOffline)
        return decided(LineState::Offline, Decision::IsDynamicOffline);
    // 5.
    if (!isUsed(d.beforeIp) && f.isOnlineCheck)
        return decided(LineState::Online, Decision::IsOnlineCheck);
    // "BeforeIP" is in use here, so the missing address contradicts the marker and the state stays
    // open.
    if (f.isOnlineCheck)
        return decided(LineState::Unknown, Decision::OnlineMarkerNoAddress);
    return decided(LineState::Unknown, Decision::NoMarker);
}

PageEvaluation evaluatePage(QByteArrayView page, const RouterDefinition &d, QByteArrayView routerHost)
{
    // Handled apart so that the reason names the empty page instead of missing markers.
    if (page.isEmpty()) {
        PageEvaluation result;
        result.decidedBy = Decision::EmptyPage;
        return result;
    }
    // Rules 1 and 2 need no state text: an online page is decided without
    // looking for the further states' words.
    PageFindings f = findPlaces(page, d, routerHost);
    const PageEvaluation early = decide(f, d);
    // Only these three verdicts are final, as no state text can overrule them. An early
    // NotOnlineCheck, for example, may still give way to "IsError". A rule that reads state texts
    // must not be put ahead of these in decide without changing this test.
    if (early.decidedBy == Decision::OfflineAddressText || early.decidedBy == Decision::PublicAddress
        || early.decidedBy == Decision::FirstAddress)
        return early;
    findStateTexts(page, d, f);
    return decide(f, d);
}

QByteArray decisionText(Decision decision)
{
    switch (decision) {
    case Decision::EmptyPage: return "the status page is empty";
    case Decision::NoMarkers: return "the definition uses neither BeforeIP nor a state text";
    case Decision::OfflineAddressText: return "NotOnlineCheck (BeforeIP with 0.0.0.0) found";
    case Decision::PublicAddress: return "a public address after BeforeIP";
    case Decision::FirstAddress: return "an address at the first BeforeIP place, 0.0.0.0 at none";
    case Decision::IsError: return "IsError found";
    case Decision::IsDialing: return "IsDialing found";
    case Decision::IsDynamicReconf: return "IsDynamicReconf found";
    case Decision::IsUnreachCheck: return "IsUnreachCheck found";
    case Decision::NotOnlineCheck: return "NotOnlineCheck found";
    case Decision::ZeroAddress: return "0.0.0.0 at the first address place";
    case Decision::IsDynamicOffline: return "IsDynamicOffline found";
    case Decision::IsOnlineCheck: return "IsOnlineCheck found";
    case Decision::OnlineMarkerNoAddress:
        return "IsOnlineCheck found, but no address after BeforeIP that counts";
    // Leaves the switch for the last return, which also serves a value outside the enumeration.
    case Decision::NoMarker: break;
    }
    return "none of the definition's markers found";
}

} // namespace korvelin::monitor
