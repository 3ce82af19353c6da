#pragma once

#include "monitor/router_transport.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tgwatch {

struct TelnetOutcome {
    bool succeeded = false;
    QByteArray reason; // never holds what was sent
    korvelin::monitor::FetchFailure failure = korvelin::monitor::FetchFailure::None;
};

// Connects to host:port and types the keystrokes as a person at a telnet
// prompt would: before each piece it lets the router answer (until it has
// been quiet for a moment), refusing every telnet option the router offers.
// All of it within timeLimitMs.
TelnetOutcome sendKeystrokes(const QString &host, int port, const QList<QByteArray> &keystrokes,
                             int timeLimitMs);

} // namespace tgwatch
