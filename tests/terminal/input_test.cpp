// Terminal input as the runtime's events: the key name table alone, and what real terminal
// byte sequences (keys, mouse reports) become when ncurses decodes them for the backend on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "backend/terminal/term_keys.h"
#include "backend/terminal/terminal_backend.h"
#include "core/error.h"
#include "core/text.h"
#include "tests/terminal/pty_session.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace xb::term {
namespace {

TEST(TerminalKeys, NamesOfDecodedKeys) {
  struct Case {
    const char* name;
    int code;
  } const cases[] = {
      {"KEY_LEFT", key::kLeft},
      {"KEY_HOME", key::kHome},
      {"KEY_NPAGE", key::kPgDn},
      {"KEY_DC", key::kDel},
      {"KEY_BTAB", key::kShiftTab},
      {"KEY_BACKSPACE", key::kBackspace},
      {"KEY_SLEFT", key::kShiftLeft},
      {"KEY_SF", key::kShiftDown},
      {"KEY_SR", key::kShiftUp},
      {"KEY_SIC", key::kShiftIns},
      {"KEY_SDC", key::kShiftDel},
      {"KEY_F(1)", key::kF(1)},
      {"KEY_F(4)", key::kF4},
      {"KEY_F(12)", key::kF(12)},
      // xterm's groups of twelve: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
      {"KEY_F(16)", key::virt(key::vk::kF1 + 3, key::kShift)},
      {"KEY_F(25)", key::virt(key::vk::kF1, key::kCtrl)},
      {"KEY_F(40)", key::virt(key::vk::kF1 + 3, key::kCtrl + key::kShift)},
      {"KEY_F(52)", key::kAltF4},
      {"KEY_F(61)", key::virt(key::vk::kF1, key::kAlt + key::kShift)},
      // Extended capabilities: the digit is the modifier.
      {"kLFT5", key::kCtrlLeft},
      {"kRIT5", key::kCtrlRight},
      {"kHOM5", key::kCtrlHome},
      {"kEND5", key::kCtrlEnd},
      {"kIC5", key::kCtrlIns},
      {"kDC5", key::kCtrlDel},
      {"kDN2", key::kShiftDown},
      {"kRIT6", key::virt(key::vk::kRight, key::kCtrl + key::kShift)},
      {"kUP3", key::virt(key::vk::kUp, key::kAlt)},
      {"kNXT8", key::virt(key::vk::kNext, key::kCtrl + key::kAlt + key::kShift)},
      // Nothing the runtime has a code for.
      {"KEY_MOUSE", 0},
      {"KEY_RESIZE", 0},
      {"KEY_F(64)", 0},
      {"KEY_F(0)", 0},
      {"KEY_F(x)", 0},
      {"kLFT9", 0},
      {"kLFT1", 0},
      {"kFOO5", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keyCodeOfName(c.name), c.code);
  }
}

TEST(TerminalKeys, Characters) {
  struct Case {
    char32_t ch;
    bool alt;
    int code;
    bool refused;
  } const cases[] = {
      {U'a', false, 'a', false},
      {U'ä', false, 0x84, false},  // CP850
      {U'ß', false, 0xE1, false},
      {U'€', false, 0, true},  // not in CP850: refused, never a wrong character
      {U'\t', false, key::kTab, false},
      {U'\r', false, key::kEnter, false},
      {27, false, key::kEsc, false},
      {127, false, key::kBackspace, false},
      {3, false, key::kCtrlC, false},
      {0, false, key::virt(key::vk::kSpace, key::kCtrl), false},
      {U'x', true, key::virt('X', key::kAlt), false},
      {U'X', true, key::virt('X', key::kAlt + key::kShift), false},
      {U'5', true, key::virt('5', key::kAlt), false},
      {27, true, key::kEsc, false},
      {U'.', true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.ch) << (c.alt ? " with Alt" : ""));
    bool refused = false;
    EXPECT_EQ(keyCodeOfChar(c.ch, c.alt, refused), c.code);
    EXPECT_EQ(refused, c.refused);
  }
}

