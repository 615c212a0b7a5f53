// X key presses as key codes, typed text as CP850, and the choice of a window backend.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "backend/terminal/terminal_backend.h"
#include "backend/window_backend.h"
#include "backend/xcb/xcb_keys.h"
#include "core/text.h"
#include "ui/keys.h"

namespace xb {
namespace {

using xcb::KeyMods;

KeyMods mods(const std::string& names) {
  KeyMods m;
  m.shift = names.find('S') != std::string::npos;
  m.ctrl = names.find('C') != std::string::npos;
  m.leftAlt = names.find('A') != std::string::npos;   // left Alt
  m.alt = m.leftAlt || names.find('R') != std::string::npos;  // R: the right Alt
  m.altGr = names.find('G') != std::string::npos;
  return m;
}

TEST(XcbKeys, Codes) {
  struct Case {
    xkb_keysym_t sym, base;
    const char* mods;
    int code;
  };
  const Case cases[] = {
      {XKB_KEY_F4, XKB_KEY_F4, "", key::kF4},
      {XKB_KEY_F4, XKB_KEY_F4, "A", key::kAltF4},
      {XKB_KEY_F4, XKB_KEY_F4, "R", key::kAltF4},  // function keys take either Alt
      {XKB_KEY_F12, XKB_KEY_F12, "S", key::virt(0x7B, key::kShift)},
      {XKB_KEY_Tab, XKB_KEY_Tab, "", key::kTab},
      {XKB_KEY_ISO_Left_Tab, XKB_KEY_Tab, "S", key::kShiftTab},  // what Shift+Tab gives
      {XKB_KEY_Home, XKB_KEY_Home, "C", key::kCtrlHome},
      {XKB_KEY_End, XKB_KEY_End, "C", key::kCtrlEnd},
      {XKB_KEY_Left, XKB_KEY_Left, "S", key::kShiftLeft},
      {XKB_KEY_Insert, XKB_KEY_Insert, "S", key::kShiftIns},
      {XKB_KEY_Insert, XKB_KEY_Insert, "C", key::kCtrlIns},
      {XKB_KEY_Delete, XKB_KEY_Delete, "S", key::kShiftDel},
      {XKB_KEY_Prior, XKB_KEY_Prior, "", key::kPgUp},
      {XKB_KEY_Return, XKB_KEY_Return, "", key::kEnter},
      {XKB_KEY_Return, XKB_KEY_Return, "S", key::kEnter},  // Shift+Enter is Enter
      {XKB_KEY_KP_Enter, XKB_KEY_KP_Enter, "", key::kEnter},
      {XKB_KEY_Escape, XKB_KEY_Escape, "", key::kEsc},
      {XKB_KEY_BackSpace, XKB_KEY_BackSpace, "", key::kBackspace},
      {XKB_KEY_BackSpace, XKB_KEY_BackSpace, "C", key::kCtrlBackspace},
      // The keypad with NumLock off gives navigation keys; with it on, digits to type.
      {XKB_KEY_KP_Home, XKB_KEY_KP_Home, "", key::kHome},
      {XKB_KEY_KP_Down, XKB_KEY_KP_Down, "S", key::kShiftDown},
      {XKB_KEY_KP_Delete, XKB_KEY_KP_Delete, "", key::kDel},
      {XKB_KEY_KP_Begin, XKB_KEY_KP_Begin, "", key::virt(0x0C)},
      {XKB_KEY_KP_7, XKB_KEY_KP_Home, "", 0},
      {XKB_KEY_KP_Add, XKB_KEY_KP_Add, "", 0},
      {XKB_KEY_KP_Add, XKB_KEY_KP_Add, "C", key::virt(key::vk::kAdd, key::kCtrl)},
      {XKB_KEY_space, XKB_KEY_space, "", 0},
      {XKB_KEY_space, XKB_KEY_space, "C", key::virt(key::vk::kSpace, key::kCtrl)},
      // Letters and digits are typed; with Ctrl or the left Alt they are codes.
      {XKB_KEY_a, XKB_KEY_a, "", 0},
      {XKB_KEY_A, XKB_KEY_a, "S", 0},
      {XKB_KEY_a, XKB_KEY_a, "C", key::kCtrlA},
      {XKB_KEY_Z, XKB_KEY_z, "CS", 26},
      {XKB_KEY_x, XKB_KEY_x, "A", key::virt('X', key::kAlt)},
      {XKB_KEY_exclam, XKB_KEY_1, "AS", key::virt('1', key::kAlt | key::kShift)},
      {XKB_KEY_5, XKB_KEY_5, "C", key::virt('5', key::kCtrl)},
      {XKB_KEY_u, XKB_KEY_u, "CR", key::kCtrlU},  // Ctrl with the right Alt is Ctrl alone
      {XKB_KEY_q, XKB_KEY_q, "R", 0},             // the right Alt types
      {XKB_KEY_at, XKB_KEY_q, "RG", 0},           // AltGr+Q types "@"
      {XKB_KEY_EuroSign, XKB_KEY_e, "CG", 0},     // AltGr even with Ctrl
      {XKB_KEY_adiaeresis, XKB_KEY_adiaeresis, "C", 0},
      {XKB_KEY_dead_acute, XKB_KEY_dead_acute, "", 0},  // composes with the next key
  };
  for (const Case& c : cases)
    EXPECT_EQ(xcb::keyCodeOf(c.sym, c.base, mods(c.mods)), c.code) << std::hex << "keysym 0x" << c.sym << " mods " << c.mods;
}

TEST(XcbKeys, ModifierKeysGiveNothing) {
  for (xkb_keysym_t s : {XKB_KEY_Shift_L, XKB_KEY_Control_R, XKB_KEY_Alt_L, XKB_KEY_ISO_Level3_Shift,
                         XKB_KEY_Mode_switch, XKB_KEY_Caps_Lock, XKB_KEY_Num_Lock, XKB_KEY_Super_L})
    EXPECT_TRUE(xcb::isModifierKey(s)) << std::hex << s;
  for (xkb_keysym_t s : {XKB_KEY_a, XKB_KEY_F1, XKB_KEY_dead_acute, XKB_KEY_Multi_key, XKB_KEY_Menu})
    EXPECT_FALSE(xcb::isModifierKey(s)) << std::hex << s;
}

TEST(TypedText, AsCp850) {
  struct Case {
    std::string utf8;
    std::string typed;
    int typedRefused;
    std::string clipboard;  // the same as typed when empty
    int clipboardRefused;
  };
  const Case cases[] = {
      {"a", "a", 0, "", 0},
      {"aä1", cp("aä1"), 0, "", 0},
      {"ß░", cp("ß░"), 0, "", 0},
      {"\xE2\x82\xAC", "", 1, "", 1},            // the euro sign is not in code page 850
      {"x\xF0\x9F\x98\x80y", "xy", 1, "", 1},  // nor are emoji
      {"\xFF", "", 1, "", 1},                    // broken UTF-8
      {"ab\xC3", "ab", 1, "", 1},                // cut off at the end
      {"\xC3" "a", "a", 1, "", 1},               // a lead byte without its continuation
      {std::string("a\0b", 3), "ab", 1, "", 1},
      // Line ends and tabs are no typed characters, but a pasted text keeps them.
      {"a\r\nb\tc", "abc", 3, "a\r\nb\tc", 0},
  };
  for (const Case& c : cases) {
    int refused = -1;
    EXPECT_EQ(typedTextToCp850(c.utf8, refused), c.typed) << c.utf8;
    EXPECT_EQ(refused, c.typedRefused) << c.utf8;
    EXPECT_EQ(clipboardTextToCp850(c.utf8, refused), c.clipboard.empty() ? c.typed : c.clipboard) << c.utf8;
    EXPECT_EQ(refused, c.clipboardRefused) << c.utf8;
  }
}

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(BackendChoice, OptionIsTakenOutOfTheArguments) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string name;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"prog", "log.txt"}, true, "", {"prog", "log.txt"}},
      {{"prog", "--backend", "sdl", "log.txt"}, true, "sdl", {"prog", "log.txt"}},
      {{"prog", "log.txt", "--backend=xcb", "pic.png"}, true, "xcb", {"prog", "log.txt", "pic.png"}},
      {{"prog", "--backend"}, false, "", {}},
      {{"prog", "--backend="}, false, "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> store = c.args;
    std::vector<char*> argv;
    for (auto& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(store.size());
    std::string name, error;
    ASSERT_EQ(takeBackendOption(argc, argv.data(), name, error), c.ok) << c.args.back();
    if (!c.ok) {
      EXPECT_EQ(error, "--backend needs a value");
      continue;
    }
    EXPECT_EQ(name, c.name);
    ASSERT_EQ(argc, static_cast<int>(c.rest.size()));
    for (int i = 0; i < argc; ++i) EXPECT_EQ(argv[static_cast<size_t>(i)], c.rest[static_cast<size_t>(i)]);
    EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
  }
}

