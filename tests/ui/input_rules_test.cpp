// Who gets a key or a click when something is open (a combo box's list, a popup menu) or
// when the click lands where no part takes the focus, and that the backends hand the
// application the same events and values for the same input.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/ui_fixture.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

const char* const kItems[] = {"Eins", "Zwei", "Drei", "Vier", "Fuenf", "Sechs", "Sieben"};

// A dialog with an edit line, a static text and a drop-down combo box whose keyboard slot is
// redirected the way a form controller does it: Esc posts the dialog's close event and the
// slot takes the key. Keys that reach the slot and close events are logged.
class OpenPartsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    field = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 250), pointValue(150, 20));
    field->create();
    label = newPart<XbpStatic>(area(dlg), Value(), pointValue(200, 250), pointValue(100, 20));
    label->create();
    combo = newPart<XbpComboBox>(area(dlg), Value(), pointValue(10, 100), pointValue(120, 100));
    combo->create();
    for (auto t : kItems) combo->listBox()->addItem(Value(std::string(t)));
    combo->setSlot(Slot::keyboard, Value(makeBlock([this](Args a) -> Value {
                     int k = static_cast<int>(a[0].num());
                     log.push_back("slot " + key::nameOfCode(k));
                     if (k != key::kEsc) return Value(false);
                     PostAppEvent(ev::kClose, Value(), Value(), Value(dlg));
                     return Value(true);
                   })));
    dlg->setSlot(Slot::close, logBlock(log, "close"));
    combo->setSlot(Slot::killInputFocus, logBlock(log, "kill combo"));
    SetAppFocus(Value(combo));
    hb->runUntilIdle();
  }
  void openList() {
    hb->key("F4");
    hb->runUntilIdle();
    ASSERT_TRUE(combo->isDropped());
    log.clear();
  }

  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpSle> field;
  std::shared_ptr<XbpStatic> label;
  std::shared_ptr<XbpComboBox> combo;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(OpenPartsTest, AKeyThatWorksTheOpenListDoesNotReachTheKeyboardSlot) {
  struct Case {
    const char* key;
    bool open;        // the list is open when the key arrives
    bool openAfter;   // and after it
    Log expected;
  };
  const Case cases[] = {
      {"Esc", true, false, {}},  // closes the list, not the dialog
      {"Enter", true, false, {}},
      {"Down", true, true, {}},
      {"F4", true, false, {}},
      {"F4", false, true, {}},
      {"Esc", false, false, {"slot Esc", "close"}},  // nothing to close: the dialog closes
      {"Tab", true, true, {"slot Tab"}},               // not a key of the list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.open ? " with the list open" : " with the list closed"));
    if (c.open) openList();
    log.clear();
    hb->key(c.key);
    hb->runUntilIdle();
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(combo->isDropped(), c.openAfter);
    if (combo->isDropped()) combo->listBoxFocus(Value(false));
  }
}

TEST_F(OpenPartsTest, AClickWhereNoPartTakesTheFocusClosesTheListAndLeavesTheFocus) {
  struct Case {
    const char* where;
    std::function<void()> click;
    bool droppedDiagnostic;  // the click reached no part at all
  };
  const Case cases[] = {
      {"a static text", [this] { hb->click(label, 5, 5); }, false},
      {"the dialog's background", [this] { hb->click(dlg->drawingArea(), 300, 20); }, false},
      {"the very edge of the static", [this] { hb->click(label, 0, 0); }, false},
      {"outside every window", [this] { hb->step([] { postMouseInput(MouseAction::down, MouseButton::left, {900, 700}); }); },
       true},
      {"a right click on the static", [this] { hb->click(label, 5, 5, MouseButton::right); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    openList();
    diags.clear();
    c.click();
    hb->runUntilIdle();
    EXPECT_FALSE(combo->isDropped());
    EXPECT_FALSE(combo->listBox()->isVisible());
    EXPECT_EQ(focusHolder(), combo);
    EXPECT_EQ(log, Log{}) << "no killInputFocus: the focus did not move";
    EXPECT_EQ(diagWith("no part there"), c.droppedDiagnostic);
  }
  // A click into the combo box itself (its edit line) leaves the list as it is.
  openList();
  hb->click(combo->sle(), 5, 5);
  hb->runUntilIdle();
  EXPECT_TRUE(combo->isDropped());
  // A click on a part that takes the focus moves it, and the list closes as before.
  hb->click(field, 5, 5);
  hb->runUntilIdle();
  EXPECT_FALSE(combo->isDropped());
  EXPECT_EQ(focusHolder(), field);
  EXPECT_EQ(log, Log{"kill combo"});
}

TEST_F(OpenPartsTest, KeysGoToTheFocusOfTheWindowThatAClickMadeActive) {
  SetAppFocus(Value(field));
  hb->runUntilIdle();
  // A second window in which no part takes the focus (only a text).
  auto other = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(500, 100), pointValue(200, 120));
  other->create();
  auto note = newPart<XbpStatic>(Value(other->drawingArea()), Value(), pointValue(10, 10), pointValue(100, 20));
  note->create();
  hb->activate(dlg);
  hb->runUntilIdle();
  ASSERT_EQ(activeWindow(), dlg);
  ASSERT_EQ(focusHolder(), field);

  hb->click(other->drawingArea(), 150, 80);
  hb->type("x");
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow(), other);
  EXPECT_EQ(focusHolder(), other) << "the window itself takes the keys";
  EXPECT_EQ(field->text(), "") << "no key goes into the window that is no longer active";

  hb->click(note, 3, 3);  // a text in the active window changes nothing
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), other);

  hb->click(label, 5, 5);  // back: the focus returns to the part that had it there
  hb->type("y");
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow(), dlg);
  EXPECT_EQ(focusHolder(), field);
  EXPECT_EQ(field->text(), "y");

  hb->activate(other);  // the window manager activates the other window: the same rule
  hb->type("z");
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), other);
  EXPECT_EQ(field->text(), "y");
}