// The backend on a pseudo-terminal of the given type, with one focused edit line whose
// keyboard callback records every key it gets.
class TerminalInput : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    std::string why;
    auto b = makeTerminalBackend(pty.in(), pty.out(), GetParam(), why);
    ASSERT_TRUE(b) << why;
    setBackend(std::shared_ptr<Backend>(std::move(b)));
    resetUiForTesting();
    dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(0, 0), pointValue(400, 300));
    dlg->create();
    sle = newPart<XbpSle>(Value(dlg->drawingArea()), Value(), pointValue(10, 200), pointValue(200, 20));
    sle->setSlot(Slot::keyboard, Value(makeBlock([this](Args a) -> Value {
                   keys.push_back(static_cast<int>(a[0].num()));
                   return Value(true);  // taken: Alt+F4 does not go on to close the dialog
                 })));
    sle->create();
    SetAppFocus(Value(sle));
    dispatchQueuedEvents();
  }
  void TearDown() override {
    resetUiForTesting();
    setBackend(nullptr);
  }
  // The keys the bytes stand for, once the backend has taken them all.
  std::vector<int> keysOf(const std::string& bytes, size_t expected) {
    keys.clear();
    pty.type(bytes);
    for (int i = 0; i < 50 && keys.size() < expected; ++i) {
      if (backend().waitInput(0.2) == Backend::Input::got) dispatchQueuedEvents();
    }
    return keys;
  }

  test::PtySession pty{100, 40};
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpSle> sle;
  std::vector<int> keys;
};

TEST_P(TerminalInput, SequencesBecomeTheRuntimesKeys) {
  struct Case {
    const char* bytes;
    int code;
  } const cases[] = {
      {"\033OS", key::kF4},                   // F4
      {"\033[1;3S", key::kAltF4},             // Alt+F4
      {"\033[15;2~", key::virt(key::vk::kF1 + 4, key::kShift)},  // Shift+F5
      {"\033[Z", key::kShiftTab},
      {"\t", key::kTab},
      {"\r", key::kEnter},
      {"\177", key::kBackspace},
      {"\033[1;5D", key::kCtrlLeft},
      {"\033[1;5C", key::kCtrlRight},
      {"\033[1;5H", key::kCtrlHome},
      {"\033[1;5F", key::kCtrlEnd},
      {"\033[1;2B", key::kShiftDown},
      {"\033[2;2~", key::kShiftIns},
      {"\033[2;5~", key::kCtrlIns},
      {"\033[3;2~", key::kShiftDel},
      {"\033[3;5~", key::kCtrlDel},
      {"\033[6~", key::kPgDn},
      {"\033x", key::virt('X', key::kAlt)},
      {"\303\244", 0x84},  // ä in UTF-8, CP850 inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cpToUtf8(key::nameOfCode(c.code)));
    EXPECT_EQ(keysOf(c.bytes, 1), std::vector<int>{c.code});
  }
}

TEST_P(TerminalInput, EscTwiceIsTwoEscKeysAndForeignCharactersAreRefused) {
  EXPECT_EQ(keysOf("\033\033", 2), (std::vector<int>{key::kEsc, key::kEsc}));
  // The euro sign has no place in CP850: nothing is typed, the next key still comes.
  EXPECT_EQ(keysOf("\342\202\254a", 1), std::vector<int>{'a'});
}

// A mouse report as the terminal type sends it (cells 0-based): xterm's SGR form, or the
// classic one that screen's description names.
std::string mouseReport(const std::string& type, int button, bool press, int col, int row) {
  if (type.rfind("xterm", 0) == 0)
    return "\033[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) +
           (press ? "M" : "m");
  return std::string("\033[M") + static_cast<char>(32 + (press ? button : 3)) + static_cast<char>(33 + col) +
         static_cast<char>(33 + row);
}

