#pragma once

#include <QByteArray>
#include <QString>

namespace korvelin::upload {

// The address check of the input box: some text, then exactly one "@", and
// a "." somewhere after it ("jane.doe@example.org"). Deliberately loose: the
// maker answers by mail and only needs something that looks like an address.
bool isAcceptedAddress(const QString &address);

// "/download/sendini.php4?Ini=" + encoded text + "&Mail=" + address. The
// address goes in as the user typed it ("+" and "&" too, which the receiver
// expects); only what would break the request line (blanks, control
// characters, bytes of 128 and above of its Windows-1252 form) is written as
// "%XX".
QByteArray requestTarget(const QByteArray &encodedText, const QString &address);

// "http://" + endpoint host + target.
QByteArray requestAddress(const QString &host, const QByteArray &target);

} // namespace korvelin::upload
