#include "wizard/ip_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvelin {

namespace {

constexpr qsizetype kPartLength = 3;       // at most three characters a part
constexpr qsizetype kWindowLength = 15;    // characters looked at per dot
constexpr qsizetype kMaxEntryLength = 4 * kPartLength + 3;

int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first part stands before a dot, so it is shortened from the front: the
// longest passing trailing piece.
QByteArrayView longestPassingEnd(QByteArrayView piece)
{
    for (qsizetype dropped = 0; dropped < piece.size(); ++dropped) {
        if (passesIntegerTest(piece.sliced(dropped)))
            return piece.sliced(dropped);
    }
    return {};
}

// The other parts follow a dot, so they are shortened from the end: the
// longest passing leading piece.
QByteArrayView longestPassingStart(QByteArrayView piece)
{
    for (qsizetype kept = piece.size(); kept > 0; --kept) {
        if (passesIntegerTest(piece.first(kept)))
            return piece.first(kept);
    }
    return {};
}

QByteArrayView firstCharacters(QByteArrayView text, qsizetype count)
{
    return text.first(std::min(count, text.size()));
}

// Windows are at most 15 characters long: a plain memchr beats the general
// search of QByteArrayView here, and this runs several times per dot.
bool containsDot(QByteArrayView w)
{
    return std::memchr(w.data(), '.', size_t(w.size())) != nullptr;
}

// What follows the first dot of w; w must hold one.
QByteArrayView afterFirstDot(QByteArrayView w)
{
    const char *dot = static_cast<const char *>(std::memchr(w.data(), '.', size_t(w.size())));
    return w.sliced(dot - w.data() + 1);
}

// An entry, or a piece of the text of the same size, kept inline: most dots
// of a large capture yield one, and allocating for each would dominate the
// scan. The length goes into the last byte, so that a piece of text ending
// in NUL bytes never equals a shorter entry.
struct Entry {
    std::array<char, 16> bytes{};

    static Entry fromText(QByteArrayView piece)
    {
        Entry entry;
        std::memcpy(entry.bytes.data(), piece.data(), size_t(piece.size()));
        entry.bytes[15] = char(piece.size());
        return entry;
    }
    void append(QByteArrayView piece)
    {
        const qsizetype length = bytes[15];
        std::memcpy(bytes.data() + length, piece.data(), size_t(piece.size()));
        bytes[15] = char(length + piece.size());
    }
    QByteArrayView view() const { return QByteArrayView(bytes.data(), bytes[15]); }
    bool operator==(const Entry &) const = default;

