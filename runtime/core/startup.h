// How an application starts and ends: its start record with the system procedures, the
// list of exit procedures, and the exit code.
#pragma once
#include <functional>
#include <vector>

namespace xb {

// A procedure of the start record: no arguments, no result.
using Procedure = std::function<void()>;

// The procedures an application starts with, run by runStartRecord in a fixed order.
struct StartRecord {
  Procedure errorSys;  // installs the error handler; runs first, so later failures reach it
  // Loads the database engines and sets the date format.
  Procedure dbeSys;
  // The application's own set-up.
  Procedure appSys;
  // The main procedure.
  Procedure main;
  // Registers the application's exit procedures (addExitProcedure).
  Procedure registerExits;
  // Registers what is found by name: the classes of every library the application links
  // (registerUiClasses, registerEditClasses, ...; the core's own are always registered)
  // and the application's routines (RoutineRegister).
  Procedure registerNames;
};

// Runs the record: registerNames, registerExits, errorSys, dbeSys, appSys, main; then the exit
// procedures, in the order they were added. QUIT anywhere (also inside an exit procedure)
// ends the step it is in; a Break with no recovery point left ends the application with
// exit code 1. Returns the exit code: ErrorLevel().
int runStartRecord(const StartRecord& record);

// Adds an exit procedure, run when the application ends.
void addExitProcedure(Procedure p);
// Forgets every exit procedure (tests).
void clearExitProcedures();

}  // namespace xb
