// Korvelin's own start, ended the moment its main window is shown: the
// start tests run it many times over.
#include "app/program.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    return korvelin::startProgram(argc, argv, [](QWidget &) {
        std::fflush(stderr);
        ::_exit(0);
    });
}
