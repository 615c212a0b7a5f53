// The list of the combo-box field in use: opening and closing it, the edit text following
// the list, the scroll keys with the list closed, and the keys the form controller still
// gets.
#include "tests/combofield/combo_fixture.h"

namespace xb::test {
namespace {

using ListTest = ComboTest;

std::string padded(const std::string& s) { return s + std::string(s.size() < 16 ? 16 - s.size() : 0, ' '); }

TEST_F(ListTest, F4OpensTheListOnTheMatchingItemOrTheFirst) {
  struct Case {
    const char* text;
    int marked;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"", 1, item(1)},
      {"03:00\ttest", 7, item(7)},
      {"  03:00\ttest  ", 7, item(7)},  // compared without the blanks around it
      {"test", 1, item(1)},
      {"03:00\tTEST", 1, item(1)},  // equal only without regard to case
      {"03:00", 1, item(1)},        // only a prefix
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    auto f = form(Value(padded(c.text)));
    press(key::kF4);
    EXPECT_EQ(marked(f), c.marked);
    EXPECT_EQ(text(f), c.shown);
    EXPECT_TRUE(open(f));
    EXPECT_EQ(focusHolder(), f->list());
    EXPECT_TRUE(f->IsListfocus.isTrue());
    // Open, the list shows the colours of the focused list and lies in front.
    EXPECT_TRUE(exactlyEqual(f->list()->colorBG(), f->SelectedBG));
    EXPECT_GT(f->list()->zOrder(), fields[1]->zOrder());
    // F4 again, in the list, closes it and gives the focus back.
    press(key::kF4);
    EXPECT_FALSE(open(f));
    EXPECT_EQ(focusHolder(), f);
    EXPECT_FALSE(f->IsListfocus.isTrue());
    EXPECT_TRUE(exactlyEqual(f->list()->colorBG(), f->BGColor));
    EXPECT_EQ(text(f), c.shown);
  }
}

TEST_F(ListTest, OpeningAnEmptyListChangesNoText) {
  auto f = form(Value(padded("typed")), 2, false);
  press(key::kF4);
  EXPECT_TRUE(open(f));
  EXPECT_EQ(marked(f), 0);
  EXPECT_EQ(text(f), "typed");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ListTest, ScrollKeysStepTheTextThroughTheItemsWithTheListClosed) {
  struct Case {
    const char* text;
    int key;
    int expected;
  };
  const std::vector<Case> cases = {
      {"03:00\ttest", key::kShiftDown, 8}, {"05:30\ttest", key::kShiftDown, 12},
      {"12:00\ttest", key::kShiftUp, 1},   {"02:00\ttest", key::kShiftUp, 4},
      {"nothing", key::kShiftDown, 2},     {"nothing", key::kShiftUp, 1},
      {"03:00\tTEST", key::kShiftDown, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.key == key::kShiftUp ? " Shift+Up" : " Shift+Down"));
    TearDown();
    SetUp();
    auto f = form(Value(padded(c.text)));
    press(c.key);
    EXPECT_EQ(text(f), item(c.expected));
    EXPECT_EQ(marked(f), c.expected);
    EXPECT_FALSE(open(f));
    EXPECT_EQ(focusHolder(), f);
    EXPECT_TRUE(ctrl->log.empty());  // the field used the key up
  }
}

TEST_F(ListTest, ScrollKeysStopAtBothEndsAndFollowTheMarking) {
  auto f = form(Value(padded("10:00")));
  f->setData(Args{Value(item(10))});
  for (int i = 0; i < 3; ++i) press(key::kShiftDown);
  EXPECT_EQ(text(f), item(12));
  EXPECT_EQ(marked(f), 12);
  // With an item marked, a typed text does not move the start: Up goes on from item 12.
  hb->key("Home");
  type("x");
  press(key::kShiftUp);
  EXPECT_EQ(text(f), item(11));
  for (int i = 0; i < 12; ++i) press(key::kShiftUp);
  EXPECT_EQ(text(f), item(1));
  EXPECT_EQ(marked(f), 1);
}

TEST_F(ListTest, TabGoesFromFieldToFieldNotToTheListOrTheButton) {
  auto f = form();
  ASSERT_TRUE(ctrl->aControls.isArray());
  for (const Value& part : ctrl->aControls.array()->items()) {
    EXPECT_NE(part.object(), f->list()) << "the list is no tab stop";
    EXPECT_NE(part.object(), f->button()) << "the button is no tab stop";
  }
  EXPECT_FALSE(f->list()->tabStop);
  EXPECT_FALSE(f->button()->tabStop);
}

