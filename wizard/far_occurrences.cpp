#include "wizard/far_occurrences.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvelin {

namespace {

constexpr int kPartLength = 3;

// Calls visit(dot1, dot2, dot3, middle) for every three consecutive dots of
// the text with 1 to 3 characters between them, all of which a part can
// hold; middle is those two pieces packed as parts 2 and 3 of a key.
template <typename Visit> void forEachRunOfThreeDots(QByteArrayView text, Visit &&visit)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    qsizetype dot1 = -1;
    qsizetype dot2 = -1;
    for (const char *at = begin; at < end; ++at) {
        at = static_cast<const char *>(std::memchr(at, '.', size_t(end - at)));
        if (!at)
            break;
        const qsizetype dot3 = at - begin;
        const qsizetype gap1 = dot2 - dot1 - 1;
        const qsizetype gap2 = dot3 - dot2 - 1;
        if (dot1 >= 0 && gap1 >= 1 && gap1 <= kPartLength && gap2 >= 1 && gap2 <= kPartLength) {
            const std::uint64_t part2 = EntryKey::packPart(begin + dot1 + 1, int(gap1));
            const std::uint64_t part3 = EntryKey::packPart(begin + dot2 + 1, int(gap2));
            if (part2 != 0 && part3 != 0)
                visit(dot1, dot2, dot3, part2 << 15 | part3);
        }
        dot1 = dot2;
        dot2 = dot3;
    }
}

} // namespace

void FarOccurrences::noteDotRuns(QByteArrayView text, std::size_t maxKeys)
{
    // About 16 bits a key, so that a key's pair is rarely mistaken for one
    // of the text's.
    const std::size_t middleWords = std::bit_ceil(std::max<std::size_t>(2, maxKeys / 4));
    m_middles.assign(middleWords, 0); // keeps the capacity of an earlier scan
    m_middleShift = 64 - std::countr_zero(middleWords * 64);
    forEachRunOfThreeDots(text, [&](qsizetype, qsizetype, qsizetype, std::uint64_t middle) {
        const std::size_t bit = middleBit(middle);
        m_middles[bit / 64] |= std::uint64_t(1) << (bit % 64);
    });
}

namespace {

constexpr std::size_t kFirstTableSize = 1024;

} // namespace

void FarOccurrences::clear()
{
    m_keyCount = 0;
    resize(kFirstTableSize);
}

// Empty at the new size, or the keys so far moved over.
void FarOccurrences::resize(std::size_t size)
{
    const bool moveKeys = m_keyCount > 0;
    std::vector<Slot> &next = moveKeys ? m_grown : m_slots;
    next.assign(size, Slot{}); // keeps the capacity of an earlier scan
    m_mask = size - 1;
    m_shift = 64 - std::countr_zero(size);
    if (!moveKeys)
        return;
    for (const Slot &slot : m_slots) {
        if (slot.key == 0)
            continue;
        std::size_t i = home(slot.key);
        while (next[i].key != 0)
            i = (i + 1) & m_mask;
        next[i] = slot;
    }
    m_slots.swap(m_grown);
}

void FarOccurrences::add(std::uint64_t key)
{
    std::size_t i = home(key);
    while (m_slots[i].key != 0) {
        if (m_slots[i].key == key)
            return;
        i = (i + 1) & m_mask;
    }
    if (2 * (m_keyCount + 1) > m_slots.size()) {
        resize(2 * m_slots.size());
        add(key);
        return;
    }
    m_slots[i].key = key;
    ++m_keyCount;
}

// About 16 bits a key: one piece in a hundred that is no key gets through.
void FarOccurrences::buildFilter()
{
    const std::size_t words = std::bit_ceil(std::max<std::size_t>(2, m_keyCount / 4));
    m_filter.assign(words, 0);
    m_filterShift = 64 - std::countr_zero(words);
    for (const Slot &slot : m_slots) {
        if (slot.key != 0) {
            const std::uint64_t h = hash(slot.key);
            m_filter[filterWord(h)] |= filterBits(h);
        }
    }
}

void FarOccurrences::markFound(std::uint64_t key, qsizetype position)
{
    const std::uint64_t h = hash(key);
    const std::uint64_t bits = filterBits(h);
    if ((m_filter[filterWord(h)] & bits) != bits)
        return;
    for (std::size_t i = home(key); m_slots[i].key != 0; i = (i + 1) & m_mask) {
        if (m_slots[i].key == key) {
            if (m_slots[i].position < 0)
                m_slots[i].position = position;
            return;
        }
    }
}

// Why one pass finds every occurrence: a part holds no dot, so the three dots
// of an occurrence of "a.b.c.d" are three consecutive dots of the text, with
// 1 to 3 characters between them, and the occurrence covers 1 to 3
// characters before the first and after the last. Every such run of three
// dots is visited, with the (at most nine) pieces that reach out 1 to 3
// characters on either side.
void FarOccurrences::search(QByteArrayView text)
{
    if (m_keyCount == 0)
        return;
    buildFilter();
    forEachRunOfThreeDots(text, [&](qsizetype dot1, qsizetype, qsizetype dot3, std::uint64_t middle) {
        lookUpAround(text, dot1, dot3, middle);
    });
}

void FarOccurrences::lookUpAround(QByteArrayView text, qsizetype dot1, qsizetype dot3, std::uint64_t middle)
{
    const char *const t = text.data();
    // A piece that holds a character no part can hold is no entry, and
    // neither is any longer piece around it.
    for (int before = 1; before <= kPartLength && dot1 - before >= 0; ++before) {
        if (EntryKey::code(t[dot1 - before]) == 0)
            break;
        const std::uint64_t part1 = EntryKey::packPart(t + dot1 - before, before);
        for (int after = 1; after <= kPartLength && dot3 + after < text.size(); ++after) {
            if (EntryKey::code(t[dot3 + after]) == 0)
                break;
            markFound(part1 << 45 | middle << 15 | EntryKey::packPart(t + dot3 + 1, after), dot1 - before);
        }
    }
}

} // namespace korvelin
