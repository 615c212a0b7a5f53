#include "backend/xcb/xcb_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>

#include "ui/keys.h"

namespace xb::xcb {
namespace {

namespace vk = key::vk;

// One row per key that gives a code. `vk` is the Windows virtual-key code; `chr` a
// character code used instead when the key has no modifier (Tab, Enter, Esc, Backspace).
// The keypad's keys with NumLock off are their own keysyms (KP_Home ...); with NumLock on
// they are digits, which are typed.
struct Row {
  xkb_keysym_t sym;
  int vk;
  int chr;
};

constexpr std::array<Row, 47> kTable = {{
    {XKB_KEY_BackSpace, 0x08, key::kBackspace},
    {XKB_KEY_Tab, 0x09, key::kTab},
    {XKB_KEY_ISO_Left_Tab, 0x09, key::kTab},  // Shift+Tab
    {XKB_KEY_Return, 0x0D, key::kEnter},
    {XKB_KEY_KP_Enter, 0x0D, key::kEnter},
    {XKB_KEY_Escape, 0x1B, key::kEsc},
    {XKB_KEY_Pause, vk::kPause, 0},
    {XKB_KEY_Prior, vk::kPrior, 0},
    {XKB_KEY_Next, vk::kNext, 0},
    {XKB_KEY_End, vk::kEnd, 0},
    {XKB_KEY_Home, vk::kHome, 0},
    {XKB_KEY_Left, vk::kLeft, 0},
    {XKB_KEY_Up, vk::kUp, 0},
    {XKB_KEY_Right, vk::kRight, 0},
    {XKB_KEY_Down, vk::kDown, 0},
    {XKB_KEY_Insert, vk::kInsert, 0},
    {XKB_KEY_Delete, vk::kDelete, 0},
    {XKB_KEY_Menu, 0x5D, 0},
    {XKB_KEY_F1, vk::kF1, 0},
    {XKB_KEY_F2, vk::kF1 + 1, 0},
    {XKB_KEY_F3, vk::kF1 + 2, 0},
    {XKB_KEY_F4, vk::kF1 + 3, 0},
    {XKB_KEY_F5, vk::kF1 + 4, 0},
    {XKB_KEY_F6, vk::kF1 + 5, 0},
    {XKB_KEY_F7, vk::kF1 + 6, 0},
    {XKB_KEY_F8, vk::kF1 + 7, 0},
    {XKB_KEY_F9, vk::kF1 + 8, 0},
    {XKB_KEY_F10, vk::kF1 + 9, 0},
    {XKB_KEY_F11, vk::kF1 + 10, 0},
    {XKB_KEY_F12, vk::kF1 + 11, 0},
    {XKB_KEY_KP_Home, vk::kHome, 0},
    {XKB_KEY_KP_Up, vk::kUp, 0},
    {XKB_KEY_KP_Prior, vk::kPrior, 0},
    {XKB_KEY_KP_Left, vk::kLeft, 0},
    {XKB_KEY_KP_Begin, 0x0C, 0},  // "clear"
    {XKB_KEY_KP_Right, vk::kRight, 0},
    {XKB_KEY_KP_End, vk::kEnd, 0},
    {XKB_KEY_KP_Down, vk::kDown, 0},
    {XKB_KEY_KP_Next, vk::kNext, 0},
    {XKB_KEY_KP_Insert, vk::kInsert, 0},
    {XKB_KEY_KP_Delete, vk::kDelete, 0},
    // Keys that type a character: only their Ctrl and left-Alt forms give a code.
    {XKB_KEY_space, vk::kSpace, 0},
    {XKB_KEY_KP_Space, vk::kSpace, 0},
    {XKB_KEY_KP_Add, vk::kAdd, 0},
    {XKB_KEY_KP_Subtract, vk::kSubtract, 0},
    {XKB_KEY_KP_Multiply, vk::kMultiply, 0},
    {XKB_KEY_KP_Divide, vk::kDivide, 0},
}};

int modBits(bool shift, bool alt, bool ctrl) {
  return (shift ? key::kShift : 0) + (alt ? key::kAlt : 0) + (ctrl ? key::kCtrl : 0);
}

bool typesText(xkb_keysym_t sym) {
  return sym == XKB_KEY_space || sym == XKB_KEY_KP_Space || sym == XKB_KEY_KP_Add ||
         sym == XKB_KEY_KP_Subtract || sym == XKB_KEY_KP_Multiply || sym == XKB_KEY_KP_Divide;
}

}  // namespace

int keyCodeOf(xkb_keysym_t sym, xkb_keysym_t base, const KeyMods& m) {
  for (const Row& r : kTable) {
    if (r.sym != sym) continue;
    if (typesText(sym) && !m.ctrl && !m.leftAlt) return 0;
    if (r.chr) {
      if (sym == XKB_KEY_BackSpace && m.ctrl && !m.alt) return key::kCtrlBackspace;
      if (!m.shift && !m.ctrl && !m.alt) return r.chr;
      if (r.chr != key::kTab && !m.ctrl && !m.alt) return r.chr;  // Shift+Enter is Enter
      return r.chr + modBits(m.shift, m.alt, m.ctrl);
    }
    return key::virt(r.vk, modBits(m.shift, m.alt, m.ctrl));
  }
  // Letters and digits give codes only with Ctrl or the left Alt; alone they are typed.
  // The right Alt is AltGr on German keyboards: AltGr+Q types "@".
  if (m.altGr || (!m.ctrl && !m.leftAlt)) return 0;
  const bool alt = m.leftAlt;  // Ctrl with the right Alt is Ctrl alone
  xkb_keysym_t b = base;
  if (b >= XKB_KEY_A && b <= XKB_KEY_Z) b = b - XKB_KEY_A + XKB_KEY_a;
  if (b >= XKB_KEY_a && b <= XKB_KEY_z) {
    if (m.ctrl && !alt) return static_cast<int>(b - XKB_KEY_a) + 1;  // Ctrl+A = 1
    return key::virt(static_cast<int>(b - XKB_KEY_a) + 'A', modBits(m.shift, alt, m.ctrl));
  }
  if (b >= XKB_KEY_0 && b <= XKB_KEY_9)
    return key::virt(static_cast<int>(b - XKB_KEY_0) + '0', modBits(m.shift, alt, m.ctrl));
  return 0;
}

bool isModifierKey(xkb_keysym_t sym) {
  return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
         (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
         sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock;
}

}  // namespace xb::xcb