    // Every byte reaches every bit of the result, so the low bits that pick
    // a slot and the high bits that pick a filter bit both spread well.
    std::uint64_t hash() const
    {
        std::uint64_t low, high;
        std::memcpy(&low, bytes.data(), 8);
        std::memcpy(&high, bytes.data() + 8, 8);
        return mix(low ^ mix(high));
    }
    static std::uint64_t mix(std::uint64_t k)
    {
        k ^= k >> 33;
        k *= 0xFF51AFD7ED558CCDull;
        k ^= k >> 33;
        k *= 0xC4CEB9FE1A85EC53ull;
        k ^= k >> 33;
        return k;
    }
};
static_assert(kMaxEntryLength < 16);

// Cuts the four parts out of the window of one dot. False when a part ends up
// empty (a part whose turn never came counts as empty). cutFrom receives
// where the first part stands in the text.
bool cutEntry(QByteArrayView w, Entry &entry, const char *&cutFrom)
{
    const QByteArrayView part1 = longestPassingEnd(firstCharacters(w, kPartLength));
    // The first dot of the window, not necessarily the dot that opened it:
    // with another dot among the three characters before it, the later parts
    // start from that earlier dot.
    w = afterFirstDot(w);
    if (part1.isEmpty() || !containsDot(w))
        return false;
    const QByteArrayView part2 = longestPassingStart(firstCharacters(w, kPartLength));
    w = afterFirstDot(w);
    if (part2.isEmpty() || !containsDot(w))
        return false;
    const QByteArrayView part3 = longestPassingStart(firstCharacters(w, kPartLength));
    w = afterFirstDot(w);
    if (part3.isEmpty() || w.isEmpty())
        return false;
    const QByteArrayView part4 = longestPassingStart(firstCharacters(w, kPartLength));
    if (part4.isEmpty())
        return false;

    cutFrom = part1.data();
    entry = Entry::fromText(part1);
    entry.append(".");
    entry.append(part2);
    entry.append(".");
    entry.append(part3);
    entry.append(".");
    entry.append(part4);
    return true;
}

// Nearly every entry occurs right where it was cut from (a whole address) or
// close to it (the tail of an address, seen again from a later dot). Both
// tests cost the same for every dot, and a hit proves an occurrence.
bool occursAroundWindow(QByteArrayView text, qsizetype windowStart, const char *cutFrom,
                        QByteArrayView entry)
{
    if (text.sliced(cutFrom - text.data()).startsWith(entry))
        return true;
    const qsizetype from = std::max<qsizetype>(0, windowStart - kMaxEntryLength);
    const qsizetype to = std::min(text.size(), windowStart + kWindowLength + kMaxEntryLength);
    return text.sliced(from, to - from).indexOf(entry) >= 0;
}

// The entries not found around their own window, looked for in the whole
// text in one pass. Searching the whole text once per such entry would make
// the scan quadratic: on a real status page most of them occur nowhere (every
// address with a short second part gives one), and an adversarial capture can
// make nearly every dot give one.
//
// A flat hash table (open addressing, linear probing, at most half full) of
// the distinct entries; an empty slot holds an entry of length 0, which no
// real entry has. It is built once, after the scan, when their number is
// known, so it never grows.
class UnsettledEntries {
public:
    explicit UnsettledEntries(size_t maxCount)
        : m_slots(std::bit_ceil(std::max<size_t>(16, 2 * maxCount))),
          m_occurs(m_slots.size(), false),
          m_mask(m_slots.size() - 1),
          m_filter(std::bit_ceil(std::max<size_t>(64, 16 * maxCount)) / 64),
          m_filterShift(64 - std::countr_zero(m_filter.size() * 64))
    {
    }

    // Returns the slot that stands for the entry from now on.
    size_t add(const Entry &entry)
    {
        const std::uint64_t h = entry.hash();
        setFilterBit(h >> m_filterShift);
        setFilterBit(secondHash(h) >> m_filterShift);
        size_t i = h & m_mask;
        while (!m_slots[i].view().isEmpty() && !(m_slots[i] == entry))
            i = (i + 1) & m_mask;
        m_slots[i] = entry;
        return i;
    }
    bool occurs(size_t slot) const { return m_occurs[slot]; }

    // Why one pass finds every occurrence: each part passed the integer test,
    // so holds no dot. An occurrence of "a.b.c.d" therefore puts its three
    // dots on three consecutive dots of the text, with 1 to 3 characters
    // between them, and covers 1 to 3 characters before the first and after
    // the last. Every run of three such dots is visited, with the (at most
    // nine) pieces that reach 1 to 3 characters out on either side.
    void findOccurrences(QByteArrayView text)
    {
        std::vector<qsizetype> dots;
        for (qsizetype i = text.indexOf('.'); i >= 0; i = text.indexOf('.', i + 1))
            dots.push_back(i);

        for (size_t k = 0; k + 2 < dots.size(); ++k) {
            const qsizetype first = dots[k];
            const qsizetype last = dots[k + 2];
            const qsizetype gap1 = dots[k + 1] - first - 1;
            const qsizetype gap2 = last - dots[k + 1] - 1;
            if (gap1 < 1 || gap1 > kPartLength || gap2 < 1 || gap2 > kPartLength)
                continue;
            for (qsizetype before = 1; before <= kPartLength && first - before >= 0; ++before) {
                for (qsizetype after = 1; after <= kPartLength && last + after < text.size(); ++after) {
                    const qsizetype start = first - before;
                    markIfPresent(Entry::fromText(text.sliced(start, last + after - start + 1)));
                }
            }
        }
    }

private:
    void markIfPresent(const Entry &piece)
    {
        // Almost no piece of the text is an unsettled entry. The bit filter
        // (16 bits per entry, small enough to stay in the cache) rules out
        // nearly all of them before the table is probed; a clear bit proves
        // absence.
        const std::uint64_t h = piece.hash();
        if (!testFilterBit(h >> m_filterShift) || !testFilterBit(secondHash(h) >> m_filterShift))
            return;
        for (size_t i = h & m_mask; !m_slots[i].view().isEmpty(); i = (i + 1) & m_mask) {
            if (m_slots[i] == piece) {
                m_occurs[i] = true;
                return;
            }
        }
    }

