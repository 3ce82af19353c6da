#pragma once

#include <QString>

namespace korvelin {

class HttpClient;

namespace upload {

// Sends the definition named by the caption to the maker's upload endpoint:
// asks for the user's e-mail address, builds the definition's upload text,
// sends it with the address in one GET request, and shows the server's
// answer. A refused address ends it silently; a failed request raises the
// client's PlatformError.
void sendDefinition(const QString &caption, HttpClient &client);

} // namespace upload
} // namespace korvelin
