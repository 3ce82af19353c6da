#pragma once

#include <curl/curl.h>

namespace korvelin {

// libcurl, loaded on first use instead of at program start: it brings some
// two dozen libraries of its own (TLS, Kerberos, LDAP, ...), and loading
// them costs every start a noticeable part of its time, while only an upload
// needs them.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_send) easy_send;
    decltype(&::curl_easy_recv) easy_recv;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
};

// The loaded library (initialised once), or nullptr when it cannot be
// loaded; then *error says why.
const CurlLibrary *curlLibrary(const char **error);

} // namespace korvelin
