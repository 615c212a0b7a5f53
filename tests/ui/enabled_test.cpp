// Which parts take input when something is disabled: the focus, keys and the mouse, driven
// through the event queue as a user would.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/ui_fixture.h"
#include "ui/listbox.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

// A dialog with an edit line that holds a button of its own (as the drop-down button of a
// combo-box field does), a second edit line, a group (static) with a button, and a combo
// box. Every button counts its activations in `log`.
class EnabledTest : public UiTest {
 protected:
  // Resets the UI state and rebuilds every part for each case, so a part disabled in one case
  // stays enabled in the next. Diagnostics are collected through the hook for diagWith.
  void build() {
    resetUiForTesting();
    setUiDiagnosticHook([this](const std::string& t) { diags.push_back(t); });
    log.clear();
    dlg = dialog();
    edit = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 200), pointValue(200, 20));
    edit->create();
    inner = newPart<XbpPushButton>(Value(edit), Value(), pointValue(180, 0), pointValue(20, 20));
    // The inner button takes no focus from a click. In the cases, a press on it leaves the focus
    // on the other edit line.
    inner->pointerFocus = false;
    inner->create();
    inner->setSlot(Slot::activate, logBlock(log, "inner"));
    other = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 160), pointValue(200, 20));
    other->create();
    group = newPart<XbpStatic>(area(dlg), Value(), pointValue(10, 90), pointValue(200, 60));
    group->create();
    groupButton = newPart<XbpPushButton>(Value(group), Value(), pointValue(10, 10), pointValue(60, 24));
    groupButton->create();
    groupButton->setSlot(Slot::activate, logBlock(log, "group"));
    combo = newPart<XbpComboBox>(area(dlg), Value(), pointValue(220, 100), pointValue(100, 100));
    combo->create();
    // The combo box gets one item, so there is a list that its button can open.
    Send(Value(combo), "addItem", {Value("one")});
    hb->runUntilIdle();
  }
  // Returns a short name for the parts the cases expect, and the part's own description for
  // anything else.
  std::string focusName() const {
    auto f = focusHolder();
    if (f == edit) return "edit";
    if (f == other) return "other";
    if (f == combo) return "combo";
    if (f == groupButton) return "groupButton";
    return f ? f->describe() : "none";
  }
  // What the user can see after the case: texts, the focus and the buttons pressed.
  std::string outcome() const {
    // For example, "edit='' combo='' focus=other pressed=inner,". Each pressed entry ends with a
    // comma, and the string ends in "pressed=" when nothing was pressed.
    std::string s = "edit='" + edit->text() + "' combo='" + combo->sle()->text() + "' focus=" + focusName() + " pressed=";
    for (auto& l : log) s += l + ",";
    return s;
  }

  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpSle> edit, other;
  std::shared_ptr<XbpPushButton> inner, groupButton;
  std::shared_ptr<XbpStatic> group;
  std::shared_ptr<XbpComboBox> combo;
  std::vector<std::string> log;
};

