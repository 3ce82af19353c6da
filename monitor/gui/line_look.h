#pragma once

#include "monitor/line_state.h"

#include <QColor>
#include <QIcon>

// The four faces the monitor's windows give the line: the tray picture and
// the timeline's bands use the same four, so a colour means one thing
// everywhere; the timeline has a fifth for the time nobody watched.
namespace korvelin::monitor {

enum class LineLook {
    Online,
    Offline,     // the line is down: offline, dialling failed, peer unreachable
    Unreachable, // the router did not answer
    Unknown,     // none of the definition's states, no definition, dialling
    NotObserved, // no monitor watched (timeline only)
};

LineLook lookOf(LineState state);

// The picture for the tray and the status window (drawn from SVG at the
// size asked for).
QIcon lookIcon(LineLook look);
// The colour of the look's band in the timeline.
QColor lookColour(LineLook look);
// The legend's words, in the user's language.
QString lookText(LineLook look);

// Registers the pictures (the library's resources are dropped by the
// linker unless someone asks for them).
void initMonitorGuiResources();

} // namespace korvelin::monitor
