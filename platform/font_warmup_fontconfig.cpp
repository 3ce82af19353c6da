#include "platform/font_warmup.h"

#include <fontconfig/fontconfig.h>

namespace korvelin {

// FcInit is thread-safe and loads the configuration only once; Qt's font
// database later finds it loaded.
FontSystemWarmUp::FontSystemWarmUp() : m_thread([] { FcInit(); }) {}

FontSystemWarmUp::~FontSystemWarmUp()
{
    wait();
}

void FontSystemWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace korvelin
