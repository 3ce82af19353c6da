#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace korvelin::http {

// An address the client sends a request to, split the way the request needs
// it: "http://" authority target. Bytes, not text: a target may hold
// Windows-1252 bytes, and is sent as it is written apart from the bytes that
// would break the request line (see escapeForRequestLine).
struct Address {
    QByteArray scheme;    // lower case
    QByteArray authority; // host[:port], without user information
    QByteArray host;      // without port; an IPv6 literal keeps its brackets
    QByteArray target;    // path and query, beginning with "/"
};

// Splits "scheme://[user@]host[:port][/target]". An address without "://"
// is taken as "http://" + address. The target defaults to "/". Nothing is
// checked beyond the split: the connection refuses a bad host or port.
Address parseAddress(QByteArrayView url);

// The absolute address that a "Location" value names, seen from the address
// that answered with it: absolute, scheme-relative ("//host/x"),
// path-absolute ("/x"), query-only ("?x") or relative to the current
// directory ("x", "../x"). The fragment is dropped: it is never sent.
QByteArray resolveLocation(const Address &current, QByteArrayView location);

// The bytes with every blank, control character (0x00-0x1F, 0x7F) and byte of
// 128 and above written as "%XX" (upper case), everything else unchanged, so
// that they can stand in a request line without splitting or ending it.
QByteArray escapeForRequestLine(QByteArrayView bytes);

// A status page path as the user typed it (Windows-1252 bytes, relative to
// the router), made fit for a URL as a browser of the Windows-1252 world
// sends a typed address: every blank, control character, byte of 128 and
// above and '"', '<', '>', '\\', '^', '`', '{', '|', '}' becomes "%XX"
// (upper case); a "%" already there, "/", "?", "&", "=" and the rest stay (a
// "#" and what follows is never sent). The stand-in capture and the
// monitor's fetch both ask the router for the page this way, so the page the
// wizard derived its markers from is the page the monitor reads.
QByteArray percentEncodedPath(QByteArrayView statusPage);

// The whole GET request for the address: request line with HTTP/1.0, then
// Accept, User-Agent and Host (without port) in this order, then the blank
// line. No other header line, no body.
QByteArray getRequest(const Address &address);

} // namespace korvelin::http
