#pragma once

#include <QString>

namespace tgwatch {

// How the router is reached, as the registry value "LanIP" holds it: the bare
// address, or user name, ":", password, "@" and address, with an empty user
// name written as "%20". Nothing in it is escaped, so the first "@" and the
// first ":" are the separators, as the configuration tool reads them back.
struct RouterAccess {
    QString user;
    QString password;
    QString address;

    // Basic authentication is sent only with a password: the tool stores a
    // user name without a password as the bare address anyway.
    bool hasCredentials() const { return !password.isEmpty(); }
};

RouterAccess parseLanIp(const QString &lanIp);

// A host name or address, optionally followed by ":" and a port number of one
// to five digits ("[...]" around an IPv6 address). Nothing else may follow a
// ":": a value stored without "@" must not pass a password on as a port.
bool isHostAndPort(const QString &address);

} // namespace tgwatch
