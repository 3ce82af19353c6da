// The HTTP answer reader on any bytes, as a server might send them: the
// split into status, reason, header lines and body against a plain model of
// the wire form, and answerSize() as the receive loop uses it (it asks on
// every piece that arrives, so once it knows the size, more bytes must not
// change it, and the answer cut there must read like the whole one).

#include "fuzz_support.h"

#include "platform/http_answer.h"

#include <QRegularExpression>

#include <cstdint>
#include <limits>
#include <optional>

using korvelin::fuzz::printable;
namespace http = korvelin::http;

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

QByteArray trimmed(QByteArray text)
{
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    while (!text.isEmpty() && isSpace(text.front()))
        text.remove(0, 1);
    return text;
}

struct ModelAnswer {
    bool statusLine = false;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool complete = false;    // the empty line after the header lines came
    qsizetype headerSize = 0; // bytes up to and including that empty line
    std::optional<qsizetype> contentLength;
    QByteArray body;
};

ModelAnswer modelAnswer(const QByteArray &bytes)
{
    // Lines end at LF; a CR before it belongs to the line end.
    QList<QByteArray> lines;
    QList<bool> ended;
    QList<qsizetype> next; // where the following line begins
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype feed = bytes.indexOf('\n', start);
        QByteArray line = bytes.mid(start, feed < 0 ? -1 : feed - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        ended.append(feed >= 0);
        start = feed < 0 ? bytes.size() : feed + 1;
        next.append(start);
    }

    ModelAnswer answer;
    static const QRegularExpression statusPattern(QStringLiteral("\\AHTTP/[^ ]* +([0-9]{3})(?: (.*))?\\z"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = statusPattern.match(QString::fromLatin1(lines.value(0)));
    if (!match.hasMatch()) {
        answer.body = bytes;
        return answer;
    }
    answer.statusLine = true;
    answer.status = match.captured(1).toInt();
    answer.reason = trimmed(match.captured(2).toLatin1());

    qsizetype at = next.at(0);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        at = next.at(i);
        if (lines.at(i).isEmpty() && ended.at(i)) {
            answer.complete = true;
            break;
        }
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            answer.headers.append({trimmed(lines.at(i).left(colon)), trimmed(lines.at(i).mid(colon + 1))});
    }
    answer.headerSize = at;

    for (const auto &[name, value] : answer.headers) {
        if (name.toLower() != "content-length")
            continue;
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
        bool fits = false;
        const qlonglong length = value.toLongLong(&fits);
        if (digits.match(QString::fromLatin1(value)).hasMatch() && fits)
            answer.contentLength = length;
        break;
    }
    answer.body = bytes.mid(answer.headerSize);
    if (answer.contentLength && *answer.contentLength < answer.body.size())
        answer.body.truncate(*answer.contentLength);
    return answer;
}

std::optional<qsizetype> modelAnswerSize(const ModelAnswer &answer)
{
    if (!answer.statusLine || !answer.complete || !answer.contentLength
        || *answer.contentLength > std::numeric_limits<qsizetype>::max() - answer.headerSize)
        return std::nullopt;
    return answer.headerSize + *answer.contentLength;
}

QByteArray shown(const http::Answer &answer)
{
    QByteArray text =
        "  status " + QByteArray::number(answer.status) + " reason \"" + printable(answer.reason) + "\"\n";
    for (const auto &[name, value] : answer.headers)
        text += "  header \"" + printable(name) + "\": \"" + printable(value) + "\"\n";
    return text + "  body \"" + printable(answer.body) + "\"\n";
}

QByteArray shown(std::optional<qsizetype> size)
{
    return size ? QByteArray::number(*size) : QByteArray("until closed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const http::Answer answer = http::parseAnswer(bytes);
    const ModelAnswer expected = modelAnswer(bytes);
    // Built only when a check fails.
    const auto context = [&]() -> QByteArray {
        return "bytes: \"" + printable(bytes) + "\"\nanswer:\n" + shown(answer);
    };

    // The body is what follows the header: all of it, or as much as
    // Content-Length says.
    FUZZ_CHECK(answer.status >= 0 && answer.status <= 999, context());
    FUZZ_CHECK(bytes.sliced(expected.headerSize).startsWith(answer.body), context());
    FUZZ_CHECK(expected.contentLength || bytes.endsWith(answer.body), context());
    FUZZ_CHECK(answer.status == expected.status, context());
    FUZZ_CHECK(answer.reason == expected.reason, context());
    FUZZ_CHECK(answer.headers == expected.headers, context());
    FUZZ_CHECK(answer.body == expected.body, context() + "expected body \"" + printable(expected.body) + '"');
    if (!expected.statusLine)
        FUZZ_CHECK(answer.status == 0 && answer.body == bytes && answer.headers.isEmpty()
                       && answer.reason.isEmpty(),
                   context());

    const std::optional<qsizetype> total = http::answerSize(bytes);
    FUZZ_CHECK(total == modelAnswerSize(expected),
               context() + "size " + shown(total) + ", expected " + shown(modelAnswerSize(expected)));

    // The receive loop asks after every piece. Once a prefix tells the size,
    // every longer prefix tells the same; the answer cut at that size reads
    // like the whole answer.
    std::optional<qsizetype> known;
    for (qsizetype cut : {qsizetype(0), qsizetype(1), bytes.size() / 4, bytes.size() / 2, bytes.size() - 2,
                          bytes.size() - 1, bytes.size()}) {
        if (cut < 0 || cut > bytes.size())
            continue;
        const std::optional<qsizetype> atCut = http::answerSize(bytes.first(cut));
        FUZZ_CHECK(!known || atCut == known,
                   context() + "at " + QByteArray::number(cut) + ": " + shown(atCut)
                       + ", before: " + shown(known));
        if (atCut)
            known = atCut;
    }
    if (total && *total <= bytes.size()) {
        const http::Answer cut = http::parseAnswer(bytes.first(*total));
        FUZZ_CHECK(cut.status == answer.status && cut.reason == answer.reason && cut.headers == answer.headers
                       && cut.body == answer.body,
                   context() + "cut at " + QByteArray::number(*total) + ":\n" + shown(cut));
    }
    return 0;
}