TEST(BackendChoice, OptionBeforeEnvironment) {
  EnvVar env("XB_BACKEND", "sdl");
  EXPECT_EQ(requestedBackend("xcb"), "xcb");
  EXPECT_EQ(requestedBackend(""), "sdl");
  EnvVar none("XB_BACKEND", nullptr);
  EXPECT_EQ(requestedBackend(""), "");
}

TEST(BackendChoice, UnknownNameAndNoDisplaySayWhy) {
  std::string why;
  EXPECT_EQ(makeWindowBackend("gtk", why), nullptr);
  EXPECT_EQ(why, "unknown backend \"gtk\" (from --backend); use xcb, sdl, terminal or headless");
  {
    EnvVar env("XB_BACKEND", "qt");
    EXPECT_EQ(makeWindowBackend("", why), nullptr);
    EXPECT_NE(why.find("(from XB_BACKEND)"), std::string::npos) << why;
  }
  EnvVar noDisplay("DISPLAY", nullptr);
  EnvVar noWayland("WAYLAND_DISPLAY", nullptr);
  EnvVar noDriver("SDL_VIDEODRIVER", nullptr);
  for (const char* name : {"xcb", "sdl", ""}) {
    // Without a display, a run in a terminal takes the terminal by default.
    if (!*name && terminalAvailable()) continue;
    why.clear();
    EXPECT_EQ(makeWindowBackend(name, why), nullptr) << name;
    EXPECT_EQ(why.rfind("no display: DISPLAY is not set", 0), 0u) << name << ": " << why;
    EXPECT_NE(why.find("--backend=headless"), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace xb
