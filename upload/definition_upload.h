#pragma once

#include <QString>

#include <functional>

namespace korvelin {

class HttpClient;

namespace upload {

// Sends the definition named by the caption to the maker's upload endpoint:
// asks for the user's e-mail address, builds the definition's upload text,
// sends it with the address in one GET request, and shows (a screenful of)
// the server's answer. A refused address is explained and ends it; a failed
// request raises the client's PlatformError. waiting(true) is called before
// the request and waiting(false) after it, also when it fails.
void sendDefinition(const QString &caption, HttpClient &client,
                    const std::function<void(bool waiting)> &waiting = {});

} // namespace upload
} // namespace korvelin
