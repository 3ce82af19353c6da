/*
 * Translates a status source into its fixed word, back from that word, and into text in the user's
 * language. statusSourceWord is the one table of words; the reverse lookup runs through it, so the
 * two directions cannot drift apart.
 */
#include "monitor/status_source.h"

#include "lang/lang.h"

namespace korvelin::monitor {

QByteArray statusSourceWord(StatusSource source)
{
    switch (source) {
    case StatusSource::Page: return "page";
    case StatusSource::UpnpIgd: return "upnp-igd";
    case StatusSource::NatPmp: return "nat-pmp";
    case StatusSource::Router: return "upnp";
    // With no default label, a compiler can warn when a new enumerator is not handled here.
    case StatusSource::None: break;
    }
    return "none";
}

std::optional<StatusSource> statusSourceFromWord(QByteArrayView word)
{
    // A new enumerator must be added to this list too, or its word is written but not read back.
    // The comparison is exact: "Page" matches nothing, while "none" gives StatusSource::None and
    // not an empty result.
    for (const StatusSource s : {StatusSource::None, StatusSource::Page, StatusSource::UpnpIgd,
                                 StatusSource::NatPmp, StatusSource::Router}) {
        if (word == statusSourceWord(s))
            return s;
    }
    return std::nullopt;
}

StatusSource sourceOf(RouterProtocol protocol)
{
    switch (protocol) {
    case RouterProtocol::UpnpIgd: return StatusSource::UpnpIgd;
    case RouterProtocol::NatPmp: return StatusSource::NatPmp;
    case RouterProtocol::None: break;
    }
    // No protocol becomes Router, not StatusSource::None: the router was asked, even though
    // neither protocol answered.
    return StatusSource::Router;
}

QString statusSourceText(StatusSource source)
{
    switch (source) {
    case StatusSource::Page:
        return LangText(QStringLiteral("the status page"), QStringLiteral("die Statusseite"));
    case StatusSource::UpnpIgd:
        return LangText(QStringLiteral("the router's own answer (UPnP-IGD)"),
                        QStringLiteral("die Antwort des Routers selbst (UPnP-IGD)"));
    case StatusSource::NatPmp:
        return LangText(QStringLiteral("the router's own answer (NAT-PMP)"),
                        QStringLiteral("die Antwort des Routers selbst (NAT-PMP)"));
    case StatusSource::Router:
        return LangText(QStringLiteral("the router's own answer"),
                        QStringLiteral("die Antwort des Routers selbst"));
    case StatusSource::None: break;
    }
    return LangText(QStringLiteral("no source"), QStringLiteral("keine Quelle"));
}

} // namespace korvelin::monitor