TEST_P(TerminalInput, ClicksReachThePartAndTheCharacterUnderThem) {
  sle->setData(Args{Value("hello world")});
  auto other = newPart<XbpSle>(Value(dlg->drawingArea()), Value(), pointValue(10, 150), pointValue(200, 20));
  other->setData(Args{Value("second")});
  other->create();
  int activated = 0;
  auto button = newPart<XbpPushButton>(Value(dlg->drawingArea()), Value(), pointValue(240, 150), pointValue(100, 26));
  button->setCaption(Value("Press"));
  button->setSlot(Slot::activate, Value(makeBlock([&activated](Args) -> Value {
                    ++activated;
                    return Value();
                  })));
  button->create();
  // Where the texts are on the screen.
  auto find = [](const std::string& text, int& col, int& row) {
    std::vector<std::string> rows = terminalScreen(backend());
    for (row = 0; row < static_cast<int>(rows.size()); ++row) {
      std::string r = utf8ToCpLossy(rows[static_cast<size_t>(row)]);
      if (auto at = r.find(text); at != std::string::npos) {
        col = static_cast<int>(at);
        return true;
      }
    }
    return false;
  };
  int col = 0, row = 0, col2 = 0, row2 = 0;
  ASSERT_TRUE(find("hello world", col, row));
  ASSERT_TRUE(find("second", col2, row2));
  const std::string type = GetParam();
  auto pump = [](const std::function<bool()>& done) {
    for (int i = 0; i < 50 && !done(); ++i)
      if (backend().waitInput(0.2) == Backend::Input::got) dispatchQueuedEvents();
    return done();
  };
  // Press and release in one write, as they arrive together over a slow line: neither is
  // lost.
  auto click = [&](int button, int c, int r) {
    pty.type(mouseReport(type, button, true, c, r) + mouseReport(type, button, false, c, r));
    for (int taken = 0, i = 0; taken < 2 && i < 25; ++i) {
      taken += backend().waitInput(0.2) == Backend::Input::got;
      dispatchQueuedEvents();
    }
  };

  // A click on the "w" of "world" puts the caret before it.
  click(0, col + 6, row);
  EXPECT_TRUE(pump([&] { return sle->caret() == 7; })) << "caret at " << sle->caret();
  // A click into the other line gives it the focus; a right click does not take it back.
  click(0, col2 + 1, row2);
  EXPECT_TRUE(pump([&] { return focusHolder() == other; }));
  click(2, col + 1, row);
  EXPECT_EQ(focusHolder(), other);
  // A button is pressed and released in that order: it activates.
  int col3 = 0, row3 = 0;
  ASSERT_TRUE(find("Press", col3, row3));
  click(0, col3, row3);
  EXPECT_EQ(activated, 1);
  // Two presses on one cell: the double click marks the word.
  click(0, col + 8, row);
  click(0, col + 8, row);
  EXPECT_TRUE(pump([&] {
    return focusHolder() == sle && std::min(sle->markStart(), sle->markEnd()) == 7 &&
           std::max(sle->markStart(), sle->markEnd()) == 12;
  })) << sle->markStart() << ".." << sle->markEnd();
}

TEST_P(TerminalInput, ATerminalThatGoesAwayEndsTheInput) {
  pty.hangUp();
  // Not a timeout after the full wait, and no loop that returns at once for ever.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(backend().waitInput(30), Backend::Input::exhausted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_P(TerminalInput, CopiedTextGoesToTheTerminalsClipboardWhereItTakesOne) {
  const std::string text = cp("Grüße");
  backend().setClipboardText(text);
  EXPECT_EQ(backend().clipboardText(), text);
  // OSC 52 with the text in UTF-8, base64: only a terminal whose description has Ms.
  const std::string osc = "\033]52;c;R3LDvMOfZQ==\007";
  const bool takesOne = std::string(GetParam()) == "xterm-256color";
  // Something drawn after it: once that has come through, so has anything sent before.
  sle->setData(Args{Value("marker")});
  terminalScreen(backend());
  for (int i = 0; i < 200 && pty.drawn().find("marker") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(pty.drawn().find("marker"), std::string::npos);
  EXPECT_EQ(pty.drawn().find(osc) != std::string::npos, takesOne);
  // Empty is no text, on every backend.
  backend().setClipboardText("");
  EXPECT_EQ(backend().clipboardText(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalInput, ::testing::Values("xterm-256color", "screen-256color"));

}  // namespace
}  // namespace xb::term
