#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvelin::wizard {

// Detect may start once the address holds three dots with something after
// the third, and a status page is given.
bool detectRuleAllows(const QString &routerAddress, const QString &statusPage);

// Whether a section of the catalogue has this name as the INI service would
// store and find it: without blanks around it, letter case of A-Z ignored.
// (Otherwise "Test 1 " would pass and then rewrite [Test 1].)
bool nameTaken(const QList<QByteArray> &sectionNames, const QString &name);

// Insert may run when every required field holds at least one character
// (blanks count) and the name is not taken. "AfterIP" may be empty: the
// monitor then takes the address up to its last digit, which is what a line
// end after the address reads back as.
struct InsertFields {
    QString beforeIp, afterIp, notOnlineCheck, isOnlineCheck, statusSite, shortName,
        name, makerUrl;
};
bool insertRuleAllows(const InsertFields &fields, bool taken);

} // namespace korvelin::wizard
