#pragma once

#include "wizard/far_occurrences.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <span>
#include <vector>

namespace korvelin {

// Whether a piece of text reads, as a whole, as a signed 32-bit integer:
// leading blanks (character 32 only), then a sign and decimal digits, or a
// hex mark ("$", "x", "X", "0x", "0X") and hex digits, or decimal digits,
// and nothing after them. A sign in front of a hex mark fails, and so does an
// empty or blanks-only piece. A hex value must fit as a positive number
// (at most 7FFFFFFF).
bool passesIntegerTest(QByteArrayView piece);

// One entry of a scan, as the place where it occurs in the scanned text:
// every entry occurs there, so a position and a size say what it is without
// a copy.
class DottedAddress {
public:
    qsizetype position() const { return qsizetype(m_bits >> kSizeBits); }
    qsizetype size() const { return qsizetype(m_bits & kSizeMask); }
    QByteArrayView in(QByteArrayView text) const { return text.sliced(position(), size()); }

    bool operator==(const DottedAddress &) const = default;

private:
    friend class DottedAddressScanner;
    static constexpr int kSizeBits = 4; // an entry is at most 15 characters
    static constexpr std::uint64_t kSizeMask = (1u << kSizeBits) - 1;

    std::uint64_t m_bits = 0;
};

// Every dotted four-part number that can be cut out around the dots of a
// status-page capture (8-bit text, any byte value), in the order of the dots.
// Not a parser: each dot yields at most one entry, built from a 15-character
// window around it, and kept only if it occurs verbatim in the text. The
// Detect step pairs the results of two captures by index, so the repeats and
// the odd pieces this yields are part of the contract.
//
// Linear in the size of the text, and it allocates nothing per entry: the
// entries are places in the text, and the buffers are kept for the next scan.
class DottedAddressScanner {
public:
    // The entries of the text, possibly none. Valid until the next scan; each
    // entry's position refers to this text.
    std::span<const DottedAddress> scan(QByteArrayView text);
    // The entries of the last scan, handed over; the next scan starts
    // without kept buffers.
    std::vector<DottedAddress> takeEntries() { return std::move(m_entries); }

private:
    void settleFarEntries(QByteArrayView text, std::size_t unsettledCount);

    // Kept between scans. While a scan runs, an entry that is not yet known
    // to occur holds its key instead of a place.
    std::vector<DottedAddress> m_entries;
    FarOccurrences m_far;
};

// The scan of one capture as the wizard pairs it: the entries as places in
// the capture, which this keeps (shared, not copied), so that an entry
// becomes a string only when it is asked for.
class DottedAddresses {
public:
    DottedAddresses() = default;
    explicit DottedAddresses(const QByteArray &text);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    QByteArrayView at(qsizetype i) const { return m_entries[size_t(i)].in(m_text); }

private:
    QByteArray m_text;
    std::vector<DottedAddress> m_entries;
};

// The scan as a list of strings. Never empty: a text without any entry gives
// the single entry "Error".
QList<QByteArray> scanDottedAddresses(QByteArrayView text);

} // namespace korvelin
