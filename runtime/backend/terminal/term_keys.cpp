#include "backend/terminal/term_keys.h"

#include <array>
#include <charconv>
#include <string>

#include "core/text.h"
#include "ui/keys.h"

namespace xb::term {
namespace {

namespace vk = key::vk;

// Terminal modifier digits (as in xterm's "CSI 1;5D") to the runtime's modifier bits.
int modBitsOfDigit(int d) {
  if (d < 2 || d > 8) return -1;
  int m = d - 1, bits = 0;
  if (m & 1) bits += key::kShift;
  if (m & 2) bits += key::kAlt;
  if (m & 4) bits += key::kCtrl;
  return bits;
}

struct Named {
  std::string_view name;
  int vk;
  int mods;
};

// Keys ncurses has names of its own for.
constexpr std::array<Named, 30> kNamed = {{
    {"KEY_LEFT", vk::kLeft, 0},      {"KEY_RIGHT", vk::kRight, 0},
    {"KEY_UP", vk::kUp, 0},          {"KEY_DOWN", vk::kDown, 0},
    {"KEY_HOME", vk::kHome, 0},      {"KEY_END", vk::kEnd, 0},
    {"KEY_PPAGE", vk::kPrior, 0},    {"KEY_NPAGE", vk::kNext, 0},
    {"KEY_IC", vk::kInsert, 0},      {"KEY_DC", vk::kDelete, 0},
    {"KEY_SLEFT", vk::kLeft, key::kShift},   {"KEY_SRIGHT", vk::kRight, key::kShift},
    {"KEY_SR", vk::kUp, key::kShift},        {"KEY_SF", vk::kDown, key::kShift},
    {"KEY_SHOME", vk::kHome, key::kShift},   {"KEY_SEND", vk::kEnd, key::kShift},
    {"KEY_SPREVIOUS", vk::kPrior, key::kShift}, {"KEY_SNEXT", vk::kNext, key::kShift},
    {"KEY_SIC", vk::kInsert, key::kShift},   {"KEY_SDC", vk::kDelete, key::kShift},
    // Keypad keys with NumLock off, by the names terminals give them.
    {"KEY_A1", vk::kHome, 0},        {"KEY_A3", vk::kPrior, 0},
    {"KEY_B2", 0x0C, 0},             {"KEY_C1", vk::kEnd, 0},
    {"KEY_C3", vk::kNext, 0},        {"KEY_FIND", vk::kHome, 0},
    {"KEY_SELECT", vk::kEnd, 0},     {"KEY_BEG", vk::kHome, 0},
    {"KEY_SBEG", vk::kHome, key::kShift}, {"KEY_SFIND", vk::kHome, key::kShift},
}};

// Extended capability stems ("kLFT5" = stem "kLFT", modifier 5).
struct Stem {
  std::string_view stem;
  int vk;
};
constexpr std::array<Stem, 10> kStems = {{
    {"kLFT", vk::kLeft}, {"kRIT", vk::kRight}, {"kUP", vk::kUp},   {"kDN", vk::kDown},
    {"kHOM", vk::kHome}, {"kEND", vk::kEnd},   {"kPRV", vk::kPrior}, {"kNXT", vk::kNext},
    {"kIC", vk::kInsert}, {"kDC", vk::kDelete},
}};

}  // namespace

int keyCodeOfName(std::string_view name) {
  for (const Named& n : kNamed)
    if (n.name == name) return key::virt(n.vk, n.mods);
  if (name == "KEY_BTAB") return key::kShiftTab;
  if (name == "KEY_BACKSPACE") return key::kBackspace;
  if (name == "KEY_ENTER") return key::kEnter;
  // "KEY_F(n)": F13-F24 are Shift+F1-F12 on xterm-like terminals, F25-F36 Ctrl, F37-F48
  // Ctrl+Shift, F49-F60 Alt, F61-F63 Alt+Shift.
  if (name.size() > 7 && name.substr(0, 6) == "KEY_F(" && name.back() == ')') {
    int n = 0;
    auto digits = name.substr(6, name.size() - 7);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 63) return 0;
    static constexpr int kGroupMods[] = {0, key::kShift, key::kCtrl, key::kCtrl + key::kShift,
                                         key::kAlt, key::kAlt + key::kShift};
    return key::virt(vk::kF1 + (n - 1) % 12, kGroupMods[(n - 1) / 12]);
  }
  // Extended capabilities: a stem and a modifier digit.
  if (name.size() >= 3 && name[0] == 'k') {
    int mods = modBitsOfDigit(name.back() - '0');
    if (mods < 0) return 0;
    auto stem = name.substr(0, name.size() - 1);
    for (const Stem& s : kStems)
      if (s.stem == stem) return key::virt(s.vk, mods);
  }
  return 0;
}

