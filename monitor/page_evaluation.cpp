#include "monitor/page_evaluation.h"

#include <algorithm>

namespace korvelin::monitor {

namespace {

// A dotted address has at most 15 characters; the text up to "AfterIP" is
// looked for within this many bytes, so a page without it is not searched
// to its end at every occurrence of "BeforeIP".
constexpr qsizetype kAddressReach = 64;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool contains(QByteArrayView page, QByteArrayView marker)
{
    return isUsed(marker) && page.contains(marker);
}

// The run of digits and dots at the start, without trailing dots.
qsizetype digitRun(QByteArrayView text)
{
    qsizetype end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    while (end > 0 && text[end - 1] == '.')
        --end;
    return end;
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

AddressPlace placeAt(QByteArrayView page, qsizetype start, QByteArrayView afterIp)
{
    while (start < page.size() && isBlank(page[start]))
        ++start;
    const QByteArrayView rest = page.sliced(start);
    const qsizetype run = digitRun(rest);
    qsizetype end = run;
    if (isUsed(afterIp)) {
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
    if (place.zero)
        place.text = rest.first(run).toByteArray();
    return place;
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

std::optional<AddressPlace> findAddressPlace(QByteArrayView page, QByteArrayView beforeIp,
                                             QByteArrayView afterIp)
{
    if (!isUsed(beforeIp))
        return std::nullopt;
    std::optional<AddressPlace> first;
    for (qsizetype at = page.indexOf(beforeIp); at >= 0; at = page.indexOf(beforeIp, at + 1)) {
        AddressPlace place = placeAt(page, at + beforeIp.size(), afterIp);
        if (place.valid || place.zero)
            return place;
        if (!first)
            first = std::move(place);
    }
    return first;
}

ConnectionType connectionType(QByteArrayView page, const RouterDefinition &definition)
{
    if (contains(page, definition.isDslCheck))
        return ConnectionType::Dsl;
    if (contains(page, definition.isStaticCheck))
        return ConnectionType::Static;
    if (contains(page, definition.isDynamicCheck))
        return ConnectionType::Dynamic;
    return ConnectionType::Unknown;
}

PageEvaluation evaluatePage(QByteArrayView page, const RouterDefinition &d)
{
    PageEvaluation result;
    const auto decide = [&result](LineState state, Decision decision) {
        result.state = state;
        result.decidedBy = decision;
        return result;
    };
    if (page.isEmpty())
        return decide(LineState::Unknown, Decision::EmptyPage);
    result.type = connectionType(page, d);

    if (contains(page, d.notOnlineCheck))
        return decide(LineState::Offline, Decision::NotOnlineCheck);
    const std::optional<AddressPlace> place = findAddressPlace(page, d.beforeIp, d.afterIp);
    if (place && place->zero)
        return decide(LineState::Offline, Decision::ZeroAddress);

    const bool address = place && place->valid;
    if (contains(page, d.isOnlineCheck)) {
        if (address || !isUsed(d.beforeIp)) {
            if (address)
                result.address = place->text;
            return decide(LineState::Online, Decision::IsOnlineCheck);
        }
    } else if (!isUsed(d.isOnlineCheck) && address) {
        result.address = place->text;
        return decide(LineState::Online, Decision::AddressOnly);
    }

    if (contains(page, d.isError))
        return decide(LineState::Error, Decision::IsError);
    if (contains(page, d.isDialing))
        return decide(LineState::Dialing, Decision::IsDialing);
    if (contains(page, d.isDynamicReconf))
        return decide(LineState::Reconfiguring, Decision::IsDynamicReconf);
    if (contains(page, d.isUnreachCheck))
        return decide(LineState::UnreachableByPage, Decision::IsUnreachCheck);
    if (result.type == ConnectionType::Dynamic && contains(page, d.isDynamicOffline))
        return decide(LineState::Offline, Decision::IsDynamicOffline);
    if (contains(page, d.isOnlineCheck))
        return decide(LineState::Unknown, Decision::OnlineMarkerNoAddress);
    return decide(LineState::Unknown, Decision::NoMarker);
}

QByteArray decisionText(Decision decision)
{
    switch (decision) {
    case Decision::EmptyPage: return "the status page is empty";
    case Decision::NotOnlineCheck: return "NotOnlineCheck found";
    case Decision::ZeroAddress: return "0.0.0.0 at the address";
    case Decision::IsOnlineCheck: return "IsOnlineCheck found";
    case Decision::AddressOnly: return "address found";
    case Decision::OnlineMarkerNoAddress: return "IsOnlineCheck found, but no address after BeforeIP";
    case Decision::IsError: return "IsError found";
    case Decision::IsDialing: return "IsDialing found";
    case Decision::IsDynamicReconf: return "IsDynamicReconf found";
    case Decision::IsUnreachCheck: return "IsUnreachCheck found";
    case Decision::IsDynamicOffline: return "IsDynamicOffline found";
    case Decision::NoMarker: break;
    }
    return "none of the definition's markers found";
}

} // namespace korvelin::monitor
