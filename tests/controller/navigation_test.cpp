// Focus navigation and the controller's key table, driven through the event queue as the
// backend delivers keys.
#include "controller_fixture.h"
#include "ui/keys.h"

namespace xb::test {
namespace {

// A form of: a, b, c (hidden), a push button, a multi-line part, a list box, d.
class NavigationTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    a = field("a");
    b = field("b");
    c = field("c");
    c->hide();
    button = part<XbpPushButton>();
    button->setSlot(Slot::activate, logBlock(log, "button activated"));
    mle = part<qelXbpMle>();
    mle->setSlot(Slot::keyboard, logBlock(log, "mle key"));
    list = part<XbpListBox>();
    list->setSlot(Slot::keyboard, logBlock(log, "list key"));
    d = field("d");
    dlg->setSlot(Slot::close, logBlock(log, "dialog close"));
    makeController();
    ctrl->read(Value(), Value(false));
    hb->runUntilIdle();
  }
  // Makes the part at `pos` of the focus list current, through the controller.
  void startAt(const std::string& name) {
    for (size_t i = 1; i <= Len(ctrl->aControls); ++i) {
      Value p = ctrl->aControls.array()->at(i);
      if (nameOf(p) == name) {
        ctrl->nCurrent = Value(static_cast<int>(i));
        ctrl->activate();
        hb->runUntilIdle();
        log.clear();
        return;
      }
    }
    FAIL() << "no part " << name;
  }
  static std::string nameOf(const Value& v) {
    if (auto f = v.as<ProtocolField>()) return f->name;
    return v.isObject() ? v.object()->className() : "NIL";
  }
  std::shared_ptr<ProtocolField> a, b, c, d;
  std::shared_ptr<XbpPushButton> button;
  std::shared_ptr<qelXbpMle> mle;
  std::shared_ptr<XbpListBox> list;
};

struct KeyCase {
  const char* name;
  const char* from;
  int key;
  const char* focus;     // focus holder afterwards
  int exitState;         // -1: NIL
  const char* logged;    // a log entry that must be there ("" for none)
};

const KeyCase kKeys[] = {
    {"Tab moves down", "a", 9, "b", 2, ""},
    {"Tab skips an invisible part", "b", 9, "XbpPushButton", 2, ""},
    {"Tab on the last part wraps to the first", "d", 9, "a", 2, "pre a"},
    {"Shift+Tab moves up", "b", 131081, "a", 1, ""},
    {"Shift+Tab on the first part wraps to the last", "a", 131081, "d", 1, ""},
    {"Shift+Tab skips an invisible part", "XbpPushButton", 131081, "b", 1, ""},
    {"Enter in an edit part moves down", "a", 13, "b", 2, ""},
    {"Enter on a push button activates it and stays", "XbpPushButton", 13, "XbpPushButton", 0, "button activated"},
    {"Enter in a multi-line part stays there", "qelXbpMle", 13, "qelXbpMle", 0, "mle key"},
    {"Down arrow from an edit part", "a", 65576, "b", 2, ""},
    {"Up arrow from an edit part", "b", 65574, "a", 1, ""},
    {"Down arrow in a list box stays with the list", "XbpListBox", 65576, "XbpListBox", 0, "list key"},
    {"Up arrow on a push button does not move", "XbpPushButton", 65574, "XbpPushButton", 0, ""},
    {"Ctrl+Home goes to the first part", "d", 589860, "a", 3, ""},
    {"Ctrl+End goes to the last part", "a", 589859, "d", 4, ""},
    {"Esc closes the dialog", "b", 27, "b", 0, "dialog close"},
    {"Alt+F4 closes the dialog", "b", 327795, "b", 0, "dialog close"},
};

TEST_F(NavigationTest, KeyTable) {
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    startAt(k.from);
    press(k.key);
    EXPECT_EQ(focusName(), k.focus);
    if (!ctrl->oWindow.isNil()) {
      EXPECT_EQ(exitState(), k.exitState);
    }
    if (*k.logged) {
      EXPECT_NE(std::find(log.begin(), log.end(), k.logged), log.end()) << "log: " << ::testing::PrintToString(log);
    }
    if (std::string(k.logged) == "dialog close") {
      EXPECT_TRUE(ctrl->oWindow.isNil()) << "the controller was not destroyed by the close";
      EXPECT_EQ(std::count(log.begin(), log.end(), "dialog close"), 1);
    }
    EXPECT_TRUE(errors.empty()) << errors.front()->description;
  }
}