std::vector<KeySequence> xtermKeySequences() {
  std::vector<KeySequence> out;
  // CSI 1;m X for the cursor keys and Home/End, CSI n;m ~ for the editing keys.
  struct Letter {
    char final;
    int vk;
  };
  static constexpr Letter kLetters[] = {{'A', vk::kUp},   {'B', vk::kDown}, {'C', vk::kRight},
                                        {'D', vk::kLeft}, {'H', vk::kHome}, {'F', vk::kEnd}};
  struct Tilde {
    int n;
    int vk;
  };
  static constexpr Tilde kTildes[] = {{2, vk::kInsert}, {3, vk::kDelete}, {5, vk::kPrior}, {6, vk::kNext}};
  // F1-F4 are SS3 P..S alone and CSI 1;m P..S with modifiers; F5-F12 CSI n~.
  static constexpr int kFn[] = {0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int m = 2; m <= 8; ++m) {
    int mods = modBitsOfDigit(m);
    std::string ms = std::to_string(m);
    for (const Letter& l : kLetters) out.push_back({"\033[1;" + ms + l.final, key::virt(l.vk, mods)});
    for (const Tilde& t : kTildes) out.push_back({"\033[" + std::to_string(t.n) + ";" + ms + "~", key::virt(t.vk, mods)});
    for (int f = 0; f < 12; ++f) {
      std::string seq = f < 4 ? "\033[1;" + ms + static_cast<char>('P' + f)
                              : "\033[" + std::to_string(kFn[f]) + ";" + ms + "~";
      out.push_back({seq, key::virt(vk::kF1 + f, mods)});
    }
  }
  // Unmodified keys in their other spellings (normal and application cursor mode, the
  // VT220 Home/End of tmux and screen, rxvt's).
  for (const Letter& l : kLetters) {
    out.push_back({std::string("\033[") + l.final, key::virt(l.vk)});
    out.push_back({std::string("\033O") + l.final, key::virt(l.vk)});
  }
  for (auto [seq, v] : {std::pair{"\033[1~", vk::kHome}, std::pair{"\033[4~", vk::kEnd},
                        std::pair{"\033[7~", vk::kHome}, std::pair{"\033[8~", vk::kEnd}})
    out.push_back({seq, key::virt(v)});
  for (int f = 0; f < 4; ++f) out.push_back({std::string("\033O") + static_cast<char>('P' + f), key::virt(vk::kF1 + f)});
  for (int f = 4; f < 12; ++f) out.push_back({"\033[" + std::to_string(kFn[f]) + "~", key::virt(vk::kF1 + f)});
  out.push_back({"\033[Z", key::kShiftTab});
  return out;
}

int keyCodeOfChar(char32_t ch, bool alt, bool& refused) {
  refused = false;
  if (alt) {
    // Alt with a letter or digit; Alt+Tab and the like belong to the desktop.
    if (ch >= 'a' && ch <= 'z') return key::virt(static_cast<int>(ch - 'a') + 'A', key::kAlt);
    if (ch >= 'A' && ch <= 'Z') return key::virt(static_cast<int>(ch - 'A') + 'A', key::kAlt + key::kShift);
    if (ch >= '0' && ch <= '9') return key::virt(static_cast<int>(ch), key::kAlt);
    if (ch == 27) return key::kEsc;  // Esc pressed twice: the second is still Esc
    return 0;
  }
  if (ch == 127) return key::kBackspace;                       // what Backspace sends
  if (ch == 0) return key::virt(vk::kSpace, key::kCtrl);       // Ctrl+Space
  if (ch == 31) return key::virt(vk::kSubtract, key::kCtrl);   // Ctrl+- on xterm
  if (ch < 32) return static_cast<int>(ch);                    // Tab, Enter, Esc, Ctrl+letter
  if (auto c = unicodeToCp(ch)) return *c;
  refused = true;
  return 0;
}

}  // namespace xb::term
