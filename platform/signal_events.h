#pragma once

#include <functional>
#include <initializer_list>

// Signals turned into calls on the event loop: the signal handler only
// writes a byte into a pipe, and the event loop reads it and calls the
// handler, where anything may be done. Once the application object exists;
// a later call for the same signal replaces the earlier one.
namespace korvelin {

void onSignals(std::initializer_list<int> signalNumbers, std::function<void()> handler);

} // namespace korvelin
