#pragma once

#include <QString>

namespace korvelin {

// The text of a failed connection as the HTTP client reports it: the
// system's description of the socket error, " (Error #", its number, ")",
// e.g. "Connection refused (Error #111)". The description is always the
// English one, whatever the user's locale, so that the texts stay the same
// in both languages like the platform's other texts.
QString socketErrorText(int error);

} // namespace korvelin
