/*
 * Loads libcurl at the first call and hands each caller the same table of function pointers. The
 * work under the once flag runs a single time per process, so its outcome is final: a failed load
 * is not tried again, and later calls report the same reason. `loaded` is set only after the
 * symbols were found and libcurl was initialised.
 */
#include "platform/curl_library.h"

#include "platform/library_symbol.h"

#include <dlfcn.h>
#include <mutex>

namespace korvelin {

const CurlLibrary *curlLibrary(const char **error)
{
    static CurlLibrary library;
    static const CurlLibrary *loaded = nullptr;
    static const char *failure = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure = dlerror();
            return;
        }
        CurlLibrary &l = library;
        // The chain stops at the first symbol that fails to resolve. The table may then be half
        // filled, but `loaded` stays null, so no caller gets to see it.
        const bool complete = resolveSymbol(handle, "curl_global_init", l.global_init)
            && resolveSymbol(handle, "curl_easy_init", l.easy_init)
            && resolveSymbol(handle, "curl_easy_cleanup", l.easy_cleanup)
            && resolveSymbol(handle, "curl_easy_setopt", l.easy_setopt)
            && resolveSymbol(handle, "curl_easy_getinfo", l.easy_getinfo)
            && resolveSymbol(handle, "curl_easy_send", l.easy_send)
            && resolveSymbol(handle, "curl_easy_recv", l.easy_recv)
            && resolveSymbol(handle, "curl_multi_init", l.multi_init)
            && resolveSymbol(handle, "curl_multi_cleanup", l.multi_cleanup)
            && resolveSymbol(handle, "curl_multi_add_handle", l.multi_add_handle)
            && resolveSymbol(handle, "curl_multi_remove_handle", l.multi_remove_handle)
            && resolveSymbol(handle, "curl_multi_perform", l.multi_perform)
            && resolveSymbol(handle, "curl_multi_poll", l.multi_poll)
            && resolveSymbol(handle, "curl_multi_info_read", l.multi_info_read);
        if (!complete) {
            failure = "libcurl.so.4 lacks a function this program needs";
            return;
        }
        // Once per process, before any other call, as libcurl wants.
        l.global_init(CURL_GLOBAL_DEFAULT);
        loaded = &library;
    });
    // On success *error is left as it was.
    if (!loaded && error)
        *error = failure;
    return loaded;
}

} // namespace korvelin
