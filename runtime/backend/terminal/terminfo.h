// The few terminfo look-ups the terminal backend makes outside ncurses' screen handling.
// Kept apart because <term.h> defines a macro for every capability name (lines, tone...).
#pragma once
#include <string>

namespace xb::term {

// Whether the terminal type has a terminfo entry (checked without ending the program, as
// newterm() on an unknown type may).
bool knownTerminal(const std::string& type, int fd);
// A string capability of the current terminal, "" when it has none.
std::string capability(const char* name);
// A capability with parameters filled in.
std::string capability(const std::string& cap, int p1);
std::string capability(const std::string& cap, const char* p1, const char* p2);

}  // namespace xb::term
