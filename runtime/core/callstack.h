// The application's call stack, read from the real machine stack: routine names and
// source lines, innermost first, the runtime's own frames left out.
#pragma once
#include <string>

// Keeps a block made in code compiled with inlining (the toolkit libraries) in a frame of
// its own, so the call stack names it: [captures](Args a) XB_BLOCK_FRAME -> Value { ... }
#define XB_BLOCK_FRAME __attribute__((noinline))

namespace xb {

// Level 0 is the routine that calls ProcName; an empty name ends the stack.
// Methods read "Class:Method", code blocks "(b)" + the routine that made them.
std::string ProcName(int level = 0);
int ProcLine(int level = 0);

// Turns a demangled C++ function name into the name ProcName reports (tests use it).
std::string routineName(const std::string& demangled);

// Whether code in this source file is the application's (the toolkit's included), so its
// frames are listed: not the runtime's own files, the system's or the installed runtime
// headers (tests use it).
bool isApplicationSource(const std::string& file);

}  // namespace xb
