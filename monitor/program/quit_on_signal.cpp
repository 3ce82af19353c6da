/*
 * Turns the three ending signals into a normal exit with code 0.
 */
#include "quit_on_signal.h"

#include "platform/signal_events.h"

#include <QCoreApplication>

#include <csignal>

namespace tgwatch {

void quitOnSignals()
{
    korvelin::onSignals({SIGTERM, SIGINT, SIGHUP}, [] { QCoreApplication::exit(0); });
}

} // namespace tgwatch
