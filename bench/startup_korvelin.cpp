// The program's own start, ended as soon as its main window is on the
// screen; paired with startup_floor.cpp to time the start against an empty
// Qt window. With KORVELIN_REPORT_MEMORY set it prints the peak resident
// memory (VmHWM) at the end.
//   time both as whole processes, paired: ./startup_korvelin against ./startup_floor
#include "app/program.h"
#include "startup_report.h"

int main(int argc, char *argv[])
{
    return korvelin::startProgram(argc, argv, [](QWidget &) { endWhenOnScreen("korvelin"); });
}
