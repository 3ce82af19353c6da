#pragma once

#include <QString>

namespace korvelin::settings {

// The tool's own settings, kept apart from the monitor's key (Windows:
// HKCU\Software\Orvane\Korvelin; elsewhere an INI file beside the monitor's
// store). Nothing writes them; a user or an administrator may.

// Address opened by the logo: the maker's redirect page, which forwards to
// the address in its "url" query (written unencoded).
QString webLink();

// Host (or host:port) of the definition upload endpoint. The environment
// variable KORVELIN_UPLOAD_HOST overrides the setting.
QString uploadHost();

} // namespace korvelin::settings
