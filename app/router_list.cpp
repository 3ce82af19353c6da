#include "app/router_list.h"

#include "lang/lang.h"
#include "platform/ansi.h"

#include <array>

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
QByteArray lowerAsciiLetters(QByteArrayView text)
{
    QByteArray lower(text.data(), text.size());
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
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
    const QByteArray lower = lowerAsciiLetters(caption);
    for (const BrandRow &row : kBrandRows) {
        for (const char *keyword : row.keywords) {
            if (keyword && lower.contains(keyword))
                return row.image;
        }
    }
    return kUnknownBrandImage;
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