// The program opens a dialog between the two presses of a double click in the first one
// (SDL counts a press at the same spot within the double-click time as the second press,
// whatever happened in between): that press activates and focuses as a single press does.
TEST_F(OpenPartsTest, TheSecondPressOfADoubleClickActivatesItsWindow) {
  struct Case {
    const char* where;
    std::function<WindowRef()> part;
  };
  const Case cases[] = {
      {"a static text", [this] { return label; }},
      {"the edit line", [this] { return field; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    SetAppFocus(Value(field));
    hb->activate(dlg);
    hb->runUntilIdle();
    hb->click(c.part(), 5, 5);
    hb->runUntilIdle();
    // The program's new dialog becomes active and focuses its own edit line.
    auto other = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(500, 100), pointValue(200, 120));
    other->create();
    auto otherField =
        newPart<XbpSle>(Value(other->drawingArea()), Value(), pointValue(10, 10), pointValue(100, 20));
    otherField->create();
    SetAppFocus(Value(otherField));
    hb->runUntilIdle();
    ASSERT_EQ(activeWindow(), other);
    Rect r = c.part()->absoluteRect();
    Point at{r.x + 5, r.y + 5};
    hb->step([at] { postMouseInput(MouseAction::dblClick, MouseButton::left, at); });
    hb->step([at] { postMouseInput(MouseAction::up, MouseButton::left, at); });
    hb->type("d");
    hb->runUntilIdle();
    EXPECT_EQ(activeWindow(), dlg);
    EXPECT_EQ(focusHolder(), field);
    EXPECT_EQ(otherField->text(), "") << "no key goes into the window that is no longer active";
    other->destroy();
    field->setData({Value("")});
  }
}

// A popup menu opened from the edit line; what reaches the edit line is logged.
class OpenMenuTest : public OpenPartsTest {
 protected:
  void SetUp() override {
    OpenPartsTest::SetUp();
    menu = newPart<XbpMenu>(AppDesktop());
    menu->create();
    for (const char* c : {"~Kopieren", "~Einsetzen"}) menu->addItem(arrayValue({Value(std::string(c)), Value()}));
    for (Slot s : {Slot::lbDown, Slot::rbDown, Slot::mbDown, Slot::lbClick, Slot::rbClick, Slot::mbClick})
      field->setSlot(s, logBlock(log, std::string("field ") + slotName(s)));
    SetAppFocus(Value(field));
    hb->runUntilIdle();
    log.clear();
  }
  void popUp() {
    hb->step([this] { popResult = menu->popUp(Value(field), pointValue(20, 0)).num(); });
  }
  std::shared_ptr<XbpMenu> menu;
  double popResult = -1;
};

TEST_F(OpenMenuTest, AnyButtonOutsideTheMenuClosesItAndTheClickIsConsumed) {
  for (MouseButton b : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
    SCOPED_TRACE(static_cast<int>(b));
    popResult = -1;
    log.clear();
    popUp();
    hb->click(field, 100, 10, b);
    hb->runUntilIdle();
    EXPECT_EQ(popResult, 0) << "the menu was left without a choice";
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(log, Log{}) << "the press that dismisses the menu does not reach the edit line";
    hb->click(field, 100, 10, b);  // the next one does
    hb->runUntilIdle();
    EXPECT_EQ(log.size(), 2u);
  }
}

TEST_F(OpenMenuTest, KeysWhileTheMenuIsOpenBelongToIt) {
  popUp();
  hb->type("q");  // no item has this mnemonic: nothing happens, the edit line gets nothing
  hb->key("Left");
  hb->step([this] {
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(field->text(), "");
  });
  hb->key("Esc");  // leaves the menu only; the dialog stays
  hb->runUntilIdle();
  EXPECT_EQ(popResult, 0);
  EXPECT_EQ(log, Log{});
  popUp();
  hb->type("e");
  hb->runUntilIdle();
  EXPECT_EQ(popResult, 2);
}

// The twelve-row list of the headless and the SDL backend, 100 x 80: five rows of 16.
class SameInputTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    list = newPart<XbpListBox>(area(dlg), Value(), pointValue(10, 10), pointValue(100, 80));
    list->create();
    for (int i = 1; i <= 12; ++i) list->addItem(Value("Zeile " + std::to_string(i)));
    list->setSlot(Slot::itemMarked, Value(makeBlock([this](Args) -> Value {
                    log.push_back("marked " + std::to_string(list->firstMarked()));
                    return Value();
                  })));
    list->setSlot(Slot::itemSelected, Value(makeBlock([this](Args) -> Value {
                    log.push_back("selected " + std::to_string(list->firstMarked()));
                    return Value();
                  })));
    hb->runUntilIdle();
  }
  Point at(double x, double y) const {
    Rect r = list->absoluteRect();
    return {r.x + x, r.y + y};
  }
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpListBox> list;
  std::vector<std::string> log;
};

