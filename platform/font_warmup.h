#pragma once

#include <thread>

namespace korvelin {

// Loads the system's font configuration on a second thread while the
// application object connects to the display. The font system is first
// needed when the windows are built; on Linux its configuration (dozens of
// XML files and the font caches) is the largest single cost of the start,
// and the display connection leaves the processor idle for about as long.
// The warm-up touches nothing of Qt; wait() returns once it is done.
class FontSystemWarmUp {
public:
    FontSystemWarmUp();
    ~FontSystemWarmUp();
    FontSystemWarmUp(const FontSystemWarmUp &) = delete;
    FontSystemWarmUp &operator=(const FontSystemWarmUp &) = delete;

    void wait();

private:
    std::thread m_thread;
};

} // namespace korvelin
