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
// half full) that grows with the number of different keys, not with the
// number of entries: a long capture repeats a few pieces many times, and a
// table that stays small stays in the cache. A slot holds a key (0: empty)
// and the position of its first occurrence once it is found. Nearly no piece
// of the text is a key: a bit filter of the keys, small enough to stay in the
// cache, turns nearly all of them away before the table is touched. Table
// and filter are kept between scans, so a scanner that is used again
// allocates nothing.
class FarOccurrences {
public:
    // Notes which pairs of parts 2 and 3 the text holds between three
    // consecutive dots, sized for at most that many keys: a key whose pair it
    // does not hold occurs nowhere. On a capture where nearly every dot gives
    // such a key, this turns nearly all of them away before they cost a place
    // in the table.
    void noteDotRuns(QByteArrayView text, std::size_t maxKeys);

    // False when the key cannot occur in the text (its pair of parts 2 and 3
    // is not in it); true when it may.
    bool mayOccur(std::uint64_t key) const
    {
        const std::size_t bit = middleBit(middleOf(key));
        return (m_middles[bit / 64] >> (bit % 64) & 1) != 0;
    }

    // Empties the table.
    void clear();

    // A key to look for; adding one twice is adding it once.
    void add(std::uint64_t key);

    // Notes for every key that occurs in the text its first occurrence.
    void search(QByteArrayView text);

    // Where the key first occurs in the text; -1 when nowhere or not added.
    qsizetype occurrence(std::uint64_t key) const
    {
        for (std::size_t i = home(key); m_slots[i].key != 0; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return m_slots[i].position;
        }
        return -1;
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        qsizetype position = -1;
    };

    static std::uint64_t hash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
    std::size_t home(std::uint64_t key) const { return std::size_t(hash(key) >> m_shift); }
    void resize(std::size_t size);
    // Two bits of one word of the filter: the word by the high bits of the
    // hash, the bits by twelve bits below them. Not by its lowest bits: those
    // of a product depend only on the lowest bits of the key, which is part 4
    // alone, and too few different parts 4 would crowd the filter.
    std::size_t filterWord(std::uint64_t h) const { return std::size_t(h >> m_filterShift); }
    static std::uint64_t filterBits(std::uint64_t h)
    {
        return std::uint64_t(1) << (h >> 32 & 63) | std::uint64_t(1) << (h >> 38 & 63);
    }
    void buildFilter();
    static std::uint64_t middleOf(std::uint64_t key) { return key >> 15 & ((std::uint64_t(1) << 30) - 1); }
    std::size_t middleBit(std::uint64_t middle) const { return std::size_t(hash(middle) >> m_middleShift); }
    void markFound(std::uint64_t key, qsizetype position);
    // The pieces around the run of three dots from dot1 to dot3, whose
    // middle part is packed in middle.
    void lookUpAround(QByteArrayView text, qsizetype dot1, qsizetype dot3, std::uint64_t middle);

    std::vector<Slot> m_slots;
    std::vector<Slot> m_grown; // the next table while the table grows
    std::size_t m_mask = 0;
    int m_shift = 64;
    std::size_t m_keyCount = 0;
    std::vector<std::uint64_t> m_filter;
    int m_filterShift = 64;
    std::vector<std::uint64_t> m_middles; // a bit for each pair the text holds
    int m_middleShift = 64;
};

} // namespace korvelin
