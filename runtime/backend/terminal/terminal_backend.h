// The terminal backend: the same parts drawn in character cells through ncurses, at a fixed
// cell size of 8 x 16 pixels, so a form keeps its proportions. Keys (with the modifiers the
// terminal reports), UTF-8 text converted to CP850, mouse clicks where the terminal reports
// them, and resizing. The terminal is restored on every way out: the backend's end, exit(),
// Ctrl+C, SIGTERM, SIGHUP and the fatal signals.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace xb {

// Whether standard input and output are a terminal (the backend can run here).
bool terminalAvailable();

// A terminal backend on standard input and output, or null with one line saying why (not a
// terminal, TERM unset or unknown).
std::unique_ptr<Backend> makeTerminalBackend(std::string& whyNot);

// The same on other streams (a pseudo-terminal in a benchmark or a test). `term` is the
// terminal type; the signal handlers are left alone.
std::unique_ptr<Backend> makeTerminalBackend(FILE* in, FILE* out, const std::string& term,
                                             std::string& whyNot);

// What a terminal backend shows now, one UTF-8 string per row, after drawing whatever
// changed (for tests and benchmarks); empty for another backend.
std::vector<std::string> terminalScreen(Backend& b);

}  // namespace xb
