// Placeholder until the HTTP client lands.
#include "platform/http_client.h"
#include "platform/errors.h"
namespace korvelin {
HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;
QByteArray HttpClient::get(const QByteArray &) { throw PlatformError(QStringLiteral("not yet")); }
}
