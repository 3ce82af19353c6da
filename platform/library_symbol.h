#pragma once

#include <dlfcn.h>

namespace korvelin {

// Sets `function` to the function `name` of a library opened with dlopen;
// false where the library has none. The type comes from the library's own
// header (decltype(&::name)), so a call through it is checked as a direct
// one would be.
template <typename Function> bool resolveSymbol(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace korvelin
