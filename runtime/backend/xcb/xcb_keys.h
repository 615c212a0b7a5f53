// X key presses (keysyms from xkbcommon) as the runtime's key codes. Characters come from
// the key's text (xkbcommon, compose included); this table gives the other keys.
#pragma once
#include <xkbcommon/xkbcommon.h>

namespace xb::xcb {

struct KeyMods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;      // either Alt
  bool leftAlt = false;  // the left Alt key is held (the right one is AltGr on many layouts)
  bool altGr = false;    // the third level (ISO_Level3_Shift, Mode_switch)
};

// The key code of a press; `sym` is the keysym with the modifiers applied, `base` the key's
// first-level keysym. 0 when the key gives nothing by itself: its text is typed (letters,
// digits, the keypad's digits with NumLock), or it is a lone modifier.
int keyCodeOf(xkb_keysym_t sym, xkb_keysym_t base, const KeyMods& mods);

// Whether the keysym is a modifier key (Shift, Control, Alt, AltGr, Lock ...).
bool isModifierKey(xkb_keysym_t sym);

}  // namespace xb::xcb