TEST_F(ListTest, ScrollKeysOnAnEmptyListDoNothing) {
  auto f = form(Value(padded("typed")), 2, false);
  press(key::kShiftDown);
  press(key::kShiftUp);
  EXPECT_EQ(text(f), "typed");
  EXPECT_EQ(marked(f), 0);
  EXPECT_TRUE(ctrl->log.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ListTest, KeysInTheOpenListMoveTheMarkingAndTheText) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int marked;
    bool open;
  };
  const std::vector<Case> cases = {
      {"Down", {key::kDown}, 2, true},
      {"Up on the first item", {key::kUp}, 1, true},
      {"PgDn: five rows", {key::kPgDn}, 6, true},
      {"PgDn PgUp", {key::kPgDn, key::kPgUp}, 1, true},
      {"End", {key::kEnd}, 12, true},
      {"End Home", {key::kEnd, key::kHome}, 1, true},
      {"Down Enter chooses", {key::kDown, key::kEnter}, 2, false},
      {"Esc is not the list's", {key::kEsc}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::vector<std::string> closes;
    dlg->setSlot(Slot::close, logBlock(closes, "close"));
    auto f = form();
    press(key::kF4);
    ctrl->log.clear();
    for (int k : c.keys) press(k);
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(marked(f), c.marked);
    EXPECT_EQ(text(f), item(c.marked));
    EXPECT_EQ(open(f), c.open);
    EXPECT_EQ(focusHolder(), c.open ? WindowRef(f->list()) : WindowRef(f));
    // The list is no focus part of the controller: its keys never reach it.
    EXPECT_EQ(std::count(ctrl->log.begin(), ctrl->log.end(), "key 27"), 0);
  }
}

TEST_F(ListTest, ClicksInTheListCopyAtOnceAndADoubleClickCloses) {
  auto f = form();
  press(key::kF4);
  clickItemRow(f, 2);
  EXPECT_EQ(text(f), item(3));
  EXPECT_TRUE(open(f));
  EXPECT_EQ(focusHolder(), f->list());
  hb->dblClick(f->list(), 20, rowY(4));
  hb->runUntilIdle();
  EXPECT_EQ(text(f), item(5));
  EXPECT_FALSE(open(f));
  EXPECT_EQ(focusHolder(), f);
  // Leaving the field writes the chosen text through the data link.
  press(key::kTab);
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(AllTrim(var(1).var), item(5));
}

