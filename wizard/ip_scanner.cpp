#include "wizard/ip_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace korvelin {

namespace {

// While a scan runs, an entry that is not yet known to occur holds this mark
// and its key instead of a place.
constexpr std::uint64_t kUnsettled = std::uint64_t(1) << 63;

constexpr int kPartLength = 3;    // at most three characters a part
constexpr int kWindowLength = 15; // characters looked at per dot
constexpr int kPartCount = 4;

// ---------------------------------------------------------------------------
// The integer test

constexpr int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr bool integerTest(const char *piece, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && piece[i] == ' ')
        ++i;
    if (i == size)
        return false;

    bool negative = false;
    int base = 10;
    if (piece[i] == '+' || piece[i] == '-') {
        negative = piece[i] == '-';
        ++i; // decimal digits only: a hex mark after a sign fails below
    } else if (piece[i] == '$' || piece[i] == 'x' || piece[i] == 'X') {
        base = 16;
        ++i;
    } else if (piece[i] == '0' && i + 1 < size && (piece[i + 1] == 'x' || piece[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == size)
        return false; // a sign or a mark needs at least one digit

    const std::uint64_t limit = negative ? std::uint64_t(INT32_MAX) + 1 : std::uint64_t(INT32_MAX);
    std::uint64_t value = 0;
    for (; i < size; ++i) {
        const int digit = digitValue(piece[i], base);
        if (digit < 0)
            return false;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        if (value > limit)
            return false; // checked per digit, so the value never wraps
    }
    return true;
}

// ---------------------------------------------------------------------------
// Shortening a part, by table
//
// A part is cut as a piece of three characters and shortened until it passes
// the integer test. For so short a piece the test only asks of each
// character which of these classes it belongs to (the value always fits), so
// the outcome for every piece can be worked out once, from one character of
// each class, and looked up by the classes of its three characters.

constexpr std::array<const char *, 8> kCharClasses{
    ".", // everything else, and the padding after a window: never passes
    " ", "+-", "$", "xX", "0", "123456789", "abcdefABCDEF"};

constexpr std::array<std::uint8_t, 256> kClassOf = [] {
    std::array<std::uint8_t, 256> classOf{};
    for (std::uint8_t k = 1; k < kCharClasses.size(); ++k) {
        for (const char *c = kCharClasses[k]; *c; ++c)
            classOf[static_cast<unsigned char>(*c)] = k;
    }
    return classOf;
}();

constexpr int kClassCount = int(kCharClasses.size());

constexpr int classesOf(const char *piece)
{
    return (kClassOf[static_cast<unsigned char>(piece[0])] * kClassCount
            + kClassOf[static_cast<unsigned char>(piece[1])])
        * kClassCount
        + kClassOf[static_cast<unsigned char>(piece[2])];
}

enum class Shorten { FromFront, FromEnd };

// By the classes of a three-character piece: the length of the longest of its
// trailing pieces (FromFront) or leading pieces (FromEnd) that passes, 0 when
// none does.
constexpr std::array<std::uint8_t, kClassCount * kClassCount * kClassCount>
longestPassingPieces(Shorten shorten)
{
    std::array<std::uint8_t, kClassCount * kClassCount * kClassCount> lengths{};
    for (int classes = 0; classes < int(lengths.size()); ++classes) {
        const char piece[kPartLength] = {kCharClasses[classes / (kClassCount * kClassCount)][0],
                                         kCharClasses[classes / kClassCount % kClassCount][0],
                                         kCharClasses[classes % kClassCount][0]};
        for (int length = kPartLength; length > 0; --length) {
            const char *from = shorten == Shorten::FromFront ? piece + kPartLength - length : piece;
            if (integerTest(from, length)) {
                lengths[classes] = std::uint8_t(length);
                break;
            }
        }
    }
    return lengths;
}

// Part 1 stands before a dot and loses its first character after each failed
// test; parts 2 to 4 follow a dot and lose their last character.
constexpr auto kPart1Length = longestPassingPieces(Shorten::FromFront);
constexpr auto kLaterPartLength = longestPassingPieces(Shorten::FromEnd);

static_assert(kPart1Length[classesOf("a12")] == 2 && kPart1Length[classesOf("$1f")] == 3
              && kPart1Length[classesOf("-.1")] == 1 && kPart1Length[classesOf("12.")] == 0);
static_assert(kLaterPartLength[classesOf("0x1")] == 3 && kLaterPartLength[classesOf("0x.")] == 1
              && kLaterPartLength[classesOf("1 2")] == 1 && kLaterPartLength[classesOf(".12")] == 0);

// ---------------------------------------------------------------------------
// The window of one dot, and the parts cut from it

// At most 15 characters of the text, then padding, so that a piece of three
// characters can be read from any place in the window: the padding is no dot,
// and a piece that reaches into it fails the test just as a shorter piece
// made of the window's own characters would.
struct Window {
    std::array<char, kWindowLength + kPartLength> chars{};
    int size = 0;
    std::uint32_t dots = 0; // bit i: chars[i] is a dot
};

Window windowAt(QByteArrayView text, qsizetype start)
{
    Window window;
    window.size = int(std::min<qsizetype>(kWindowLength, text.size() - start));
    std::memcpy(window.chars.data(), text.data() + start, size_t(window.size));
    for (int i = 0; i < window.size; ++i)
        window.dots |= std::uint32_t(window.chars[i] == '.') << i;
    return window;
}

// No shorter window yields an entry ("x.1.2.3"): part 1 ends with the
// window's third character, which is then no dot, and from the first dot on
// the later parts need a character, a dot, a character, a dot, a character.
constexpr int kShortestWindowWithEntry = 7;

// Where the parts of one dot's entry stand in its window.
struct Cut {
    std::array<int, kPartCount> start{};
    std::array<int, kPartCount> length{};
    // The dot that each of parts 2 to 4 follows.
    std::array<int, kPartCount - 1> dotBefore{};

    int entrySize() const { return length[0] + length[1] + length[2] + length[3] + 3; }
};

// The four parts of the window's entry; false when one of them ends up empty
// (a part whose turn never comes counts as empty).
bool cutParts(const Window &window, Cut &cut)
{
    cut.length[0] = kPart1Length[classesOf(window.chars.data())];
    cut.start[0] = kPartLength - cut.length[0];
    if (cut.length[0] == 0)
        return false;

    // The later parts begin after the first dot of the window. That is not
    // always the dot the window belongs to: with another dot among the three
    // characters before it, they begin after that earlier dot.
    std::uint32_t dotsAhead = window.dots;
    int dot = std::countr_zero(dotsAhead);
    for (int part = 1; part < kPartCount; ++part) {
        dotsAhead &= dotsAhead - 1; // the dots after `dot`
        const int from = dot + 1;
        // Parts 2 and 3 need a dot still ahead, part 4 only a character.
        const bool turnComes = part < kPartCount - 1 ? dotsAhead != 0 : from < window.size;
        if (!turnComes)
            return false;
        cut.length[part] = kLaterPartLength[classesOf(window.chars.data() + from)];
        if (cut.length[part] == 0)
            return false;
        cut.start[part] = from;
        cut.dotBefore[part - 1] = dot;
        dot = std::countr_zero(dotsAhead);
    }
    return true;
}

// Where the joined entry stands in the text as it was cut, or -1. That is so
// when parts 2 and 3 reach the dot after them and the text before the first
// dot of the window ends with part 1: for a plain address that is the dot the
// window belongs to, and then part 1 stands right before it; from a later dot
// of the address, the tail of the address stands there again.
qsizetype positionAsCut(QByteArrayView text, qsizetype windowStart, const Window &window, const Cut &cut)
{
    for (int part = 1; part < kPartCount - 1; ++part) {
        if (cut.start[part] + cut.length[part] != cut.dotBefore[part])
            return -1;
    }
    const qsizetype position = windowStart + cut.dotBefore[0] - cut.length[0];
    if (position < 0)
        return -1;
    const bool part1BeforeDot = cut.start[0] + cut.length[0] == cut.dotBefore[0];
    if (!part1BeforeDot
        && std::memcmp(text.data() + position, window.chars.data() + cut.start[0], size_t(cut.length[0]))
            != 0)
        return -1;
    return position;
}

std::uint64_t keyOf(const Window &window, const Cut &cut)
{
    std::array<std::uint64_t, kPartCount> parts{};
    for (int part = 0; part < kPartCount; ++part)
        parts[part] = EntryKey::packPart(window.chars.data() + cut.start[part], cut.length[part]);
    return EntryKey::join(parts[0], parts[1], parts[2], parts[3]);
}

// Every character of an entry's parts has a code of five bits; three dots.
int entrySizeOfKey(std::uint64_t key)
{
    int size = 3;
    for (; key != 0; key >>= 5)
        size += (key & 0x1F) != 0;
    return size;
}

} // namespace

bool passesIntegerTest(QByteArrayView piece)
{
    return integerTest(piece.data(), piece.size());
}

std::span<const DottedAddress> DottedAddressScanner::scan(QByteArrayView text)
{
    const qsizetype length = text.size();

    m_entries.clear();
    if (length < kShortestWindowWithEntry)
        return m_entries;
    // At most one entry a dot (two for a dot that opens the text): one
    // allocation, and none when an earlier scan left enough room.
    m_entries.reserve(size_t(std::count(text.begin(), text.end(), '.')) + 1);
    std::size_t unsettledCount = 0;

    // The rules run a counter p from 0 to length - 1 and look at position
    // max(p, 1): the first character is looked at twice, the last never.
    // The two looks at a first dot yield the same entry twice; Detect pairs
    // two scans by index, so the repeat stays.
    const char *const begin = text.data();
    const char *const lastLooked = begin + length - 1;
    for (const char *at = begin; at < lastLooked; ++at) {
        at = static_cast<const char *>(std::memchr(at, '.', size_t(lastLooked - at)));
        if (!at)
            break;
        const qsizetype dot = at - begin;

        // The three characters before the dot, the dot and eleven after it;
        // for one of the first four characters, the first fifteen.
        const qsizetype windowStart = std::max<qsizetype>(dot - 3, 0);
        if (length - windowStart < kShortestWindowWithEntry)
            continue;
        const Window window = windowAt(text, windowStart);
        Cut cut;
        if (!cutParts(window, cut))
            continue;

        DottedAddress entry;
        const qsizetype position = positionAsCut(text, windowStart, window, cut);
        if (position >= 0) {
            entry.m_bits =
                std::uint64_t(position) << DottedAddress::kSizeBits | std::uint64_t(cut.entrySize());
        } else {
            entry.m_bits = kUnsettled | keyOf(window, cut);
            ++unsettledCount;
        }
        m_entries.push_back(entry);
        if (dot == 0)
            m_entries.push_back(entry);
    }

    if (unsettledCount > 0)
        settleFarEntries(text, unsettledCount);
    return m_entries;
}

// The entries not found where they were cut are looked for in the whole text
// in one pass; those that occur nowhere are dropped.
void DottedAddressScanner::settleFarEntries(QByteArrayView text, std::size_t unsettledCount)
{
    m_far.noteDotRuns(text, unsettledCount);
    m_far.clear();
    for (const DottedAddress &entry : m_entries) {
        if (entry.m_bits & kUnsettled && m_far.mayOccur(entry.m_bits & ~kUnsettled))
            m_far.add(entry.m_bits & ~kUnsettled);
    }
    m_far.search(text);

    std::size_t kept = 0;
    for (DottedAddress entry : m_entries) {
        if (entry.m_bits & kUnsettled) {
            const std::uint64_t key = entry.m_bits & ~kUnsettled;
            const qsizetype position = m_far.occurrence(key);
            if (position < 0)
                continue;
            entry.m_bits =
                std::uint64_t(position) << DottedAddress::kSizeBits | std::uint64_t(entrySizeOfKey(key));
        }
        m_entries[kept++] = entry;
    }
    m_entries.resize(kept);
}

DottedAddresses::DottedAddresses(const QByteArray &text) : m_text(text)
{
    DottedAddressScanner scanner;
    scanner.scan(m_text);
    m_entries = scanner.takeEntries();
}

QList<QByteArray> scanDottedAddresses(QByteArrayView text)
{
    DottedAddressScanner scanner;
    const std::span<const DottedAddress> entries = scanner.scan(text);
    QList<QByteArray> result;
    result.reserve(std::max<qsizetype>(qsizetype(entries.size()), 1));
    for (const DottedAddress &entry : entries)
        result.append(entry.in(text).toByteArray());
    if (result.isEmpty())
        result.append(QByteArrayLiteral("Error"));
    return result;
}

} // namespace korvelin
