/*
 * Splits an address into its parts, works out where a redirect leads and writes the GET request.
 * An Address from parseAddress goes into getRequest, or into resolveLocation together with a
 * Location value; the absolute address that comes back can be parsed in turn. Everything works on
 * bytes, without state or network access. Escaping for the request line waits until the request is
 * written, so an Address holds its target unescaped.
 */
#include "platform/http_address.h"

#include <QList>

namespace korvelin::http {

namespace {

constexpr QByteArrayView kAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr QByteArrayView kUserAgent = "Mozilla/3.0 (compatible)";

bool isSchemeChar(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The length of a leading "scheme:" without the colon, 0 when there is none.
qsizetype schemeLength(QByteArrayView text)
{
    // The first byte that cannot belong to a scheme ends the search, so the colon in "a/b:c" does
    // not count: the "/" gives 0. A colon at the very start gives 0 too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == ':')
            return i;
        if (!isSchemeChar(text[i], i == 0))
            return 0;
    }
    return 0;
}

// Cuts off the port: "router:8080" gives "router" and "[::1]:8080" gives "[::1]". Brackets are
// tested first because the last colon of a bare "[::1]" lies inside the literal. Without a closing
// bracket the whole authority is kept.
QByteArray hostOf(QByteArrayView authority)
{
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        return (close < 0 ? authority : authority.first(close + 1)).toByteArray();
    }
    const qsizetype colon = authority.lastIndexOf(':');
    return (colon < 0 ? authority : authority.first(colon)).toByteArray();
}

// Removes "." and ".." segments from a path, as a browser does before it
// sends a relative address.
QByteArray removeDotSegments(QByteArrayView path)
{
    // The leading "/" yields an empty first segment, which the join turns back into the slash:
    // "/a/b/../c" becomes "", "a", "b", "..", "c", and the kept "", "a", "c" give "/a/c".
    const QList<QByteArray> segments = path.toByteArray().split('/');
    QList<QByteArray> kept;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QByteArray &segment = segments[i];
        const bool last = i == segments.size() - 1;
        if (segment == "." || segment == "..") {
            // The size test protects that empty first segment, so ".." cannot climb above the
            // root: "/../x" gives "/x".
            if (segment == ".." && kept.size() > 1)
                kept.removeLast();
            // A trailing dot segment still names a directory.
            if (last)
                kept.append(QByteArray());
            continue;
        }
        kept.append(segment);
    }
    QByteArray result = kept.join('/');
    if (!result.startsWith('/'))
        result.prepend('/');
    return result;
}

} // namespace

Address parseAddress(QByteArrayView url)
{
    Address address;
    QByteArrayView rest = url;
    const qsizetype separator = url.indexOf("://");
    if (separator >= 0) {
        address.scheme = url.first(separator).toByteArray().toLower();
        rest = url.sliced(separator + 3);
    } else {
        address.scheme = "http";
    }

    qsizetype authorityEnd = rest.size();
    // The earliest of the three ends the authority, so "host?x=1" gives the host "host" and the
    // target "/?x=1".
    for (const char stop : {'/', '?', '#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    QByteArrayView authority = rest.first(authorityEnd);
    // The last "@" counts, so one inside a password goes away with the rest: "a:p@q@host" leaves
    // "host".
    const qsizetype userEnd = authority.lastIndexOf('@');
    if (userEnd >= 0)
        authority = authority.sliced(userEnd + 1);
    address.authority = authority.toByteArray();
    address.host = hostOf(authority);

    const QByteArrayView target = rest.sliced(authorityEnd);
    if (target.isEmpty() || target.startsWith('#'))
        address.target = "/";
    else if (target.startsWith('?'))
        address.target = '/' + target.toByteArray();
    else
        address.target = target.toByteArray();
    return address;
}

QByteArray resolveLocation(const Address &current, QByteArrayView location)
{
    // Done first, so that a bare "#top" becomes empty and leads back to the current target.
    const qsizetype hash = location.indexOf('#');
    if (hash >= 0)
        location = location.first(hash);

    if (schemeLength(location) > 0)
        return location.toByteArray();
    const QByteArray origin = current.scheme + "://" + current.authority;
    // Has to come before the test for a single "/", or "//host/x" would be taken for a path on the
    // current host.
    if (location.startsWith("//"))
        return current.scheme + ':' + location.toByteArray();
    if (location.isEmpty())
        return origin + current.target;

    // A slash inside the query must not pass for the end of the directory: for "/a/b?u=/c" the
    // directory is "/a/".
    const qsizetype queryAt = current.target.indexOf('?');
    const QByteArray currentPath = queryAt < 0 ? current.target : current.target.first(queryAt);
    if (location.startsWith('?'))
        return origin + currentPath + location.toByteArray();

    // The new query is set aside so that dots and slashes in it, as in "x?p=../y", are left alone.
    const qsizetype locationQueryAt = location.indexOf('?');
    const QByteArrayView locationPath = locationQueryAt < 0 ? location : location.first(locationQueryAt);
    const QByteArrayView locationQuery =
        locationQueryAt < 0 ? QByteArrayView() : location.sliced(locationQueryAt);
    QByteArray path;
    if (locationPath.startsWith('/'))
        path = locationPath.toByteArray();
    else
        path = currentPath.first(currentPath.lastIndexOf('/') + 1) + locationPath.toByteArray();
    // From "/a/b/c", the location "../x" is joined to "/a/b/../x" and sent back as "/a/x".
    return origin + removeDotSegments(path) + locationQuery.toByteArray();
}

namespace {

// Each byte for which `escape` holds becomes "%XX" (upper case).
template <typename Escape> QByteArray percentEscaped(QByteArrayView bytes, Escape escape)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray escaped;
    escaped.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE4 is negative and would index before the table;
        // as unsigned it gives "%E4".
        const auto byte = static_cast<unsigned char>(c);
        if (escape(byte)) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

QByteArray escapeForRequestLine(QByteArrayView bytes)
{
    // "%" is not in the set, so a "%20" already there is not escaped a second time.
    return percentEscaped(bytes, [](unsigned char byte) { return byte <= 0x20 || byte >= 0x7F; });
}

QByteArray getRequest(const Address &address)
{
    QByteArray request;
    // A server must not answer an HTTP/1.0 request with a chunked body, which parseAnswer would
    // not decode.
    request += "GET " + escapeForRequestLine(address.target) + " HTTP/1.0\r\n";
    request += "Accept: " + kAccept.toByteArray() + "\r\n";
    request += "User-Agent: " + kUserAgent.toByteArray() + "\r\n";
    // The host is the caller's setting or a server's Location: keep a line
    // break in it from adding a header line of its own.
    request += "Host: " + escapeForRequestLine(address.host) + "\r\n";
    request += "\r\n";
    return request;
}

QByteArray percentEncodedPath(QByteArrayView statusPage)
{
    // This covers every byte that escapeForRequestLine escapes, so the result passes through that
    // function unchanged later. "a b<" becomes "a%20b%3C".
    return percentEscaped(statusPage, [](unsigned char byte) {
        return byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '<' || byte == '>' || byte == '\\'
            || byte == '^' || byte == '`' || byte == '{' || byte == '|' || byte == '}';
    });
}

} // namespace korvelin::http
