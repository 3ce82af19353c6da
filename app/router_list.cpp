#include "app/router_list.h"

#include "lang/lang.h"
#include "platform/ansi.h"

#include <array>
#include <bit>
#include <cstdint>

namespace korvelin::routerlist {

namespace {

struct BrandRow {
    std::array<const char *, 2> keywords; // second may be null
    int image;
};

// Searched in this order; the first row with a matching keyword wins, so a
// caption naming two brands gets the earlier row's picture.
constexpr std::array<BrandRow, 21> kBrandRows{{
    {{"zek ", "zek-"}, 0},           {{"elsa", "lancom"}, 3},
    {{"linksys", nullptr}, 4},       {{"netgear", nullptr}, 5},
    {{"nexland", nullptr}, 6},       {{"telekom", "teledat"}, 7},
    {{"zyxel", nullptr}, 8},         {{"3com", nullptr}, 9},
    {{"cisco", nullptr}, 10},        {{"allnet", nullptr}, 11},
    {{"edimax", nullptr}, 12},       {{"dlink", "d-link"}, 13},
    {{"bintec", nullptr}, 14},       {{"longshine", nullptr}, 15},
    {{"draytek", nullptr}, 16},      {{"usrobotics", "us-robotics"}, 17},
    {{"umax", nullptr}, 18},         {{"watchguard", nullptr}, 19},
    {{"amit", nullptr}, 20},         {{"allied", nullptr}, 21},
    {{"standleitung", nullptr}, 22},
}};

// Only A-Z: an "Ä" or any other byte stays as it is.
constexpr char lowerAsciiLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// For each byte, the rows with a keyword that begins with it (bit n: row n).
constexpr std::array<std::uint32_t, 256> rowsByFirstByte()
{
    std::array<std::uint32_t, 256> rows{};
    for (std::size_t row = 0; row < kBrandRows.size(); ++row) {
        for (const char *keyword : kBrandRows[row].keywords) {
            if (keyword)
                rows[static_cast<unsigned char>(keyword[0])] |= std::uint32_t(1) << row;
        }
    }
    return rows;
}

constexpr std::array<std::uint32_t, 256> kRowsByFirstByte = rowsByFirstByte();
static_assert(kBrandRows.size() <= 32);

// Whether keyword (lower case) begins at caption[at], letters compared
// after lowerAsciiLetter.
bool keywordAt(QByteArrayView caption, qsizetype at, const char *keyword)
{
    for (; *keyword; ++keyword, ++at) {
        if (at == caption.size() || lowerAsciiLetter(caption[at]) != *keyword)
            return false;
    }
    return true;
}

} // namespace

QString defaultEntryCaption()
{
    return QStringLiteral("ZEK-Trellgate ")
        + LangText(QStringLiteral("(default)"), QStringLiteral("(Standart)"));
}

QString directEntryCaption()
{
    return LangText(QStringLiteral("Direct Connection without a Router"),
                    QStringLiteral("Direkte Verbindung ohne Router"));
}

int brandImageIndex(QByteArrayView caption)
{
    // One walk over the caption notes the earliest row with a keyword that
    // starts here: the same row as searching row by row for each keyword,
    // for a list of thousands of captions at a fraction of the steps.
    std::size_t best = kBrandRows.size();
    for (qsizetype at = 0; at < caption.size() && best > 0; ++at) {
        // Only rows before the best so far can still win.
        std::uint32_t rows = kRowsByFirstByte[static_cast<unsigned char>(lowerAsciiLetter(caption[at]))]
            & ((std::uint32_t(1) << best) - 1);
        for (; rows; rows &= rows - 1) {
            const auto row = std::size_t(std::countr_zero(rows));
            for (const char *keyword : kBrandRows[row].keywords) {
                if (keyword && keywordAt(caption, at, keyword)) {
                    best = row;
                    break;
                }
            }
            if (best == row)
                break;
        }
    }
    return best < kBrandRows.size() ? kBrandRows[best].image : kUnknownBrandImage;
}

QStringList wantedCaptions(const QList<QByteArray> &sectionNames)
{
    QStringList captions;
    captions.reserve(sectionNames.size() + 2);
    captions.append(defaultEntryCaption());
    captions.append(directEntryCaption());
    for (const QByteArray &name : sectionNames)
        captions.append(fromAnsi(name));
    return captions;
}

} // namespace korvelin::routerlist
