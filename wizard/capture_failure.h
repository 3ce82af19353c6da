#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korvelin::wizard {

// What the wizard knows of one capture run: the monitor's exit code (-1 when
// it did not end by itself) and the lines the monitor wrote in front of the
// page (empty when it wrote no capture file).
struct CaptureOutcome {
    int exitCode = 0;
    QList<QByteArray> headerLines;
};

// Why a capture failed, told to the user in the user's language, or nullopt
// when it did not fail. The monitor ends with 0 when it captured the page;
// otherwise its "Result:" line says why (the router refused the connection,
// did not answer, refused the password, has no such page). routerAddress and
// statusPage are what the user typed, named in the message.
std::optional<QString> captureFailureText(const CaptureOutcome &outcome,
                                          const QString &routerAddress,
                                          const QString &statusPage);

} // namespace korvelin::wizard