TEST_F(EnabledTest, DisabledPartsTakeNeitherFocusNorKeysNorClicks) {
  struct Case {
    const char* name;
    // An empty WindowRef means nothing is disabled.
    std::function<WindowRef()> disabled;  // the part to disable (null: none)
    std::function<void()> input;           // from the focus on `other`
    const char* expected;
  };
  auto none = []() { return WindowRef(); };
  auto editPart = [this]() -> WindowRef { return this->edit; };
  auto dialogPart = [this]() -> WindowRef { return this->dlg; };
  auto groupPart = [this]() -> WindowRef { return this->group; };
  auto comboEdit = [this]() -> WindowRef { return this->combo->sle(); };
  auto comboPart = [this]() -> WindowRef { return this->combo; };
  auto clickEdit = [this]() { this->hb->click(this->edit, 20, 10); };
  auto focusEdit = [this]() { SetAppFocus(Value(this->edit)); };
  auto clickInner = [this]() { this->hb->click(this->inner, 10, 10); };
  auto clickGroupButton = [this]() { this->hb->click(this->groupButton, 10, 10); };
  // The queue runs idle after SetAppFocus, so the key is sent to a settled focus.
  auto typeInCombo = [this]() {
    SetAppFocus(Value(this->combo));
    this->hb->runUntilIdle();
    this->hb->type("y");
  };
  auto clickComboButton = [this]() {
    Rect b = this->combo->buttonRect();
    this->hb->click(this->combo, b.x + 4, b.y + 4);
    this->hb->runUntilIdle();
    // An open list is recorded in the same log, so outcome() shows it as "dropped,".
    if (this->combo->isDropped()) this->log.push_back("dropped");
  };
  const Case cases[] = {
      {"enabled edit line: click focuses", none, clickEdit, "edit='' combo='' focus=edit pressed="},
      {"enabled edit line: SetAppFocus focuses", none, focusEdit, "edit='' combo='' focus=edit pressed="},
      {"disabled edit line: click does not focus", editPart, clickEdit, "edit='' combo='' focus=other pressed="},
      {"disabled edit line: SetAppFocus does not focus", editPart, focusEdit,
       "edit='' combo='' focus=other pressed="},
      {"disabled edit line: its own button still clicks", editPart, clickInner,
       "edit='' combo='' focus=other pressed=inner,"},
      {"disabled dialog: nothing inside clicks", dialogPart, clickInner, "edit='' combo='' focus=other pressed="},
      {"disabled dialog: no focus by click", dialogPart, clickEdit, "edit='' combo='' focus=other pressed="},
      {"disabled group: its button takes no click", groupPart, clickGroupButton,
       "edit='' combo='' focus=other pressed="},
      {"enabled group: its button clicks", none, clickGroupButton,
       "edit='' combo='' focus=groupButton pressed=group,"},
      {"combo box with a disabled edit line: no typing", comboEdit, typeInCombo,
       "edit='' combo='' focus=combo pressed="},
      {"combo box with a disabled edit line: the button opens the list", comboEdit, clickComboButton,
       "edit='' combo='' focus=combo pressed=dropped,"},
      {"enabled combo box: typing", none, typeInCombo, "edit='' combo='y' focus=combo pressed="},
      {"disabled combo box: no focus, no list", comboPart, clickComboButton,
       "edit='' combo='' focus=other pressed="},
  };
  for (auto& c : cases) {
    build();
    SetAppFocus(Value(other));
    hb->runUntilIdle();
    // The part is disabled after the focus is already on other, so each input starts from the same
    // focus.
    if (auto p = c.disabled()) p->disable();
    c.input();
    hb->runUntilIdle();
    EXPECT_EQ(outcome(), c.expected) << c.name;
  }
}

// Trace: "a" is typed, the part is disabled, "x" is typed, the part is enabled, "b" is typed. When
// the edit line or one of its containers is disabled, "x" is dropped and the text is "ab".
// Disabling the other line leaves "axb".
TEST_F(EnabledTest, KeysForADisabledFocusHolderAreDroppedUntilItIsEnabledAgain) {
  struct Case {
    const char* name;
    std::function<WindowRef()> disabled;
    const char* expected;
  };
  const Case cases[] = {
      {"the edit line itself", [this]() -> WindowRef { return this->edit; }, "ab"},
      {"its dialog", [this]() -> WindowRef { return this->dlg; }, "ab"},
      {"its drawing area", [this]() -> WindowRef { return this->dlg->drawingArea(); }, "ab"},
      {"the other edit line", [this]() -> WindowRef { return this->other; }, "axb"},
  };
  for (auto& c : cases) {
    build();
    SetAppFocus(Value(edit));
    hb->type("a");
    hb->runUntilIdle();
    WindowRef p = c.disabled();
    p->disable();
    hb->type("x");
    hb->runUntilIdle();
    EXPECT_EQ(focusHolder(), edit) << c.name << ": disabling does not move the focus";
    p->enable();
    hb->type("b");
    hb->runUntilIdle();
    EXPECT_EQ(edit->text(), c.expected) << c.name;
  }
  // The drop must be reported through the diagnostic hook by at least one of the cases.
  EXPECT_TRUE(diagWith("dropped: the part is disabled"));
}

// Disabling a container (a group or a dialog) disables its children. Disabling an edit line leaves
// a part inside it enabled, while a combo box disables its own edit line along with it.
TEST_F(EnabledTest, EnabledStateOfChildrenFollowsContainersButNotControls) {
  build();
  edit->disable();
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_TRUE(inner->isEnabled()) << "a part inside a control goes by its own flag";
  edit->enable();
  group->disable();
  EXPECT_FALSE(groupButton->isEnabled());
  group->enable();
  combo->disable();
  EXPECT_FALSE(combo->sle()->isEnabled()) << "a combo box's parts are disabled with it";
  combo->enable();
  dlg->disable();
  for (WindowRef p : {WindowRef(edit), WindowRef(inner), WindowRef(groupButton), WindowRef(combo->sle())})
    EXPECT_FALSE(p->isEnabled()) << p->describe();
}

}  // namespace
}  // namespace xb::test