    static std::uint64_t secondHash(std::uint64_t h) { return h * 0x9E3779B97F4A7C15ull; }
    void setFilterBit(std::uint64_t i) { m_filter[i / 64] |= std::uint64_t(1) << (i % 64); }
    bool testFilterBit(std::uint64_t i) const { return m_filter[i / 64] >> (i % 64) & 1; }

    std::vector<Entry> m_slots;
    std::vector<bool> m_occurs;  // by slot, apart: small enough to stay cached
    size_t m_mask;
    std::vector<std::uint64_t> m_filter;
    int m_filterShift;
};

} // namespace

bool passesIntegerTest(QByteArrayView piece)
{
    qsizetype i = 0;
    while (i < piece.size() && piece[i] == ' ')
        ++i;
    if (i == piece.size())
        return false;

    bool negative = false;
    int base = 10;
    if (piece[i] == '+' || piece[i] == '-') {
        negative = piece[i] == '-';
        ++i;  // decimal digits only: a hex mark after a sign fails below
    } else if (piece[i] == '$' || piece[i] == 'x' || piece[i] == 'X') {
        base = 16;
        ++i;
    } else if (piece[i] == '0' && i + 1 < piece.size() && (piece[i + 1] == 'x' || piece[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == piece.size())
        return false;  // a sign or a mark needs at least one digit

    const std::uint64_t limit = negative ? std::uint64_t(INT32_MAX) + 1 : std::uint64_t(INT32_MAX);
    std::uint64_t value = 0;
    for (; i < piece.size(); ++i) {
        const int digit = digitValue(piece[i], base);
        if (digit < 0)
            return false;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        if (value > limit)
            return false;  // checked per digit, so the value never wraps
    }
    return true;
}

QList<QByteArray> scanDottedAddresses(QByteArrayView text)
{
    const qsizetype length = text.size();

    struct Cut {
        Entry entry;
        bool occurs;  // false: not found around its window, settled below
        size_t slot = 0;  // where an unsettled entry is kept
    };
    std::vector<Cut> cuts;
    size_t unsettledCount = 0;

    // Positions count from 1. The counter p runs from 0 to length - 1 and
    // looks at position max(p, 1): position 1 is looked at twice (p = 0 and
    // p = 1), the last position never. Detect pairs two scans by index, so the
    // repeat must stay.
    for (qsizetype p = 0; p < length; ++p) {
        const qsizetype position = std::max<qsizetype>(p, 1);
        if (text[position - 1] != '.')
            continue;

        // Three characters before the dot, the dot and eleven after it; a dot
        // at position 1 to 3 takes the first 15 characters instead.
        const qsizetype windowStart = p >= 4 ? p - 4 : 0;  // 0-based
        const QByteArrayView window =
            text.sliced(windowStart, std::min(kWindowLength, length - windowStart));
        Cut cut;
        const char *cutFrom = nullptr;
        if (!cutEntry(window, cut.entry, cutFrom))
            continue;
        cut.occurs = occursAroundWindow(text, windowStart, cutFrom, cut.entry.view());
        unsettledCount += cut.occurs ? 0 : 1;
        cuts.push_back(cut);
    }

    if (unsettledCount > 0) {
        UnsettledEntries unsettled(unsettledCount);
        for (Cut &cut : cuts) {
            if (!cut.occurs)
                cut.slot = unsettled.add(cut.entry);
        }
        unsettled.findOccurrences(text);
        for (Cut &cut : cuts) {
            if (!cut.occurs)
                cut.occurs = unsettled.occurs(cut.slot);
        }
    }

    QList<QByteArray> result;
    result.reserve(qsizetype(cuts.size()));
    for (const Cut &cut : cuts) {
        if (cut.occurs)
            result.append(cut.entry.view().toByteArray());
    }
    if (result.isEmpty())
        result.append(QByteArrayLiteral("Error"));
    return result;
}

} // namespace korvelin