TEST_F(SameInputTest, ADoubleClickMarksOnceAndItsSecondPressDecidesTheItem) {
  hb->dblClick(list, 20, 80 - 16 - 8);  // row 2
  hb->runUntilIdle();
  EXPECT_EQ(log, (Log{"marked 2", "selected 2"}));
  log.clear();
  // The second press landed one row lower (a desktop allows a few pixels of movement).
  hb->click(list, 20, 80 - 16 * 2 - 1);
  hb->step([this] { postMouseInput(MouseAction::dblClick, MouseButton::left, at(20, 80 - 16 * 3 - 1)); });
  hb->step([this] { postMouseInput(MouseAction::up, MouseButton::left, at(20, 80 - 16 * 3 - 1)); });
  hb->runUntilIdle();
  EXPECT_EQ(log, (Log{"marked 3", "marked 4", "selected 4"}));
}

TEST_F(SameInputTest, TheEdgesOfAListRowBelongToTheRowThatIsShown) {
  struct Case {
    double y;
    int marked;  // 0: the click is not the list's
  };
  const Case cases[] = {{0, 5}, {15, 5}, {16, 4}, {63, 2}, {64, 1}, {79, 1}, {80, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    list->setData({arrayValue({})});
    hb->click(list, 0, c.y);
    hb->runUntilIdle();
    EXPECT_EQ(list->firstMarked(), c.marked);
  }
}

TEST_F(SameInputTest, AnEmptyClipboardIsNoText) {
  auto clip = std::make_shared<XbpClipboard>();
  clip->create();
  clip->open();
  clip->setBuffer(Value("Text"), Value(clipformat::kText));
  EXPECT_EQ(clip->getBuffer(Value(clipformat::kText)).str(), "Text");
  clip->setBuffer(Value(""), Value(clipformat::kText));
  EXPECT_TRUE(clip->getBuffer(Value(clipformat::kText)).isNil());
  EXPECT_EQ(clip->queryFormats().array()->size(), 0u);
  clip->close();
  // Pasting it into an edit line changes nothing.
  auto sle = newPart<XbpSle>(area(dlg), Value(), pointValue(120, 10), pointValue(100, 20));
  sle->create();
  sle->setData({Value("abc")});
  SetAppFocus(Value(sle));
  hb->key("Shift+Ins");
  hb->runUntilIdle();
  EXPECT_EQ(sle->text(), "abc");
}

}  // namespace
}  // namespace xb::test
