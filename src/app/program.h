#pragma once

namespace keppora::app {

// The whole program: reads the command line, chooses the data folder, makes sure only one
// copy runs on it, asks for the administrator password (or, on a first start, has one set),
// and runs the counter until its window is closed. Gives the exit code: 0, 1 when the program
// cannot start, 2 for a wrong command line.
int RunProgram(int argc, char* argv[]);

}  // namespace keppora::app
