#pragma once

#include <QStringList>

// `tgwatch explain FILE`: evaluates a saved status page (a capture file or
// any HTML file) with the active definition and prints each rule's finding,
// so that a user sees why a definition reads a page as it does.
// Exit codes: 0 explained, 2 wrong arguments or an unreadable file, 7 no
// definition active (or one without a status page).
namespace tgwatch {

int runExplain(const QStringList &arguments);
const char *explainUsage();

} // namespace tgwatch
