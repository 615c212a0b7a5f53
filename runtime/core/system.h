// What the runtime tells about itself, the application and the operating system, and the
// application's table of named variables.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace xb {

// Full path of the program (withPath) or its file name.
std::string AppName(bool withPath = false);
void setAppName(std::string fullPath);  // the entry point records argv[0]

// 3 for a GUI application; the terminal backend reports 2.
int AppType();
void setAppType(int type);

// Version() gives "major.minor"; Version(1..3) the components as texts.
std::string Version(int component = 0);
// The runtime's version number: major << 24 | minor << 16 | build.
uint32_t runtimeVersionNumber();
// Makes the runtime report another version number (0: the real one), for the start-up check
// and for output compared with an expected file; Version() follows it. A program started
// with XB_TEST_RUNTIME_VERSION (a number, 0x... allowed) in its environment reports that one.
void setReportedVersionForTesting(uint32_t version);

// The operating system's name and version.
std::string OS();
// Makes OS() answer a fixed text ("" goes back to the system's), for output compared with
// an expected file.
void setOSForTesting(std::string text);

// The wall clock: seconds since 1970 (UTC). A backend with a clock of its own (the
// headless one, whose time only moves when a script waits) installs it, so Date and Time
// agree with the backend's timers; nullptr goes back to the system clock.
using WallClock = std::function<double()>;
void setWallClock(WallClock clock);
double wallClock();
// Today by the wall clock, in local time, and the time of day as "hh:mm:ss".
Value Date();
std::string Time();

// Text of an operating-system error code (Windows numbering, errno mapped by osCodeOfErrno).
std::string DosErrorMessage(int osCode);
int osCodeOfErrno(int err);
// The same for a failure to open `path`: ENOENT whose directory is missing is path not found (3).
int osCodeOfPathErrno(int err, const std::string& path);

// Named application variables (visible by name to every routine).
bool MemVarExists(std::string_view name);
// An undefined name raises a run-time error naming it.
Value MemVarGet(std::string_view name);
// For code that may run before the application has made the variable: NIL when undefined.
Value MemVarGetOrNil(std::string_view name);
void MemVarPut(std::string_view name, const Value& v);
void MemVarRelease(std::string_view name);
void MemVarClear();

// Named application routines. The application registers them at start-up; toolkit code
// calls them by name (without regard to case) and so never links the application.
using Routine = std::function<Value(Args)>;
// Registers (or replaces) a routine; an empty function removes it.
void RoutineRegister(std::string_view name, Routine routine);
bool RoutineExists(std::string_view name);
// Calls the routine. A name nobody registered raises a run-time error naming it; the error
// block's answer (substitute) is the result.
Value RoutineCall(std::string_view name, Args args = {});
void RoutineClear();

}  // namespace xb
