#pragma once

// A slow model of the dotted-address scan, written step by step from the
// rules with 1-based positions and plain searches, to compare the real
// scanner against (tests/tst_ip_scanner.cpp and fuzz/fuzz_scanner.cpp). It
// shares no code with the scanner, not even the integer test.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace korvelin::testing::scanner_model {

inline bool modelIntegerTest(const QByteArray &piece)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A *([+-][0-9]+|(\\$|x|X|0x|0X)[0-9a-fA-F]+|[0-9]+)\\z"));
    // The model only ever sees pieces of up to three characters, which always
    // fit 32 bits, so the pattern alone decides.
    Q_ASSERT(piece.size() <= 3);
    return pattern.match(QString::fromLatin1(piece)).hasMatch();
}

// The first part: drop the first character after each failed test.
inline QByteArray modelShortenFromFront(QByteArray piece)
{
    while (!piece.isEmpty() && !modelIntegerTest(piece))
        piece.remove(0, 1);
    return piece;
}

// The other parts: drop the last character after each failed test.
inline QByteArray modelShortenFromEnd(QByteArray piece)
{
    while (!piece.isEmpty() && !modelIntegerTest(piece))
        piece.chop(1);
    return piece;
}

// "Take n characters starting at position s" with 1-based s.
inline QByteArray take(const QByteArray &text, qsizetype s, qsizetype n)
{
    return text.mid(s - 1, n);
}

inline QByteArray cutAfterFirstDot(const QByteArray &w)
{
    return w.mid(w.indexOf('.') + 1);
}

// What the dot looked at for counter value p cuts out: the joined string, or
// an empty one when a part ends up empty. Whether the string occurs in the
// text is not tested here.
inline QByteArray modelCutAt(const QByteArray &t, qsizetype p)
{
    const qsizetype s = p >= 4 ? p - 3 : 1;
    QByteArray w = take(t, s, 15);

    QByteArray part1, part2, part3, part4;
    part1 = modelShortenFromFront(w.left(3));
    w = cutAfterFirstDot(w);
    if (!part1.isEmpty() && w.contains('.')) {
        part2 = modelShortenFromEnd(w.left(3));
        w = cutAfterFirstDot(w);
    }
    if (!part1.isEmpty() && !part2.isEmpty() && w.contains('.')) {
        part3 = modelShortenFromEnd(w.left(3));
        w = cutAfterFirstDot(w);
    }
    if (!part1.isEmpty() && !part2.isEmpty() && !part3.isEmpty() && !w.isEmpty())
        part4 = modelShortenFromEnd(w.left(3));
    if (part1.isEmpty() || part2.isEmpty() || part3.isEmpty() || part4.isEmpty())
        return {};
    return part1 + '.' + part2 + '.' + part3 + '.' + part4;
}

// Every joined string the scan cuts, in order, before the occurrence test.
inline QList<QByteArray> modelCandidates(const QByteArray &t)
{
    QList<QByteArray> candidates;
    const qsizetype L = t.size();
    for (qsizetype p = 0; p <= L - 1; ++p) {
        const qsizetype position = p == 0 ? 1 : p;
        if (take(t, position, 1) != ".")
            continue;
        const QByteArray joined = modelCutAt(t, p);
        if (!joined.isEmpty())
            candidates.append(joined);
    }
    return candidates;
}

inline QList<QByteArray> modelScan(const QByteArray &t)
{
    QHash<QByteArray, bool> occursInText; // only saves repeated searches
    QList<QByteArray> result;
    for (const QByteArray &joined : modelCandidates(t)) {
        auto known = occursInText.find(joined);
        if (known == occursInText.end())
            known = occursInText.insert(joined, t.indexOf(joined) >= 0);
        if (known.value())
            result.append(joined);
    }
    if (result.isEmpty())
        result.append("Error");
    return result;
}

} // namespace korvelin::testing::scanner_model
