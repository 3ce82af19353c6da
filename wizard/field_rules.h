#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace korvelin::wizard {

// Detect may start once the address holds three dots with something after
// the third, and a status page is given.
bool detectRuleAllows(const QString &routerAddress, const QString &statusPage);

// How the monitor reaches the router, as stored in the registry value
// "LanIP": the bare address, or user ":" password "@" address, with "%20"
// for an empty user. A user name without a password is not stored.
QString buildLanIp(const QString &user, const QString &password, const QString &address);

// The fields restored from a stored "LanIP" value. A field that the value
// does not set is nullopt (and keeps its text).
struct LanAccess {
    QString address;
    std::optional<QString> user;
    std::optional<QString> password;
};
LanAccess splitLanIp(const QString &lanIp);

// Whether a section of the catalogue has exactly this name (letter case
// counts; the catalogue itself would match without regard to case).
bool nameTaken(const QList<QByteArray> &sectionNames, const QString &name);

// Insert may run when every required field holds at least one character
// (blanks count) and the name is not taken.
struct InsertFields {
    QString beforeIp, afterIp, notOnlineCheck, isOnlineCheck, statusSite, shortName,
        name, makerUrl;
};
bool insertRuleAllows(const InsertFields &fields, bool taken);

} // namespace korvelin::wizard
