#include "platform/font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace korvelin {

// FcInit is thread-safe and loads the configuration only once; Qt's font
// database later finds it loaded. Without a thread the start is only slower.
FontSystemWarmUp::FontSystemWarmUp()
{
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
    }
}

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