// The controller redirects the combo box's keyboard slot, where Esc closes the form: the
// Esc that closes the open list is used up by the list and never gets there.
TEST_F(ControllerTest, EscInAnOpenComboListClosesTheListAndNotTheForm) {
  field("a");
  auto combo = part<XbpComboBox>();
  for (const char* item : {"Eins", "Zwei"}) combo->listBox()->addItem(Value(item));
  dlg->setSlot(Slot::close, logBlock(log, "dialog close"));
  makeController();
  ctrl->read(Value(), Value(false));
  hb->runUntilIdle();
  press(key::kTab);
  ASSERT_FALSE(combo->slot(Slot::keyboard).isNil()) << "the controller took the keyboard slot";
  ASSERT_EQ(focusHolder(), combo);
  press(key::kF4);
  ASSERT_TRUE(combo->isDropped());
  press(key::kEsc);
  EXPECT_FALSE(combo->isDropped());
  EXPECT_EQ(std::count(log.begin(), log.end(), "dialog close"), 0);
  EXPECT_EQ(focusHolder(), combo);
  press(key::kEsc);  // with the list closed Esc is the form's again
  EXPECT_EQ(std::count(log.begin(), log.end(), "dialog close"), 1);
}

TEST_F(NavigationTest, WrapSkipsTheFirstPartWhenItsOwnPreValidationRefuses) {
  startAt("d");
  a->pre = [] { return Value(false); };
  press(9);
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(log.front(), "pre a");
}

TEST_F(NavigationTest, CtrlHomeLandsOnTheFirstVisiblePart) {
  a->hide();
  startAt("d");
  press(589860);
  EXPECT_EQ(focusName(), "b");
}

TEST_F(NavigationTest, AKeyRegisteredWithSetAppEventReplacesTheTable) {
  startAt("a");
  std::vector<Value> got;
  SetAppEvent(Value(9), Value(makeBlock([&](Args x) -> Value {
                got.assign(x.span().begin(), x.span().end());
                return Value();
              })));
  press(9);
  EXPECT_EQ(focusName(), "a");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].num(), 9);
  EXPECT_TRUE(got[1].isNil());
  EXPECT_EQ(nameOf(got[2]), "a");
  EXPECT_EQ(exitState(), 0);
  SetAppEvent(Value(9), Value());
}

TEST_F(NavigationTest, AKeyFromAnotherFocusPartMakesItCurrentFirst) {
  startAt("a");
  // The button gets the focus behind the controller's back, as a click gives it.
  SetAppFocus(Value(button));
  hb->runUntilIdle();
  EXPECT_EQ(current(), "a");
  press(9);
  EXPECT_EQ(focusName(), "qelXbpMle");
  EXPECT_EQ(current(), "qelXbpMle");
  EXPECT_EQ(nameOf(ctrl->lastXbp), "a");
}

TEST_F(NavigationTest, NoVisiblePartMeansNoMoveAndNoEndlessLoop) {
  for (auto& p : std::vector<WindowRef>{a, b, button, mle, list, d}) p->hide();
  const int before = ctrl->current();
  ctrl->down();
  ctrl->up();
  EXPECT_EQ(ctrl->current(), before);
}

TEST_F(NavigationTest, APartDestroyedInTheFocusListIsSkipped) {
  startAt("a");
  b->destroy();
  press(9);
  EXPECT_EQ(focusName(), "XbpPushButton");
  EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, DeactivatingAndReactivatingReturnsToThePartWithoutValidation) {
  startAt("b");
  hb->deactivate(dlg);
  hb->runUntilIdle();
  EXPECT_EQ(exitState(), 10);
  EXPECT_TRUE(ctrl->thisXbp.isNil());
  EXPECT_EQ(nameOf(ctrl->lastXbp), "b");
  hb->activate(dlg);
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(current(), "b");
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// Found by a random session: with the focus in a field on a tab page, a click on another
// page's tab sent the page to the back and left the focus in the field nobody could see;
// the controller, asked by the window, gave it straight back. It goes on to the next part
// that can be seen, as Tab from the hidden field would; with none, the window keeps it.
TEST_F(ControllerTest, ACurrentFieldOnAPageSentToTheBackDoesNotTakeTheFocusBack) {
  auto page1 = part<XbpTabPage>(Value(), false);
  auto page2 = part<XbpTabPage>(Value(), false);
  for (auto& p : {page1, page2}) {
    p->setPosAndSize(pointValue(10, 100), pointValue(300, 150));
    p->setSlot(Slot::tabActivate, Value(makeBlock([w = std::weak_ptr<XbpTabPage>(p)](Args) -> Value {
                 w.lock()->toFront();
                 return Value();
               })));
  }
  auto a = field("a", true, Value(page1));
  auto b = field("b", true, Value(page2));
  auto c = field("c");
  page1->toFront();
  makeController();
  ctrl->activate();
  hb->runUntilIdle();
  ASSERT_EQ(focusName(), "a");

  hb->click(page1, kTabWidth * 1.5, 150 - kTabHeight / 2);  // the second page's tab
  hb->runUntilIdle();
  ASSERT_TRUE(page1->minimized());
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(current(), "b");

  // Nothing left to be seen: the window keeps the focus.
  SetAppFocus(Value(c));
  hb->runUntilIdle();
  for (auto& f : {b, c}) f->hide();
  page2->minimize();
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), WindowRef(dlg)) << "focus on " << focusName();
  EXPECT_TRUE(errors.empty()) << errors.front()->description;
}

}  // namespace
}  // namespace xb::test
