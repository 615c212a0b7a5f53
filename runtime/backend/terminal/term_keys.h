// Terminal keys as the runtime's key codes. ncurses names every key it decodes
// (keyname: "KEY_LEFT", "KEY_F(4)", "KEY_BTAB") and, with the terminal's extended
// capabilities, the keys with modifiers ("kLFT5" is Ctrl+Left: 2 Shift, 3 Alt, 4 Shift+Alt,
// 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt, 8 all three). The whole mapping is here, so the key
// table is one place as in the other backends.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xb::term {

// The key code of a key ncurses decoded, by its name; 0 for a key the runtime has no code
// for (mouse, resize, unknown).
int keyCodeOfName(std::string_view cursesName);

// The key code of a character ncurses read (Unicode; control characters included). `alt`:
// it came right after an Esc, which is how terminals send Alt. 0 when the character has no
// code: one CP850 cannot hold (`refused` is set then) or an Alt combination without one.
int keyCodeOfChar(char32_t ch, bool alt, bool& refused);

// The sequences xterm-like terminals (and tmux, whatever TERM says) send for keys with
// modifiers and the other spellings of Home, End and the arrows, with the key code each
// stands for. A terminal type whose description lacks some of them (screen-256color has no
// Ctrl+Left) gets them defined, so the keys still arrive.
struct KeySequence {
  std::string seq;
  int code;
};
std::vector<KeySequence> xtermKeySequences();

}  // namespace xb::term
