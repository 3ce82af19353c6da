/*
 * Sorts IPv4 addresses by reach and puts the resulting class into words. classifyAddress decides
 * from the first two parts of a dotted address. addressClassWord gives a fixed word that
 * addressClassFromWord reads back, while addressClassText follows the user's language.
 */
#include "monitor/address_class.h"

#include "lang/lang.h"
#include "monitor/page_evaluation.h"

namespace korvelin::monitor {

AddressClass classifyAddress(QByteArrayView address)
{
    // The loop below subtracts '0' from whatever is not a dot, so it needs text that passed this
    // check.
    if (!isDottedAddress(address))
        return AddressClass::None;
    // The first two parts decide; zeros in front of a part are decimal.
    int parts[2] = {0, 0};
    int part = 0;
    for (const char c : address) {
        if (c == '.' && ++part == 2)
            break;
        if (c != '.')
            parts[part] = parts[part] * 10 + (c - '0');
    }
    const int a = parts[0];
    const int b = parts[1];
    if (a == 0 || a == 127 || a >= 224)
        return AddressClass::None;
    if (a == 100 && b >= 64 && b < 128)
        return AddressClass::Shared;
    // Both ends of the 172 range matter: 172.31 is still Private, 172.32 is Public.
    if (a == 10 || (a == 172 && b >= 16 && b < 32) || (a == 192 && b == 168) || (a == 169 && b == 254))
        return AddressClass::Private;
    return AddressClass::Public;
}

QByteArray addressClassWord(AddressClass addressClass)
{
    switch (addressClass) {
    case AddressClass::Public: return "public";
    case AddressClass::Shared: return "shared";
    case AddressClass::Private: return "private";
    case AddressClass::None: break;
    }
    return "none";
}

std::optional<AddressClass> addressClassFromWord(QByteArrayView word)
{
    // Comparing against addressClassWord keeps both directions in step. The match is exact, so
    // "Public" gives nullopt.
    for (const AddressClass c :
         {AddressClass::None, AddressClass::Public, AddressClass::Shared, AddressClass::Private}) {
        if (word == addressClassWord(c))
            return c;
    }
    return std::nullopt;
}

QString addressClassText(AddressClass addressClass)
{
    switch (addressClass) {
    // A public address needs no explanation, so its text is empty.
    case AddressClass::Public: return {};
    case AddressClass::Shared:
        return LangText(QStringLiteral("no public IPv4 address: the provider shares one"),
                        QStringLiteral("keine öffentliche IPv4-Adresse: der Anbieter teilt eine"));
    case AddressClass::Private:
        return LangText(QStringLiteral("a private address: the router sits behind another router"),
                        QStringLiteral("eine private Adresse: der Router hängt hinter einem anderen Router"));
    case AddressClass::None: break;
    }
    return LangText(QStringLiteral("no public address"), QStringLiteral("keine öffentliche Adresse"));
}

} // namespace korvelin::monitor
