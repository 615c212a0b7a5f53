// The demonstration program. It shows its form in a real window when a display is there,
// in the terminal when there is none and it runs in one; `--backend headless --script FILE`
// runs it without either, driven by a script.
#include "app/application.h"
#include "program/program.h"

int main(int argc, char** argv) {
  return xb::runProgram(argc, argv, [] { return applicationEntry(applicationStartRecord()); });
}
