/*
 * Entry point: passes argc and argv to RunProgram and returns its code.
 */
#include "app/program.h"

int main(int argc, char* argv[]) {
    return keppora::app::RunProgram(argc, argv);
}
