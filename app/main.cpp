/*
 * Hands the command line to startProgram and returns its exit code.
 */
#include "app/program.h"

int main(int argc, char *argv[])
{
    return korvelin::startProgram(argc, argv);
}
