#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <vector>

namespace korvelin {

// An entry of the dotted-address scan packed into one number: fifteen bits a
// part, five bits a character. Every character a part can hold (blank, sign,
// "$", "x", "X", the digits, "a" to "f", "A" to "F") has a code from 1 to 31,
// every other character 0, so two entries are equal exactly when their keys
// are, and no key is 0.
class EntryKey {
public:
    // 0 when the character can stand in no part.
    static std::uint8_t code(char c) { return kCodes[static_cast<unsigned char>(c)]; }

    // A part of one to three characters; 0 when one of them can stand in no
    // part.
    static std::uint64_t packPart(const char *part, int length)
    {
        std::uint64_t packed = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t c = i < length ? code(part[i]) : 0;
            if (i < length && c == 0)
                return 0;
            packed = packed << 5 | c;
        }
        return packed;
    }

    static std::uint64_t join(std::uint64_t part1, std::uint64_t part2, std::uint64_t part3,
                              std::uint64_t part4)
    {
        return part1 << 45 | part2 << 30 | part3 << 15 | part4;
    }

private:
    static constexpr std::array<std::uint8_t, 256> kCodes = [] {
        std::array<std::uint8_t, 256> codes{};
        std::uint8_t next = 1;
        for (const char c : " +-$xX0123456789abcdefABCDEF") {
            if (c != '\0')
                codes[static_cast<unsigned char>(c)] = next++;
        }
        return codes;
    }();
};

// The scan keeps an entry only when it occurs somewhere in the text. Most
// entries are settled where they were cut; this finds the others, all at
// once, in one pass over the text: searching the whole text once for each
// of them would make the scan quadratic (an adversarial capture can make
// nearly every dot give one that occurs nowhere).
//
// A flat hash table of the keys (open addressing, linear probing, at most
// half full), sized once before the pass. A slot holds 0 (empty), a key
// still looked for, or, once the key is found, a mark and the position of
// its first occurrence: a found key is never looked for again. Nearly no
// piece of the text is a key: a bit filter of the keys, small enough to stay
// in the cache, turns nearly all of them away before the table is touched.
// Table and filter are kept between scans, so a scanner that is used again
// allocates nothing.
class FarOccurrences {
public:
    static constexpr std::size_t kNowhere = ~std::size_t(0);

    // Empties the table for at most that many keys of this text, and notes
    // which pairs of parts 2 and 3 the text holds between three consecutive
    // dots: a key whose pair it does not hold occurs nowhere, and is turned
    // away before it costs a place in the table (on a capture where nearly
    // every dot gives such a key, the table would otherwise outgrow the
    // cache).
    void reset(QByteArrayView text, std::size_t maxKeys);

    // The slot that stands for the key from now on, the same for equal keys;
    // kNowhere when the key cannot occur in the text.
    std::size_t add(std::uint64_t key);

    // Marks every key that occurs in the text with its first occurrence.
    void search(QByteArrayView text);

    // Where the key of that slot first occurs in the text; -1 when nowhere.
    qsizetype occurrence(std::size_t slot) const
    {
        return m_slots[slot] & kFound ? qsizetype(m_slots[slot] & ~kFound) : -1;
    }

private:
    static constexpr std::uint64_t kFound = std::uint64_t(1) << 63;

    static std::uint64_t hash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
    std::size_t home(std::uint64_t key) const { return std::size_t(hash(key) >> m_shift); }
    // Two bits of one word of the filter: the word by the high bits of the
    // hash, the bits by its low bits, which the table does not use.
    std::size_t filterWord(std::uint64_t h) const { return std::size_t(h >> m_filterShift); }
    static std::uint64_t filterBits(std::uint64_t h)
    {
        return std::uint64_t(1) << (h & 63) | std::uint64_t(1) << (h >> 6 & 63);
    }
    void buildFilter();
    static std::uint64_t middleOf(std::uint64_t key) { return key >> 15 & ((std::uint64_t(1) << 30) - 1); }
    std::size_t middleBit(std::uint64_t middle) const { return std::size_t(hash(middle) >> m_middleShift); }
    void markFound(std::uint64_t key, qsizetype position);
    // The pieces around the run of three dots from dot1 to dot3, whose
    // middle part is packed in middle.
    void lookUpAround(QByteArrayView text, qsizetype dot1, qsizetype dot3, std::uint64_t middle);

    std::vector<std::uint64_t> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 64;
    std::size_t m_keyCount = 0;
    std::vector<std::uint64_t> m_filter;
    int m_filterShift = 64;
    std::vector<std::uint64_t> m_middles;  // a bit for each pair the text holds
    int m_middleShift = 64;
};

} // namespace korvelin
