// The program's own start, ended as soon as its main window is on the
// screen; paired with startup_floor.cpp to time the start against an empty
// Qt window. Prints the peak resident memory (VmHWM) at the end.
//   farm-bench-like timer: <timer> --vs ./startup_floor -- ./startup_korvelin
#include "app/program.h"
#include "startup_report.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int result = korvelin::runProgram(application, [](QWidget &) { QApplication::quit(); });
    reportPeakMemory("korvelin");
    return result;
}
