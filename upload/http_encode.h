#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvelin::upload {

// Form-encodes the upload text byte by byte: A-Z, a-z and "*-.@_" stay, a
// blank becomes "+", every other byte (digits and bytes of 128 and above
// too) becomes "%XX" in upper case. The text ends at its first NUL byte.
QByteArray MyHttpEncode(QByteArrayView text);

} // namespace korvelin::upload
