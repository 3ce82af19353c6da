#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace korvelin {

// Whether a piece of text reads, as a whole, as a signed 32-bit integer:
// leading blanks (character 32 only), then a sign and decimal digits, or a
// hex mark ("$", "x", "X", "0x", "0X") and hex digits, or decimal digits,
// and nothing after them. A sign in front of a hex mark fails, and so does an
// empty or blanks-only piece. A hex value must fit as a positive number
// (at most 7FFFFFFF).
bool passesIntegerTest(QByteArrayView piece);

// Every dotted four-part number that can be cut out around the dots of a
// status-page capture (8-bit text, any byte value), in the order of the dots.
// Not a parser: each dot yields at most one entry, built from a 15-character
// window around it, and kept only if it occurs verbatim in the text. The
// Detect step pairs the results of two captures by index, so the repeats and
// the odd pieces this yields are part of the contract. Never empty: a text
// without any entry gives the single entry "Error".
QList<QByteArray> scanDottedAddresses(QByteArrayView text);

} // namespace korvelin
