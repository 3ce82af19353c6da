#pragma once

#include <QByteArray>
#include <QString>

// "Start with the desktop": an XDG autostart entry for the monitor,
// $XDG_CONFIG_HOME/autostart/tgwatch.desktop (~/.config/autostart when the
// variable is unset or not an absolute path). Desktops start every entry of
// that folder at login unless it says Hidden=true (or, on GNOME,
// X-GNOME-Autostart-enabled=false).
namespace korvelin::monitor {

QString autostartPath();

// The entry's text for a program path: the path quoted as the desktop-entry
// format wants it in Exec. Nothing for a path that Exec cannot hold (a line
// break in it).
QByteArray autostartEntry(const QString &program);

// Whether the entry exists and is not switched off.
bool isAutostartEnabled();

// Writes the entry (whole or not at all, never a half file) or removes it.
// False, with the reason in the user's language, when that failed; the
// entry is then as it was.
bool setAutostart(bool on, const QString &program, QString *error);

} // namespace korvelin::monitor
