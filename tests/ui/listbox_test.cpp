/*
 * Drives list boxes and combo boxes through the headless backend `hb`: each test queues clicks and
 * keys, runs `runUntilIdle` to deliver them, then checks the marking, the scroll position, the
 * focus and a log filled by the parts' slots. `ListBoxTest` builds a dialog holding a twelve-item
 * list and logs `itemMarked` and `itemSelected` with the first marked item. `ComboTest` reaches
 * the combo box's edit line and list by member name through `Send` and `GetMember`.
 * `DropDownListTest` reuses the list, ties it to an edit line with `setDropDownFrom`, and hides it
 * on `killInputFocus`, so a press elsewhere closes it only if that press takes the focus away.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/ui_fixture.h"
#include "core/text.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

// Each entry becomes one item with "\ttest" appended, and items are numbered from 1 in this order,
// so "12:00" is item 1 and "01:00" is item 3.
const char* const kTimes[] = {"12:00", "12:30", "01:00", "01:30", "02:00", "02:30",
                              "03:00", "03:30", "04:00", "04:30", "05:00", "05:30"};

// A list of the twelve half-hour items (time, tab, "test"), 100 x 80: five rows of 16.
class ListBoxTest : public UiTest {
 protected:
  // `create` comes before any `addItem`, and the two slots are set only after all twelve items are
  // in, so the log holds only what the tests themselves cause.
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    // The list is 100 wide and 80 high at (10,10) in the dialog's drawing area; with rows 16 high
    // that gives five visible rows.
    list = newPart<XbpListBox>(area(dlg), Value(), pointValue(10, 10), pointValue(100, 80));
    list->create();
    for (auto t : kTimes) list->addItem(Value(std::string(t) + "\ttest"));
    list->setSlot(Slot::itemMarked, Value(makeBlock([this](Args) -> Value {
                    // `firstMarked()` is read when the slot runs, so each entry names the item
                    // that has just become marked.
                    log.push_back("marked " + std::to_string(list->firstMarked()));
                    return Value();
                  })));
    list->setSlot(Slot::itemSelected, Value(makeBlock([this](Args) -> Value {
                    log.push_back("selected " + std::to_string(list->firstMarked()));
                    return Value();
                  })));
    // Delivers everything the setup queued, so each test starts with no pending events.
    hb->runUntilIdle();
  }
  // y of the middle of a row (0 = top row) in the list's own coordinates.
  static double rowY(int row) { return 80 - 16 * row - 8; }

  // `dlg` and `list` are kept so the tests, and `DropDownListTest`, can reach the parts the setup
  // built.
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpListBox> list;
  // Lines written by the two slots, in the order the list raised them.
  std::vector<std::string> log;
};

// `rowY(2)` is 80 - 32 - 8 = 40, the middle of the third row; with item 1 on top, that row holds
// item 3.
TEST_F(ListBoxTest, ClickMarksTheItemUnderThePointer) {
  hb->click(list, 20, rowY(2));
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"marked 3"}));
  EXPECT_EQ(focusHolder(), list);
  EXPECT_EQ(list->getData().array()->at(1).num(), 3);
  // With item 11 on top, only items 11 and 12 fill rows 0 and 1, so row 3 is empty.
  list->setTopItem(Value(11));
  hb->click(list, 20, rowY(3));  // below the last item
  hb->runUntilIdle();
  // A press on an empty row raises no `itemMarked` and leaves item 3 marked.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(list->firstMarked(), 3);
}

TEST_F(ListBoxTest, ArrowKeysMoveTheMarkingAndScroll) {
  SetAppFocus(Value(list));
  // With nothing marked, Down marks item 1. End jumps to 12, Home back to 1, and PgDn moves a page
  // of five rows, from 1 to 6.
  for (auto k : {"Down", "Down", "Up", "End", "Home", "PgDn"}) hb->key(std::string_view(k));
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"marked 1", "marked 2", "marked 1", "marked 12", "marked 1",
                                           "marked 6"}));
  // Item 6 ends up in the bottom row, so the top is 6 - 5 + 1 = 2.
  EXPECT_EQ(list->getTopItem().num(), 2) << "item 6 is kept in sight";
  hb->key("End");
  hb->runUntilIdle();
  // End shows the last full page: 12 - 5 + 1 = 8 on top, keeping all five rows filled.
  EXPECT_EQ(list->topItem(), 8);
  EXPECT_EQ(list->getVisibleItems().num(), 5);
}

TEST_F(ListBoxTest, DoubleClickAndEnterSelect) {
  // Row 1 holds item 2; a double click raises `itemMarked` first and then `itemSelected`.
  hb->dblClick(list, 20, rowY(1));
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"marked 2", "selected 2"}));
  log.clear();
  // Down moves the marking from 2 to 3, and Enter then selects the marked item.
  hb->key("Down");
  hb->key("Enter");
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"marked 3", "selected 3"}));
}

TEST_F(ListBoxTest, SetDataMarksWithoutRaisingItemMarked) {
  // Marking through `setData` raises no `itemMarked`.
  list->setData({arrayValue({Value(7)})});
  hb->runUntilIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list->firstMarked(), 7);
  // `setData` takes a bare number as well as an array, and stores it as a one-element array.
  list->setData({Value(9)});
  EXPECT_EQ(list->getData().array()->at(1).num(), 9);
  // An empty array drops the marking.
  list->setData({arrayValue({})});
  EXPECT_EQ(list->getData().array()->size(), 0u);
  // Only numbers 1 to 12 are accepted here, so 13 is refused with a bound error that gives the
  // item count.
  list->setData({Value(13)});
  EXPECT_TRUE(errorWith(gen::kBound, "there is no item 13 (12 items)"));
}

TEST_F(ListBoxTest, ItemOperationsKeepTheMarkingOnTheSameItem) {
  list->setData({Value(3)});
  // Inserting before the marked item 3 moves it to number 4, and the marking follows it.
  list->insItem(Value(1), Value("first"));
  EXPECT_EQ(list->firstMarked(), 4);
  EXPECT_EQ(list->getItem(Value(1)).str(), "first");
  // This deletes the old item 1, "12:00", so "01:00" moves back to number 3 and the marking
  // follows it again.
  list->delItem(Value(2));
  EXPECT_EQ(list->firstMarked(), 3);
  EXPECT_EQ(list->getItem(Value(3)).str(), std::string("01:00\ttest"));
  // After the insert and the delete the count is back to 12, and replacing an item keeps the
  // count.
  list->setItem(Value(3), Value("x"));
  EXPECT_EQ(list->getItem(Value(3)).str(), "x");
  EXPECT_EQ(list->numItems().num(), 12);
  // Item 3 is the marked one.
  list->delItem(Value(3));
  EXPECT_TRUE(list->getData().array()->size() == 0) << "deleting the marked item drops the marking";
  // 0 and 20 are out of range, and "1" is text rather than a number; all three must raise a bound
  // error naming `getItem`.
  for (auto bad : {Value(0), Value(20), Value("1")}) {
    errors.clear();
    list->getItem(bad);
    EXPECT_TRUE(errorWith(gen::kBound, "getItem")) << ValType(bad);
  }
  // Items must be text, so a number is refused with an argument error.
  list->addItem(Value(5));
  EXPECT_TRUE(errorWith(gen::kArgument, "must be text"));
  list->clear();
  EXPECT_EQ(list->numItems().num(), 0);
}

TEST_F(ListBoxTest, GeometryOfItems) {
  // Rows 20 high fit 80 / 20 = 4 visible items.
  list->setItemsHeight(Value(20));
  EXPECT_EQ(list->getItemsHeight().num(), 20);
  EXPECT_EQ(list->getVisibleItems().num(), 4);
  list->setTopItem(Value(5));
  // y = 79 lies in the top row, which holds item 5; y = 1 lies in the fourth row, item 5 + 3 = 8.
  EXPECT_EQ(list->itemAt({5, 79}), 5);
  EXPECT_EQ(list->itemAt({5, 1}), 8);
  list->setColumnWidth(Value(30));
  EXPECT_EQ(list->getColumnWidth().num(), 30);
  list->setTabStops(arrayValue({Value(8)}));
  EXPECT_EQ(list->getTabStops().array()->at(1).num(), 8);
  // Tab stops must be given as an array; a bare number is refused.
  list->setTabStops(Value(8));
  EXPECT_TRUE(errorWith(gen::kArgument, "setTabStops"));
}

class ComboTest : public UiTest {
 protected:
  // The combo box is 100 by 100 at (10,150); `tabStop` is set before `create`.
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    combo = newPart<XbpComboBox>(area(dlg), Value(), pointValue(10, 150), pointValue(100, 100));
    combo->tabStop = true;
    combo->create();
    // Items are added through the combo box itself, by message name.
    for (auto t : kTimes) Send(Value(combo), "addItem", {Value(std::string(t) + "\ttest")});
    // The edit line and the list are reached as members named "XbpSLE" and "XbpListBox"; the edit
    // line starts as "03:30", which need not match any item.
    Send(GetMember(Value(combo), "XbpSLE"), "setData", {Value("03:30")});
    Send(GetMember(Value(combo), "XbpListBox"), "setTabStops", {arrayValue({Value(8)})});
    hb->runUntilIdle();
  }
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpComboBox> combo;
};

TEST_F(ComboTest, PartsAreReachableByNameAndTheListStartsClosed) {
  // The combo box's label shows the edit line's text.
  EXPECT_EQ(combo->labelText(), "03:30");
  EXPECT_EQ(Send(Value(combo), "numItems").num(), 12);
  EXPECT_FALSE(combo->listBox()->isVisible());
  EXPECT_TRUE(GetMember(Value(combo), "XbpListBox").object()->isDerivedFrom("XbpListBox"));
  // The tab stops set through the member in `SetUp` reached the list that `listBox()` returns.
  EXPECT_EQ(combo->listBox()->tabStops().size(), 1u);
}

TEST_F(ComboTest, F4OpensTheListAndAClickOnAnItemTakesItAndCloses) {
  SetAppFocus(Value(combo));
  hb->key("F4");
  hb->runUntilIdle();
  EXPECT_TRUE(combo->listBox()->isVisible());
  // 80 - 16 - 8 = 56 is the middle of the second row, which holds item 2, "12:30\ttest".
  hb->click(combo->listBox(), 20, 80 - 16 - 8);  // second row
  hb->runUntilIdle();
  // The whole item text, tab included, is copied into the edit line.
  EXPECT_EQ(combo->sle()->text(), "12:30\ttest");
  EXPECT_FALSE(combo->listBox()->isVisible());
  EXPECT_EQ(focusHolder(), combo) << "the list hands the focus to its combo box";
}

TEST_F(ComboTest, TheDropDownButtonTogglesTheList) {
  std::vector<std::string> log;
  // `lbDown` logs each left press that reaches the combo box.
  combo->setSlot(Slot::lbDown, logBlock(log, "down"));
  Rect b = combo->buttonRect();
  // A press inside `buttonRect()` drops the list when it is closed and closes it when it is open.
  hb->click(combo, b.x + 4, b.y + 4);
  hb->runUntilIdle();
  EXPECT_TRUE(combo->isDropped());
  hb->click(combo, b.x + 4, b.y + 4);
  hb->runUntilIdle();
  EXPECT_FALSE(combo->isDropped());
  // With the list closed, this press is not the combo box's; the count of 2 shows that only the
  // two button presses reached `lbDown`.
  hb->click(combo, 50, 30);  // where the closed list would be: not the combo box's
  hb->runUntilIdle();
  EXPECT_EQ(log.size(), 2u);
  // Offsets the local point (50,30) by the combo box's position (10,150), the dialog border and a
  // further 30 and 50 to get a screen point; `partAt` must find the drawing area there, not the
  // combo box.
  EXPECT_EQ(partAt({30 + kDialogBorder + 10 + 50, 50 + kDialogBorder + 150 + 30}), dlg->drawingArea());
}

TEST_F(ComboTest, UpAndDownStepThroughTheItemsWithTheListClosed) {
  std::vector<std::string> log;
  combo->setSlot(Slot::itemMarked, logBlock(log, "marked"));
  SetAppFocus(Value(combo));
  // The edit line's "03:30" is no item, so the first Down marks item 1, the second item 2, and Up
  // goes back to item 1, "12:00\ttest".
  hb->key("Down");
  hb->key("Down");
  hb->key("Up");
  hb->runUntilIdle();
  EXPECT_EQ(combo->sle()->text(), "12:00\ttest");
  // Each step raises `itemMarked` once, even with the list closed.
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(ComboTest, OtherKeysEditTheLineAndLosingTheFocusClosesTheList) {
  SetAppFocus(Value(combo));
  hb->key("End");
  // End puts the caret after "03:30", so the typed x is appended; F4 then drops the list without
  // changing the text.
  hb->type("x");
  hb->key("F4");
  hb->runUntilIdle();
  EXPECT_EQ(combo->sle()->text(), "03:30x");
  EXPECT_TRUE(combo->isDropped());
  auto other = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 10), pointValue(50, 20));
  other->create();
  // Moving the focus to another edit line closes the dropped list.
  SetAppFocus(Value(other));
  hb->runUntilIdle();
  EXPECT_FALSE(combo->isDropped());
}


// A list that drops down from an edit line beside it (as the toolkit's combo-box field
// builds it): the list closes on a press outside it and outside the edit line, by losing
// the focus; presses that move the focus themselves are left to do so.
class DropDownListTest : public ListBoxTest {
 protected:
  // The edit line sits at y = 90, right on top of the list, which spans y = 10 to 90.
  void SetUp() override {
    ListBoxTest::SetUp();
    line = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 90), pointValue(100, 20));
    line->create();
    // The button is a child of the edit line; `pointerFocus` is false, so a press on it does not
    // move the focus.
    button = newPart<XbpPushButton>(Value(line), Value(), pointValue(86, 0), pointValue(10, 20));
    button->pointerFocus = false;
    button->create();
    other = newPart<XbpSle>(area(dlg), Value(), pointValue(200, 90), pointValue(100, 20));
    other->create();
    label = newPart<XbpStatic>(area(dlg), Value(), pointValue(200, 10), pointValue(100, 20));
    label->create();
    // `setDropDownFrom` ties the list to `line`; the `killInputFocus` block below is what actually
    // hides the list when it loses the focus.
    list->setDropDownFrom(line);
    list->setSlot(Slot::killInputFocus, Value(makeBlock([this](Args) -> Value {
                    list->hide();
                    return Value();
                  })));
    // The log is cleared after focusing the list, so the setup's own events don't count.
    SetAppFocus(Value(list));
    hb->runUntilIdle();
    log.clear();
  }
  std::shared_ptr<XbpSle> line, other;
  std::shared_ptr<XbpPushButton> button;
  std::shared_ptr<XbpStatic> label;
};

TEST_F(DropDownListTest, APressOutsideTakesTheFocusFromTheOpenList) {
  struct Case {
    const char* where;
    std::function<void()> press;
    bool open;
    WindowRef focus;
  };
  // Presses on parts that cannot take the focus (the static, the drawing area, a point outside
  // every window, a right press) move the focus to `line`, and the list hides. The other edit line
  // takes the focus itself. Presses on the list or on the button leave the focus with the list, so
  // it stays open.
  const std::vector<Case> cases = {
      {"a static text", [this] { hb->click(label, 5, 5); }, false, line},
      {"the dialog's drawing area", [this] { hb->click(dlg->drawingArea(), 300, 200); }, false, line},
      {"outside every window",
       [this] { hb->step([] { postMouseInput(MouseAction::down, MouseButton::left, {900, 700}); }); }, false, line},
      {"a right press on a static", [this] { hb->click(label, 5, 5, MouseButton::right); }, false, line},
      {"another edit line", [this] { hb->click(other, 5, 5); }, false, other},
      {"an item of the list", [this] { hb->click(list, 20, rowY(1)); }, true, list},
      {"the button in the edit line", [this] { hb->click(button, 5, 5); }, true, list},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // Every case starts from the same state, with the list shown and focused, because earlier
    // cases hide it or move the focus.
    list->show();
    SetAppFocus(Value(list));
    hb->runUntilIdle();
    // The press outside every window is posted inside a step at (900,700), where no window lies.
    c.press();
    hb->runUntilIdle();
    EXPECT_EQ(list->visibleFlag(), c.open);
    EXPECT_EQ(focusHolder(), c.focus);
  }
}

TEST_F(DropDownListTest, AnOrdinaryOrHiddenListKeepsTheFocus) {
  // With no edit line to drop from, the list is an ordinary one, and a press on the static neither
  // hides it nor takes its focus.
  list->setDropDownFrom(nullptr);
  hb->click(label, 5, 5);
  hb->runUntilIdle();
  EXPECT_TRUE(list->visibleFlag());
  EXPECT_EQ(focusHolder(), list);
  // Hidden, the list is no open drop-down: a press elsewhere leaves the focus alone.
  list->setDropDownFrom(line);
  // Clearing the slot means losing the focus no longer hides the list.
  list->setSlot(Slot::killInputFocus, Value());
  list->hide();
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), WindowRef(dlg)) << "hiding the focused list gives the focus to its window";
  // The list is focused again while hidden, and a hidden list is no open drop-down.
  SetAppFocus(Value(list));
  hb->runUntilIdle();
  hb->click(label, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), list);
}

TEST_F(DropDownListTest, ThePartItDropsFromCannotTakeTheFocusSoTheWindowTakesIt) {
  // A disabled `line` cannot take the focus, so the focus falls to the dialog; the list still
  // loses it and hides through its `killInputFocus` block.
  line->disable();
  hb->click(label, 5, 5);
  hb->runUntilIdle();
  EXPECT_FALSE(list->visibleFlag());
  EXPECT_EQ(focusHolder(), WindowRef(dlg));
}

}  // namespace
}  // namespace xb::test
