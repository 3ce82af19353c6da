#pragma once

#include <functional>

class QApplication;
class QWidget;

namespace korvelin {

// What every process showing our windows sets up once QApplication exists:
// application name, embedded resources, the widget dialogs, the desktop's
// shell, the design font's substitutes.
void prepareApplication();

// The program after QApplication exists: creates the main window (whose
// start-up sequence runs then), runs the wizard's start-up reads (its window
// is built when New first opens it), shows the main window
// centred and runs the message loop until it closes. whenShown, if given,
// runs once the main window is on the screen (used to time the start).
int runProgram(QApplication &application, const std::function<void(QWidget &)> &whenShown = {});

// The whole program from main(): another thread loads the font
// configuration while QApplication connects to the display. (The main
// window's first pictures were drawn at build time: resources/prerendered.h.)
int startProgram(int &argc, char **argv, const std::function<void(QWidget &)> &whenShown = {});

} // namespace korvelin
