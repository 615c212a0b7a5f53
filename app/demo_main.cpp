// The demonstration program. It shows its form in a real window when a display is there;
// `--backend headless --script FILE` runs it without one, driven by a script.
#include "app/application.h"
#include "program/program.h"

int main(int argc, char** argv) {
  return xb::runProgram(argc, argv, [] { return applicationEntry(applicationStartRecord()); });
}
