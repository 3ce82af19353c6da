// The dotted-address scanner against the slow model of its rules that the
// unit tests use, on any bytes; and the integer test against a model of its
// own on pieces of any length (the scanner only ever tests up to three
// characters, where the model's pattern alone decides).

#include "fuzz_support.h"

#include "support/ip_scanner_model.h"
#include "wizard/ip_scanner.h"

#include <QRegularExpression>

#include <cstdint>

using korvelin::fuzz::printable;
namespace model = korvelin::testing::scanner_model;

namespace {

QByteArray shown(const QList<QByteArray> &entries)
{
    QByteArray text;
    for (const QByteArray &entry : entries)
        text += "  \"" + printable(entry) + "\"\n";
    return text;
}

// Digits without leading zeros, compared as numbers with the limit.
bool fitsLimit(QByteArray digits, const QByteArray &limit)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove(0, 1);
    if (digits.size() != limit.size())
        return digits.size() < limit.size();
    return digits.toUpper() <= limit;
}

// The integer test from its rules: the shape by a pattern, the range by
// comparing digit strings (a hex value must fit as a positive number).
bool modelPassesIntegerTest(const QByteArray &piece)
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\A *(?:([+-])([0-9]+)|(?:\\$|x|X|0x|0X)([0-9a-fA-F]+)|([0-9]+))\\z"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(piece));
    if (!match.hasMatch())
        return false;
    if (match.hasCaptured(2))
        return fitsLimit(match.captured(2).toLatin1(), match.captured(1) == QLatin1String("-")
                                                           ? QByteArray("2147483648")
                                                           : QByteArray("2147483647"));
    if (match.hasCaptured(3))
        return fitsLimit(match.captured(3).toLatin1(), "7FFFFFFF");
    return fitsLimit(match.captured(4).toLatin1(), "2147483647");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));

    const QList<QByteArray> actual = korvelin::scanDottedAddresses(text);
    const QList<QByteArray> expected = model::modelScan(text);
    FUZZ_CHECK(actual == expected, "text: \"" + printable(text) + "\"\nscanner:\n" + shown(actual)
                                       + "model:\n" + shown(expected));

    // One scanner for every input, as a caller that scans again keeps it:
    // what an earlier scan left in its buffers must not show.
    static korvelin::DottedAddressScanner reused;
    QList<QByteArray> again;
    for (const korvelin::DottedAddress &entry : reused.scan(text))
        again.append(entry.in(text).toByteArray());
    if (again.isEmpty())
        again.append("Error");
    FUZZ_CHECK(again == expected, "text: \"" + printable(text) + "\"\nreused scanner:\n"
                                      + shown(again) + "model:\n" + shown(expected));

    // Pieces of the text that begin at each of its first bytes, of every
    // length up to 14 (the limit has 10 digits, a hex mark 2 characters).
    for (qsizetype from = 0; from < qMin<qsizetype>(text.size(), 4); ++from) {
        for (qsizetype length = 0; length <= 14 && from + length <= text.size(); ++length) {
            const QByteArray piece = text.sliced(from, length);
            FUZZ_CHECK(korvelin::passesIntegerTest(piece) == modelPassesIntegerTest(piece),
                       "piece: \"" + printable(piece) + "\" passes: "
                           + QByteArray(korvelin::passesIntegerTest(piece) ? "yes" : "no"));
        }
    }
    return 0;
}
