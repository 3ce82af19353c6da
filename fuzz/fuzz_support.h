#pragma once

// What the fuzz targets share: splitting one input into two parts, and a
// check that ends the run with a readable account of what went wrong, so
// that libFuzzer keeps the input as a crash.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace korvelin::fuzz {

// Between the two parts of an input (file and operations, or two captures).
// Readable in a corpus file, and unlikely in a real catalogue or capture.
inline constexpr QByteArrayView kSeparator("\n--8<--\n");

struct Parts {
    QByteArray first;
    QByteArray second;
    bool separated = false;
};

// The input up to the first separator, and what follows it; without a
// separator everything is the first part.
inline Parts splitInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype at = input.indexOf(kSeparator);
    if (at < 0)
        return {input.toByteArray(), QByteArray(), false};
    return {input.first(at).toByteArray(), input.sliced(at + kSeparator.size()).toByteArray(), true};
}

// Bytes as C escapes, for messages.
inline QByteArray printable(QByteArrayView bytes, qsizetype limit = 600)
{
    QByteArray shown;
    for (qsizetype i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\')
            shown += "\\\\";
        else if (c == '"')
            shown += "\\\"";
        else if (c >= 32 && c < 127)
            shown += char(c);
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else
            shown += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
    }
    if (bytes.size() > limit)
        shown += "...(" + QByteArray::number(bytes.size()) + " bytes)";
    return shown;
}

[[noreturn]] inline void fail(const char *file, int line, const char *condition, const QByteArray &details)
{
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n%s\n", file, line, condition, details.constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace korvelin::fuzz

// Unlike Q_ASSERT, also active in an optimised build. details is evaluated
// only on failure.
#define FUZZ_CHECK(condition, details)                                                                       \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::korvelin::fuzz::fail(__FILE__, __LINE__, #condition, QByteArray(details));                     \
    } while (false)
