// What every forms program needs around its own code: a start record with the toolkit's
// classes and system procedures, and a main() that picks the backend from the command line.
#pragma once
#include <functional>

#include "core/startup.h"

namespace xb {

// A start record for a forms program: registers the classes of the runtime and of every
// toolkit library (edit field, controller, combo-box field, graphics functions), installs
// ERRORSYS, DBESYS and APPEXIT, and runs `main` as the main procedure. `registerNames`
// adds the program's own routines (RoutineRegister) after the classes.
StartRecord formsStartRecord(Procedure main, Procedure registerNames = {});

// The program's entry, called from main(): reads `--backend xcb|sdl|terminal|headless`
// (or XB_BACKEND) and `--script FILE`, installs that backend (by default a window on X11,
// else SDL's, else the terminal without a display; headless when a script is given), calls `run` and returns its exit code. A scripted run whose script
// failed (an expectation that did not hold, an unanswered message box) returns 3 instead
// of 0; bad arguments print the usage and return 2 without calling `run`.
int runProgram(int argc, char** argv, const std::function<int()>& run);

}  // namespace xb
