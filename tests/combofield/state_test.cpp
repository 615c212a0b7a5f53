// States and colours of the combo-box field, the list methods it passes on, and its end.
#include "tests/combofield/combo_fixture.h"

namespace xb::test {
namespace {

using StateTest = ComboTest;

TEST_F(StateTest, DisabledTheFieldIgnoresEveryKey) {
  auto f = form(Value(std::string(16, ' ')));
  // IsDisabled alone (the parts still enabled) is enough: the field's key method drops them.
  f->IsDisabled = Value(true);
  for (int k : {key::kF4, key::kShiftDown, key::kShiftUp, static_cast<int>('x'), key::kTab, key::kEsc,
                key::kAltF4}) {
    SCOPED_TRACE(k);
    press(k);
    EXPECT_FALSE(open(f));
    EXPECT_EQ(text(f), "");
    EXPECT_EQ(focusHolder(), f);
    EXPECT_TRUE(ctrl->log.empty());
  }
  // The list's key callback also does nothing while the field is disabled.
  f->IsDisabled = Value(false);
  press(key::kF4);
  f->IsDisabled = Value(true);
  press(key::kF4);
  EXPECT_TRUE(open(f));

  f->ListboxFocus(Value(false));
  hb->runUntilIdle();
  f->disable();
  EXPECT_TRUE(f->IsDisabled.isTrue());
  EXPECT_FALSE(f->list()->enabledFlag());
  EXPECT_FALSE(f->enabledFlag());
  EXPECT_FALSE(f->button()->enabledFlag());
  clickButton(f);
  EXPECT_FALSE(open(f));
  f->enable();
  EXPECT_FALSE(f->IsDisabled.isTrue());
  EXPECT_TRUE(f->list()->enabledFlag() && f->enabledFlag() && f->button()->enabledFlag());
  press(key::kF4);
  EXPECT_TRUE(open(f));
}

TEST_F(StateTest, ProtectTogglesAndRestoresTheTabStop) {
  auto f = form(Value(std::string(16, ' ')));
  f->tabStop = true;
  f->Protect();
  EXPECT_TRUE(f->IsProtected.isTrue());
  EXPECT_TRUE(f->XbpGet::IsProtected.isTrue());
  EXPECT_FALSE(f->tabStop);
  EXPECT_TRUE(f->LastTabStop.isTrue());
  EXPECT_FALSE(f->button()->enabledFlag());
  // Read-only: typing changes nothing, the list keys still work.
  type("abc");
  EXPECT_EQ(text(f), "");
  press(key::kShiftDown);
  EXPECT_EQ(text(f), item(2));
  // Protect( .T. ) keeps it protected; a collecting controller leaves it out.
  f->Protect(Value(true));
  EXPECT_FALSE(f->tabStop);
  ctrl->create();
  for (auto& p : ctrl->aControls.array()->items()) EXPECT_NE(p.object(), f);
  // A second toggle unprotects and restores the saved tabStop.
  f->Protect(Value(false));
  EXPECT_FALSE(f->IsProtected.isTrue());
  EXPECT_TRUE(f->tabStop);
  EXPECT_TRUE(f->button()->enabledFlag());
  EXPECT_TRUE(f->editable);
}

TEST_F(StateTest, SettersStoreBothCopiesAndAnswerTheOldColour) {
  auto f = combo(Value("x"));
  struct Case {
    const char* member;
    Value before;
    Value XbpGet::*editCopy;
  };
  const std::vector<Case> cases = {
      {"DisabledBG", Value(15), &XbpGet::DisabledBG}, {"DisabledFG", Value(8), &XbpGet::DisabledFG},
      {"ProtectBG", Value(1), &XbpGet::ProtectBG},    {"ProtectFG", Value(0), &XbpGet::ProtectFG},
      {"SelectedBG", Value(-47), &XbpGet::SelectedBG}, {"SelectedFG", Value(1), &XbpGet::SelectedFG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const std::string setter = std::string("Set") + c.member;
    EXPECT_TRUE(exactlyEqual(f->call(setter, {Value(4)}), c.before));
    EXPECT_TRUE(exactlyEqual(f->get(c.member), Value(4)));
    EXPECT_TRUE(exactlyEqual((*f).*(c.editCopy), Value(4)));
    // NIL changes nothing; assigning the member runs the setter.
    EXPECT_TRUE(exactlyEqual(f->call(setter, {Value()}), Value(4)));
    f->set(c.member, Value(6));
    EXPECT_TRUE(exactlyEqual((*f).*(c.editCopy), Value(6)));
    // A colour is a number: anything else is refused with an error.
    errors.clear();
    EXPECT_TRUE(exactlyEqual(f->call(setter, {Value("red")}), Value(6)));
    EXPECT_TRUE(errorWith(gen::kArgument, "a colour is a number"));
    EXPECT_TRUE(exactlyEqual(f->get(c.member), Value(6)));
  }
  // Nothing on screen changes.
  EXPECT_TRUE(exactlyEqual(f->list()->colorBG(), Value(-47)));
  EXPECT_TRUE(exactlyEqual(f->colorFG(), Value(1)));
}

TEST_F(StateTest, NormalColoursReachEditPartAndListAndTheFocusedList) {
  auto f = form();
  EXPECT_TRUE(exactlyEqual(f->colorBG(), Value(-47)));
  EXPECT_TRUE(exactlyEqual(f->list()->colorFG(), Value(1)));
  EXPECT_TRUE(exactlyEqual(f->call("SetColorBG", {Value(5)}), Value(-47)));
  EXPECT_TRUE(exactlyEqual(f->BGColor, Value(5)));
  EXPECT_TRUE(exactlyEqual(f->SelectedBG, Value(5)));
  EXPECT_TRUE(exactlyEqual(f->colorBG(), Value(5)));
  EXPECT_TRUE(exactlyEqual(f->list()->colorBG(), Value(5)));
  EXPECT_TRUE(exactlyEqual(f->setColorFG(Args{Value(2)}), Value(1)));
  EXPECT_TRUE(exactlyEqual(f->SelectedFG, Value(2)));
  EXPECT_TRUE(exactlyEqual(f->colorFG(), Value(2)));
  EXPECT_TRUE(exactlyEqual(f->setColorFG(Args{}), Value(2)));
  // A selected colour assigned later reaches the list when it next gains the focus.
  f->set("SelectedFG", Value(9));
  EXPECT_TRUE(exactlyEqual(f->list()->colorFG(), Value(2)));
  press(key::kF4);
  EXPECT_TRUE(exactlyEqual(f->list()->colorFG(), Value(9)));
  EXPECT_TRUE(exactlyEqual(f->list()->colorBG(), Value(5)));
  press(key::kF4);
  EXPECT_TRUE(exactlyEqual(f->list()->colorFG(), Value(2)));
  // SetListInputFocus, for the application: the selected colours and IsListfocus.
  f->SetListInputFocus();
  EXPECT_TRUE(exactlyEqual(f->list()->colorFG(), Value(9)));
  EXPECT_TRUE(f->IsListfocus.isTrue());
}

TEST_F(StateTest, ListMethodsArePassedToTheList) {
  auto f = combo(Value(std::string(16, ' ')));
  f->setData(Args{Value("kept")});
  EXPECT_TRUE(exactlyEqual(f->call("numItems"), Value(12)));
  EXPECT_EQ(f->call("getItem", {Value(2)}).str(), item(2));
  EXPECT_TRUE(f->call("InsItem", {Value(1), Value("first")}).isTrue());
  EXPECT_TRUE(f->call("setItem", {Value(2), Value("second")}).isTrue());
  EXPECT_EQ(f->list()->items().at(0), "first");
  EXPECT_EQ(f->list()->items().at(1), "second");
  EXPECT_TRUE(f->call("delItem", {Value(1)}).isTrue());
  EXPECT_TRUE(exactlyEqual(f->call("AddItem", {Value("last")}), Value(13)));
  EXPECT_TRUE(f->call("setItemsHeight", {Value(20)}).isTrue());
  EXPECT_TRUE(exactlyEqual(f->call("getItemsHeight"), Value(20)));
  EXPECT_TRUE(exactlyEqual(f->call("getVisibleItems"), Value(4)));
  EXPECT_TRUE(f->call("setTopItem", {Value(3)}).isTrue());
  EXPECT_TRUE(exactlyEqual(f->call("getTopItem"), Value(3)));
  EXPECT_TRUE(f->call("setColumnWidth", {Value(30)}).isTrue());
  EXPECT_EQ(f->call("getTabstops").array()->size(), 1u);
  // An item number out of range is the list's error.
  EXPECT_FALSE(f->call("getItem", {Value(99)}).isChar());
  EXPECT_TRUE(errorWith(gen::kBound, "there is no item 99"));
  // clear empties the list and leaves the edit text.
  EXPECT_TRUE(f->call("clear").isTrue());
  EXPECT_TRUE(exactlyEqual(f->numItems(), Value(0)));
  EXPECT_EQ(AllTrim(f->editBuffer()), "kept");
}

TEST_F(StateTest, DestroyedWithTheListOpenLeavesNothingBehind) {
  auto f = form();
  press(key::kF4);
  ASSERT_TRUE(open(f));
  auto list = f->list();
  auto button = f->button();
  // The controller lets go of its parts first, as a form does when it is closed.
  ctrl->destroy();
  f->destroy();
  EXPECT_TRUE(list->isDestroyed());
  EXPECT_TRUE(button->isDestroyed());
  EXPECT_TRUE(f->isDestroyed());
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), nullptr);
  EXPECT_TRUE(errors.empty());
  // The callbacks held the field weakly: nothing keeps it alive.
  std::weak_ptr<ComboBoxGet> weak = f;
  f.reset();
  list.reset();
  button.reset();
  EXPECT_TRUE(weak.expired());
  // Keys and clicks after that reach nothing.
  press(key::kF4);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace xb::test
