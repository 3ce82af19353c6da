#pragma once

#include <QString>
#include <optional>

// The registry value "LanIP", which tells the monitor how to reach the
// router: the bare address, or user ":" password "@" address, with "%20" for
// an empty user name. Nothing in it is escaped, so the first "@" and the
// first ":" are the separators.
namespace korvelin::monitor {

// A user name without a password is not stored.
QString buildLanIp(const QString &user, const QString &password, const QString &address);

// The parts of a stored value. A part the value does not hold is nullopt.
struct LanAccess {
    QString address;
    std::optional<QString> user;
    std::optional<QString> password;
};
LanAccess splitLanIp(const QString &lanIp);

} // namespace korvelin::monitor
