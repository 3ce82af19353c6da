#pragma once

// Synthetic router status pages for the scanner benchmark: HTML table rows
// full of dotted numbers (addresses, masks, "0.0.0.0", version strings, rates,
// long digit runs), about one dot in ten bytes, like a busy status page
// captured many times over. Deterministic for a given seed.

#include <QByteArray>
#include <QRandomGenerator>

namespace korvelin::bench {

inline QByteArray randomAddress(QRandomGenerator &random)
{
    return QByteArray::number(random.bounded(256)) + '.' + QByteArray::number(random.bounded(256)) + '.'
        + QByteArray::number(random.bounded(256)) + '.' + QByteArray::number(random.bounded(256));
}

inline QByteArray statusPageRow(QRandomGenerator &random)
{
    switch (random.bounded(8)) {
    case 0: return "<tr><td>WAN IP</td><td>" + randomAddress(random) + "</td></tr>\r\n";
    case 1:
        return "<tr><td>" + randomAddress(random) + "</td><td>255.255.255.0</td><td>" + randomAddress(random)
            + "</td></tr>\r\n";
    case 2: return "<td>0.0.0.0</td><td>0.0.0.0</td>\r\n";
    case 3:
        return "<tr><td>Firmware</td><td>" + QByteArray::number(random.bounded(10)) + '.'
            + QByteArray::number(random.bounded(100)) + '.' + QByteArray::number(random.bounded(1000))
            + "</td></tr>\r\n";
    case 4:
        return "<tr><td>Bytes</td><td>" + QByteArray::number(random.generate64() >> 8) + '.'
            + QByteArray::number(random.generate64() >> 8) + "</td></tr>\r\n";
    case 5:
        return "<td>" + QByteArray::number(random.bounded(100)) + '.' + QByteArray::number(random.bounded(10))
            + " Mbit/s</td><td>" + QByteArray::number(random.bounded(100)) + '.'
            + QByteArray::number(random.bounded(10)) + " dB</td>\r\n";
    case 6:
        return "<td>" + QByteArray::number(random.bounded(10)) + '.' + QByteArray::number(random.bounded(10))
            + '.' + QByteArray::number(random.bounded(10)) + '.' + QByteArray::number(random.bounded(10))
            + '.' + QByteArray::number(random.bounded(10)) + '.' + QByteArray::number(random.bounded(10))
            + "</td>\r\n";
    default:
        return "<tr><td>DNS</td><td>" + randomAddress(random) + "</td><td>" + randomAddress(random)
            + "</td></tr>\r\n";
    }
}

inline QByteArray makeStatusPageCapture(qsizetype bytes, quint32 seed = 1)
{
    QRandomGenerator random(seed);
    QByteArray page;
    page.reserve(bytes + 128);
    page += "<html><head><title>Status</title></head><body><table>\r\n";
    while (page.size() < bytes)
        page += statusPageRow(random);
    page.truncate(bytes);
    return page;
}

// The worst case for the "does it occur anywhere" test: every dot yields a
// string that is not where it was cut from ("1.23x.4.5" gives "1.23.4.5"), and
// most occur nowhere, so each would cost a search of the whole text.
inline QByteArray makeScatteredCapture(qsizetype bytes, quint32 seed = 2)
{
    QRandomGenerator random(seed);
    QByteArray page;
    page.reserve(bytes + 64);
    while (page.size() < bytes) {
        page += "<td>" + QByteArray::number(random.bounded(1000)) + '.'
            + QByteArray::number(random.bounded(1000)) + "x." + QByteArray::number(random.bounded(1000)) + '.'
            + QByteArray::number(random.bounded(1000)) + "</td>";
    }
    page.truncate(bytes);
    return page;
}

} // namespace korvelin::bench
