#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

namespace korvelin::http {

// An HTTP answer as far as the client uses it.
struct Answer {
    // 0 when the bytes do not begin with a status line ("HTTP/x.y nnn"):
    // such an answer is all body, as from a server of before HTTP/1.0. (A
    // status line "000" gives 0 too, with its header and body split off.)
    int status = 0;
    QByteArray reason;
    // In the order received; names and values without surrounding blanks.
    QList<QPair<QByteArray, QByteArray>> headers;
    // The bytes after the blank line, cut to Content-Length when more came.
    QByteArray body;

    // The value of the first header line of that name (any letter case);
    // empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

// Splits the bytes of an answer. Takes any bytes at all (a cut-off answer,
// garbage, no bytes): what is missing stays empty. Lines may end with CR LF
// or LF alone.
Answer parseAnswer(QByteArrayView bytes);

// The size in bytes of the whole answer once the bytes received so far tell
// it: a complete header with a Content-Length. Otherwise the answer ends when
// the server closes the connection, and this gives nullopt.
std::optional<qsizetype> answerSize(QByteArrayView receivedSoFar);

} // namespace korvelin::http
