// Puts keysyms into the X server's keymap, each on a keycode that has none. xdotool then
// finds them there; otherwise it binds a spare keycode for each such key it presses and
// takes it back right after, and a busy program that reads the new keymap only then sees
// the key as nothing.
//
//   x11_keymap KEYSYM...      e.g. x11_keymap dead_acute adiaeresis EuroSign
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_keymap: cannot open the display\n");
    return 1;
  }
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(d, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  std::vector<bool> used(static_cast<size_t>(maxCode - minCode + 1));
  for (size_t i = 0; i < used.size(); ++i)
    for (int j = 0; j < perCode; ++j)
      if (map[i * static_cast<size_t>(perCode) + static_cast<size_t>(j)] != NoSymbol) used[i] = true;
  XFree(map);
  int rc = 0;
  for (int a = 1; a < argc; ++a) {
    KeySym sym = XStringToKeysym(argv[a]);
    if (sym == NoSymbol) {
      std::fprintf(stderr, "x11_keymap: no keysym '%s'\n", argv[a]);
      rc = 2;
      continue;
    }
    if (XKeysymToKeycode(d, sym)) continue;  // there already
    size_t free = used.size();
    while (free > 0 && used[free - 1]) --free;
    if (free == 0) {
      std::fprintf(stderr, "x11_keymap: no free keycode for '%s'\n", argv[a]);
      rc = 1;
      continue;
    }
    used[free - 1] = true;
    KeySym both[2] = {sym, sym};  // with and without Shift
    XChangeKeyboardMapping(d, minCode + static_cast<int>(free) - 1, 2, both, 1);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return rc;
}
