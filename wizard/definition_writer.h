#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvelin::wizard {

// The wizard's fields as the writer takes them, as typed.
struct DefinitionFields {
    QString beforeIp;        // Edit5
    QString afterIp;         // Edit6
    QString notOnlineCheck;  // Edit7
    QString isOnlineCheck;   // Edit8
    QString statusSite;      // Edit9
    QString brand;           // Edit10
    QString name;            // Edit11: the section name
    QString domain;          // Edit12
    QString disconnect;      // Edit13
    QString connectionType;  // "xDSL", "Modem", "Dynamic IP" or "Static IP"
};

// The page that a connect command opens to bring a line up: any outside
// address makes the router dial; this one always resolves and answers.
inline constexpr char kProviderAddress[] = "http://www.example.com";

// The 17 keys of a new definition, in the order they are written.
QList<QPair<QByteArray, QByteArray>> definitionKeys(const DefinitionFields &fields, QDate today);

// Why the catalogue cannot hold these fields, in the user's language and
// naming the field by its caption: a line break in any field, "]" in the
// name. nullopt when it can.
std::optional<QString> refusedField(const DefinitionFields &fields);

// Writes the definition into the catalogue in one replace of the file: all
// 17 keys or none. Raises the INI service's error when the file cannot be
// written (or holds a value refusedField names).
void writeDefinition(const DefinitionFields &fields, QDate today);

} // namespace korvelin::wizard
