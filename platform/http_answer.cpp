/*
 * Takes the raw bytes of an HTTP answer apart into status, reason, header lines and body.
 * parseHeader walks the lines, and both answerSize and parseAnswer build on it: the first tells
 * from the bytes so far where the answer will end, the second splits them up. No state is kept, so
 * each call starts again at the first byte. Parsing uses views into the caller's bytes, while the
 * Answer holds copies.
 */
#include "platform/http_answer.h"

#include <limits>

namespace korvelin::http {

namespace {

struct Line {
    QByteArrayView text; // without its line end
    qsizetype next;      // where the following line begins
    bool ended;          // false for a last line without line end
};

// For "A\r\nB", start 0 gives "A" with next 3, and start 3 gives "B" with next 4 and ended false.
Line lineAt(QByteArrayView bytes, qsizetype start)
{
    const qsizetype feed = bytes.indexOf('\n', start);
    const bool ended = feed >= 0;
    const qsizetype end = ended ? feed : bytes.size();
    QByteArrayView text = bytes.sliced(start, end - start);
    if (text.endsWith('\r'))
        text.chop(1);
    return {text, ended ? feed + 1 : bytes.size(), ended};
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/<version> <three digits>[ <reason>]"; nullopt for anything else.
std::optional<int> statusOf(QByteArrayView line, QByteArrayView *reason)
{
    if (!line.startsWith("HTTP/"))
        return std::nullopt;
    qsizetype at = line.indexOf(' ');
    if (at < 0)
        return std::nullopt;
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (line.size() - at < 3 || !isDigit(line[at]) || !isDigit(line[at + 1]) || !isDigit(line[at + 2]))
        return std::nullopt;
    const int status = (line[at] - '0') * 100 + (line[at + 1] - '0') * 10 + (line[at + 2] - '0');
    at += 3;
    // A fourth digit is refused here: "HTTP/1.0 2000" has no status, while "HTTP/1.0 404 Not
    // Found" gives 404 and "Not Found".
    if (at < line.size() && line[at] != ' ')
        return std::nullopt;
    *reason = at < line.size() ? line.sliced(at + 1).trimmed() : QByteArrayView();
    return status;
}

std::optional<qsizetype> contentLengthOf(QByteArrayView value)
{
    if (value.isEmpty())
        return std::nullopt;
    qsizetype length = 0;
    for (const char c : value) {
        // The bound is tested before multiplying, so length * 10 + 9 still fits. A sign, blank or
        // comma makes the value count as no length at all.
        if (!isDigit(c) || length > (std::numeric_limits<qsizetype>::max() - 9) / 10)
            return std::nullopt;
        length = length * 10 + (c - '0');
    }
    return length;
}

struct Header {
    Answer answer;
    bool statusLine = false; // apart from the status: "000" is a status line too
    bool complete = false;   // the blank line was seen
    qsizetype size = 0;      // bytes up to and including the blank line
};

Header parseHeader(QByteArrayView bytes)
{
    Header header;
    const Line statusLine = lineAt(bytes, 0);
    QByteArrayView reason;
    const std::optional<int> status = statusOf(statusLine.text, &reason);
    if (!status)
        return header;
    header.statusLine = true;
    header.answer.status = *status;
    header.answer.reason = reason.toByteArray();

    qsizetype at = statusLine.next;
    while (at < bytes.size()) {
        const Line line = lineAt(bytes, at);
        at = line.next;
        // An empty text without a line end is a lone CR at the end of the bytes: its LF may still
        // be on the way, so the header is not complete yet.
        if (line.text.isEmpty() && line.ended) {
            header.complete = true;
            break;
        }
        const qsizetype colon = line.text.indexOf(':');
        // A line without a colon, or with nothing before it, is skipped and does not spoil the
        // rest.
        if (colon <= 0)
            continue;
        header.answer.headers.append({line.text.first(colon).trimmed().toByteArray(),
                                      line.text.sliced(colon + 1).trimmed().toByteArray()});
    }
    // Without a blank line this is the size of all the bytes, which leaves parseAnswer an empty
    // body.
    header.size = at;
    return header;
}

} // namespace

QByteArray Answer::header(QByteArrayView name) const
{
    for (const auto &[headerName, value] : headers) {
        if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Answer parseAnswer(QByteArrayView bytes)
{
    Header header = parseHeader(bytes);
    if (!header.statusLine) {
        header.answer.body = bytes.toByteArray();
        return header.answer;
    }
    QByteArrayView body = bytes.sliced(header.size);
    const std::optional<qsizetype> length = contentLengthOf(header.answer.header("Content-Length"));
    // A body shorter than announced is kept as it is, so a cut-off answer still gives what
    // arrived.
    if (length && *length < body.size())
        body = body.first(*length);
    header.answer.body = body.toByteArray();
    return header.answer;
}

std::optional<qsizetype> answerSize(QByteArrayView receivedSoFar)
{
    const Header header = parseHeader(receivedSoFar);
    if (!header.complete)
        return std::nullopt;
    const std::optional<qsizetype> length = contentLengthOf(header.answer.header("Content-Length"));
    // Keeps the sum below from overflowing. A header of 60 bytes with a Content-Length of 100
    // gives 160.
    if (!length || *length > std::numeric_limits<qsizetype>::max() - header.size)
        return std::nullopt;
    return header.size + *length;
}

} // namespace korvelin::http
