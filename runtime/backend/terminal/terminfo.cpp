/*
 * Answers the backend's few terminfo questions without touching the screen ncurses sets up later.
 * knownTerminal loads the entry into a throwaway TERMINAL and puts back whatever cur_term was
 * before, and the capability overloads read a string capability or fill its parameters in through
 * tiparm.
 */
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "backend/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace xb::term {

bool knownTerminal(const std::string& type, int fd) {
  int err = 0;
  TERMINAL* before = cur_term;
  if (setupterm(type.c_str(), fd, &err) != OK) return false;
  // Only a look-up: the screen set up later brings its own.
  TERMINAL* probe = cur_term;
  set_curterm(before);
  del_curterm(probe);
  return true;
}

std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr signals a missing capability with null and a name that is not a string capability
  // with (char*)-1; both give "".
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string capability(const std::string& cap, int p1) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), p1);
  return s ? s : "";
}

std::string capability(const std::string& cap, const char* p1, const char* p2) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), p1, p2);
  return s ? s : "";
}

}  // namespace xb::term
