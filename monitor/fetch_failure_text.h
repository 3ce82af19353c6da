#pragma once

#include "monitor/router_transport.h"

#include <QString>

namespace korvelin::monitor {

// Why a fetch brought no page, in the user's language: a table of our own
// for the system's reasons (connection refused, timed out, name not found,
// ...), never the transfer library's English inside a German sentence. An
// error status keeps the router's own status line, which is the router's
// words, not ours.
QString fetchFailureText(const FetchResult &result);

} // namespace korvelin::monitor
