#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// What an address the monitor reports means for the line, whichever source
// gave it (the status page or the router's own answer):
//
//   public   an address the internet can reach the line at;
//   shared   100.64.0.0/10: the provider's carrier-grade NAT; the line has
//            no public IPv4 address of its own, and a dynamic-DNS name that
//            points there reaches nobody;
//   private  10/8, 172.16/12, 192.168/16 and link-local 169.254/16: the
//            router sits behind another router (or has no lease yet);
//   none     no address, or one no line can have: 0/8 ("this network",
//            0.0.0.0 is how routers write "none"), loopback 127/8, multicast
//            and reserved 224/3, and text that is not a dotted address.
//
// 0/8 and 127/8 are "none" rather than "private": neither is a network
// behind which another router could sit, and both only ever stand on a
// page where a router has no outside address to show.
//
// isPublicAddress (page_evaluation.h) is exactly class Public; the hook's
// "previous address" is the last one of that class.
namespace korvelin::monitor {

enum class AddressClass { None, Public, Shared, Private };

AddressClass classifyAddress(QByteArrayView address);

// "public", "shared", "private", "none": for the JSON, the history, the
// status file and the hook's environment. Never translated.
QByteArray addressClassWord(AddressClass addressClass);
std::optional<AddressClass> addressClassFromWord(QByteArrayView word);

// What the class means, in the user's language ("no public IPv4 address:
// the provider shares one"); empty for a public address.
QString addressClassText(AddressClass addressClass);

} // namespace korvelin::monitor
