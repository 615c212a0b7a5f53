// A line control that takes over from the plain one, as the masked edit field's does: a
// fixed "DD.MM.YYYY" template whose slots take digits only. Typing overwrites slots and
// steps over the dots, deleting blanks slots instead of removing characters, the caret
// never rests on a dot, and empty slots are shown as '_'.
#pragma once
#include <string>

#include "ui/editmodel.h"

namespace xb::test {

class MaskModel : public EditModel {
 public:
  MaskModel() { store("  .  .    ", 1, 1); }
  static bool isSlot(const std::string& t, int pos) { return pos >= 1 && pos <= static_cast<int>(t.size()) && t[static_cast<size_t>(pos - 1)] != '.'; }

  int replace(int from, int to, const std::string& ins) override {
    ++replaces;
    std::string t = text();
    int a = clamp(std::min(from, to)), b = clamp(std::max(from, to));
    for (int p = a; p < b; ++p)
      if (isSlot(t, p)) t[static_cast<size_t>(p - 1)] = ' ';
    int at = a, n = 0;
    for (char c : ins) {
      if (c < '0' || c > '9') continue;  // the template takes digits only
      while (at <= static_cast<int>(t.size()) && !isSlot(t, at)) ++at;
      if (at > static_cast<int>(t.size())) break;
      t[static_cast<size_t>(at - 1)] = c;
      ++at;
      ++n;
    }
    at = offDots(t, at);
    store(t, at, at);
    return n;
  }
  void placeCaret(int pos, bool extend) override {
    ++places;
    int c = offDots(text(), clamp(pos));
    store(extend ? anchor() : c, c);
  }
  std::string shownText() const override {
    std::string s = text();
    for (char& c : s)
      if (c == ' ') c = '_';
    return s;
  }

  int replaces = 0, places = 0;

 private:
  // A caret on a dot moves past it.
  static int offDots(const std::string& t, int pos) {
    while (pos <= static_cast<int>(t.size()) && t[static_cast<size_t>(pos - 1)] == '.') ++pos;
    return pos;
  }
};

}  // namespace xb::test
