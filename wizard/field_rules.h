#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvelin::wizard {

// Detect may start once the address holds three dots with something after
// the third, and a status page is given.
bool detectRuleAllows(const QString &routerAddress, const QString &statusPage);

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
