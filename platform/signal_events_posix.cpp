/*
 * Carries a signal from its handler through a pipe to a socket notifier, which runs the callback
 * on the event loop. Each onSignals() call makes one pipe for all its signals, so the callback is
 * not told which one arrived.
 */
#include "platform/signal_events.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvelin {

namespace {

// The pipe each signal writes to, plus one (0: none).
volatile sig_atomic_t g_pipeOf[NSIG] = {};

void onSignal(int signal)
{
    const int pipe = g_pipeOf[signal] - 1;
    if (pipe < 0)
        return;
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(pipe, &byte, 1);
    errno = saved;
}

} // namespace

void onSignals(std::initializer_list<int> signalNumbers, std::function<void()> handler)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    const int readEnd = ends[0];
    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readEnd, handler = std::move(handler)]() {
                         char bytes[16];
                         // Reads until the non-blocking pipe is empty, so signals that pile up
                         // before the loop runs give one callback; a blocking read end would hang
                         // here.
                         while (::read(readEnd, bytes, sizeof bytes) > 0) {}
                         handler();
                     });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : signalNumbers) {
        // Set before sigaction(), so a signal that arrives at once finds its pipe; descriptor 7 is
        // stored as 8.
        g_pipeOf[signal] = ends[1] + 1;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace korvelin