TEST_F(ListTest, TheButtonTogglesTheListAndAPressElsewhereClosesIt) {
  auto f = form();
  clickButton(f);
  EXPECT_TRUE(open(f));
  EXPECT_EQ(focusHolder(), f->list());
  clickButton(f);
  EXPECT_FALSE(open(f));
  EXPECT_EQ(focusHolder(), f);

  struct Case {
    const char* where;
    std::function<void()> press;
    std::string focus;
  };
  const std::vector<Case> cases = {
      {"a static text", [this] { hb->click(label, 5, 5); }, "combo"},
      {"the dialog's background", [this] { hb->click(dlg->drawingArea(), 450, 20); }, "combo"},
      {"another field", [this] { hb->click(fields[1], 30, 10); }, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    SetAppFocus(Value(f));
    hb->runUntilIdle();
    press(key::kF4);
    ASSERT_TRUE(open(f));
    ctrl->log.clear();
    c.press();
    hb->runUntilIdle();
    EXPECT_FALSE(open(f));
    EXPECT_EQ(focusName(), c.focus);
    EXPECT_FALSE(f->IsListfocus.isTrue());
  }
  // Into another field straight from the list: the combo-box field is not entered again.
  EXPECT_EQ(std::count(ctrl->log.begin(), ctrl->log.end(), "pre combo"), 0);
}

TEST_F(ListTest, TheApplicationChoosesTheKeyThatOpensTheList) {
  auto f = form();
  const int altDown = key::virt(key::vk::kDown, key::kAlt);
  f->ListActivateKey = Value(altDown);
  press(key::kF4);
  EXPECT_FALSE(open(f));
  EXPECT_EQ(ctrl->log, (std::vector<std::string>{"key 65651"}));  // handed on like any key
  press(altDown);
  EXPECT_TRUE(open(f));
  EXPECT_EQ(focusHolder(), f->list());
  press(key::kF4);
  EXPECT_TRUE(open(f));
  press(altDown);
  EXPECT_FALSE(open(f));
  EXPECT_EQ(focusHolder(), f);
}

TEST_F(ListTest, FormKeysInTheEditPart) {
  struct Case {
    int key;
    std::string focus;
  };
  // The button is a child of the edit part, so the controller moves on only with Tab and
  // Shift+Tab; Esc closes the form.
  const std::vector<Case> cases = {
      {key::kTab, "b"},      {key::kShiftTab, "a"},     {key::kEnter, "combo"},   {key::kDown, "combo"},
      {key::kUp, "combo"},   {key::kCtrlHome, "combo"}, {key::kCtrlEnd, "combo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TearDown();
    SetUp();
    auto f = form();
    press(c.key);
    EXPECT_EQ(focusName(), c.focus);
    EXPECT_EQ(ctrl->log.front(), "key " + std::to_string(c.key));
    EXPECT_FALSE(open(f));
  }
  // Esc in an unchanged field goes to the controller, which closes the form.
  TearDown();
  SetUp();
  std::vector<std::string> closes;
  dlg->setSlot(Slot::close, logBlock(closes, "close"));
  form();
  press(key::kEsc);
  ASSERT_FALSE(ctrl->log.empty());
  EXPECT_EQ(ctrl->log.front(), "key 27");
  EXPECT_EQ(closes.size(), 1u);
}

TEST_F(ListTest, StyleOneKeepsTheListShownAndMovesTheFocusBetweenListAndEditPart) {
  auto f = form(Value(std::string(16, ' ')), 1);
  ASSERT_TRUE(open(f));
  press(key::kF4);
  EXPECT_EQ(focusHolder(), f->list());
  EXPECT_EQ(marked(f), 1);
  EXPECT_TRUE(exactlyEqual(f->list()->colorBG(), f->SelectedBG));
  press(key::kDown);
  EXPECT_EQ(text(f), item(2));
  press(key::kEnter);
  EXPECT_TRUE(open(f));
  EXPECT_EQ(focusHolder(), f);
  EXPECT_EQ(marked(f), 2);
  EXPECT_FALSE(f->IsListfocus.isTrue());
  // A press on a static leaves the focus where it is: this list drops from nowhere.
  press(key::kF4);
  hb->click(label, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), f->list());
  EXPECT_TRUE(open(f));
}

TEST_F(ListTest, StyleThreeIsUsedWithTheButtonAndTheList) {
  auto f = form(Value(std::string(16, ' ')), 3);
  EXPECT_FALSE(f->isEnabled());
  // The edit part takes no keys and no focus.
  SetAppFocus(Value(f));
  hb->runUntilIdle();
  EXPECT_NE(focusHolder(), f);
  clickButton(f);
  EXPECT_TRUE(open(f));
  EXPECT_EQ(focusHolder(), f->list());
  EXPECT_EQ(text(f), item(1));
  hb->dblClick(f->list(), 20, rowY(3));
  hb->runUntilIdle();
  EXPECT_FALSE(open(f));
  EXPECT_EQ(text(f), item(4));
  EXPECT_EQ(f->value.str(), item(4));
  // The focus is not left in the hidden list: the form gives it to its current part.
  EXPECT_EQ(focusName(), "a");
}

TEST_F(ListTest, APictureShowsTheItemsFormattedAndTheVariableGetsTheChosenValue) {
  field("a", Value("first"));
  vars.push_back(std::make_unique<BoundVar>(BoundVar{Value("     ")}));
  auto f = newPart<ComboBoxGet>(area(dlg), Value(), pointValue(10, 200), pointValue(120, 100));
  f->cargo = Value("combo");
  f->SLEAlignment = Value(true);
  f->dataLink = vars.back()->link();
  f->setPicture(Value("99:99"));
  f->create();
  f->setData(Args{});
  for (int k = 1; k <= 12; ++k) f->AddItem(Value(item(k)));
  startForm();
  SetAppFocus(Value(f));
  hb->runUntilIdle();
  press(key::kF4);
  // The picture keeps only the time: "12:00" is no item, so item 1 is marked and shown.
  EXPECT_EQ(marked(f), 1);
  EXPECT_EQ(text(f), "12:00");
  press(key::kDown);
  EXPECT_EQ(text(f), "12:30");
  press(key::kEnter);
  EXPECT_EQ(focusHolder(), f);
  // The value is the item (SetData's argument); nothing was typed, so the engine assigned
  // nothing over it.
  press(key::kTab);
  EXPECT_EQ(var(1).var.str(), item(2));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ListTest, TwelveThousandItemsOpenOnTheMatchingItemInSight) {
  auto f = form(Value(std::string(16, ' ')), 2, false);
  for (int k = 1; k <= 12000; ++k) f->AddItem(Value("item " + std::to_string(k)));
  type("item 12000");
  press(key::kF4);
  EXPECT_EQ(marked(f), 12000);
  EXPECT_EQ(text(f), "item 12000");
  const int top = static_cast<int>(f->getTopItem().num());
  EXPECT_LE(top, 12000);
  EXPECT_GT(top + static_cast<int>(f->getVisibleItems().num()), 12000);
  press(key::kHome);
  EXPECT_EQ(text(f), "item 1");
}

}  // namespace
}  // namespace xb::test
