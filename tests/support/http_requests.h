#pragma once

#include "support/local_http_server.h"

#include "platform/errors.h"
#include "platform/http_client.h"

#include <QByteArray>
#include <QString>

namespace korvelin::testing {

inline QByteArray urlOf(const LocalHttpServer &server, QByteArrayView target)
{
    return "http://" + server.hostAndPort().toLatin1() + target.toByteArray();
}

// The failure text of a request, or what it returned when it did not fail.
inline QString failureOf(HttpClient &client, const QByteArray &url)
{
    try {
        const QByteArray body = client.get(url);
        return QStringLiteral("<no failure, body \"%1\">").arg(QString::fromLatin1(body));
    } catch (const PlatformError &error) {
        return error.message();
    }
}

} // namespace korvelin::testing
