#pragma once

#include <QString>

#include <optional>

// Questions on a terminal: the prompt on standard output, the answer one
// line of standard input. Works on a pipe too (a scripted setup), where
// nothing is echoed anyway.
namespace tgwatch {

// The line without its line end, or nullopt at the end of the input.
std::optional<QString> askLine(const QString &prompt);

// The same with the terminal's echo off while the user types (a password):
// on again after the line, also when the user breaks off with Ctrl+C.
std::optional<QString> askSecret(const QString &prompt);

} // namespace tgwatch
