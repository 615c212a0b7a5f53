// Which window is active after a top-level window goes away: message boxes that are really
// shown, modal dialogs, popup menus, hiding and minimising, driven through the event queue.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/ui_fixture.h"
#include "ui/menu.h"
#include "ui/msgbox.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

// The main dialog with an edit line holding the focus; every display-focus and input-focus
// event of the main dialog and its edit line is logged.
class ActivationTest : public UiTest {
 protected:
  // Rebuilds the whole fixture, so the loop below can call it again to give each case a fresh
  // start. The slots are attached only after the queue has run idle and main is known to be
  // active, so the log starts empty and records only what a case does, not the setup's own
  // activation.
  void SetUp() override {
    UiTest::SetUp();
    // Message boxes are really shown as windows, so they take the activation from main and give it
    // back.
    hb->showMessageBoxes = true;
    log.clear();
    main = dialog();
    field = newPart<XbpSle>(area(main), Value(), pointValue(10, 200), pointValue(200, 20));
    field->create();
    SetAppFocus(Value(field));
    hb->runUntilIdle();
    // An ASSERT failing here returns from SetUp and ends the test.
    ASSERT_EQ(activeWindow(), main);
    main->setSlot(Slot::setDisplayFocus, logBlock(log, "set main"));
    main->setSlot(Slot::killDisplayFocus, logBlock(log, "kill main"));
    field->setSlot(Slot::setInputFocus, logBlock(log, "set field"));
    field->setSlot(Slot::killInputFocus, logBlock(log, "kill field"));
  }
  // A second, modal dialog with an edit line that takes the focus.
  std::shared_ptr<XbpDialog> modalDialog() {
    auto d = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(500, 400), pointValue(200, 120));
    d->create();
    // Application modal, so main loses the activation while this dialog is up.
    d->setModalState(Value(modal::kApplicationModal));
    auto e = newPart<XbpSle>(area(d), Value(), pointValue(10, 10), pointValue(100, 20));
    e->create();
    // Focus moves to this edit line, away from main's field. That is why the dialog cases below
    // expect "kill field" and "set field", while the message-box cases log only the display focus
    // of main.
    SetAppFocus(Value(e));
    return d;
  }

  std::shared_ptr<XbpDialog> main;
  std::shared_ptr<XbpSle> field;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Each case runs its steps on a fresh fixture. It then checks the log of main and its field, which
// window is active, the focus holder, and how many top-level windows remain.
TEST_F(ActivationTest, TheWindowActiveBeforeIsActiveAgainWhenTheOtherGoesAway) {
  struct Case {
    const char* name;
    std::function<void()> steps;  // queued as input steps
    Log expected;                                 // of the main dialog and its edit line
    bool mainActive = true;  // false: no window is active
    // Number of desktop children left afterwards. A hidden or minimised dialog still counts, so
    // those cases expect 2.
    size_t windowsLeft = 1;
  };
  const Case cases[] = {
      {"MsgBox answered by Enter",
       [this]() {
         this->hb->step([] { MsgBox(Value("Gespeichert")); });
         this->hb->key("Enter");
       },
       {"kill main", "set main"}},
      {"ConfirmBox answered by a click",
       [this]() {
         this->hb->step([] { ConfirmBox(Value(), Value("Weiter?"), Value(), Value(4)); });
         // This ASSERT only returns from the lambda. On failure the case stops here, but the loop
         // still checks and runs the cases after it.
         ASSERT_FALSE(this->hb->loadScript("click capture/XbpPushButton:2\n").has_value());
       },
       {"kill main", "set main"}},
      {"Alert closed by Esc",
       [this]() {
         this->hb->step([] { Alert(Value("Fehler;nochmal"), arrayValue({Value("Ok")})); });
         this->hb->key("Esc");
       },
       {"kill main", "set main"}},
      {"two boxes one after the other",
       [this]() {
         // Both boxes are opened in one step. The second opens only once the first is answered, so
         // the log holds two kill/set pairs for main.
         this->hb->step([] {
           MsgBox(Value("eins"));
           MsgBox(Value("zwei"));
         });
         this->hb->key("Enter");
         this->hb->key("Enter");
       },
       {"kill main", "set main", "kill main", "set main"}},
      {"modal dialog with a focus part, destroyed",
       [this]() {
         this->hb->step([this] { this->modalDialog(); });
         // When this step runs, the active window is the modal dialog opened by the step before.
         this->hb->step([] { activeWindow()->destroy(); });
       },
       {"kill main", "kill field", "set main", "set field"}},
      {"modal dialog hidden",
       [this]() {
         this->hb->step([this] { this->modalDialog(); });
         this->hb->step([] { activeWindow()->hide(); });
       },
       {"kill main", "kill field", "set main", "set field"}, true, 2},
      {"dialog minimised",
       [this]() {
         this->hb->step([this] { this->modalDialog()->setModalState(Value(modal::kModeless)); });
         // The cast holds because the active window at this point is the dialog made modeless by
         // the step before.
         this->hb->step([] { std::static_pointer_cast<XbpDialog>(activeWindow())->setFrameState(Value(frame::kMinimized)); });
       },
       {"kill main", "kill field", "set main", "set field"}, true, 2},
      {"popup menu: the window stays active",
       [this]() {
         // The menu pops up over the field and is destroyed in the same step. The expected empty
         // log says main never lost the display focus for it.
         this->hb->step([this] {
           auto m = newPart<XbpMenu>(AppDesktop());
           m->create();
           m->addItem(arrayValue({Value("Eins"), Value()}));
           m->popUp(Value(this->field), pointValue(5, 5));
           m->destroy();
         });
         this->hb->key("Esc");
       },
       {}},
      {"the application loses the keyboard to another program: nothing else is activated",
       [this]() {
         this->hb->step([] {
           // Trace for this case: the new dialog becomes active (kill main), the window manager
           // activates main (set main), then deactivates it (kill main). No other window is
           // activated, so no window is active and both dialogs remain.
           newPart<XbpDialog>(AppDesktop(), Value(), pointValue(600, 400), pointValue(100, 100))->create();
         });
         this->hb->activate(this->main);
         this->hb->deactivate(this->main);
       },
       {"kill main", "set main", "kill main"}, false, 2},
  };
  // TEST_F has already run SetUp before the body, so the first TearDown drops that setup. Every
  // case then starts from the same state.
  for (auto& c : cases) {
    TearDown();
    SetUp();
    c.steps();
    hb->runUntilIdle();
    EXPECT_EQ(log, c.expected) << c.name;
    EXPECT_EQ(activeWindow().get(), c.mainActive ? main.get() : nullptr) << c.name;
    // The field stays the focus holder in every case, even when no window is active.
    EXPECT_EQ(focusHolder().get(), field.get()) << c.name;
    EXPECT_EQ(AppDesktop()->children().size(), c.windowsLeft) << c.name;
  }
}

// A message box opened from inside a modal dialog that sits over main. Closing the box must
// reactivate the dialog, not main.
TEST_F(ActivationTest, NestedWindowsGoBackOneByOne) {
  std::shared_ptr<XbpDialog> second;
  Log secondLog;
  hb->step([&] {
    second = modalDialog();
    // The slot is attached right after the dialog is created, in the same step, so its first
    // activation is logged.
    second->setSlot(Slot::setDisplayFocus, logBlock(secondLog, "set second"));
  });
  hb->step([] { MsgBox(Value("von innen")); });
  hb->key("Enter");
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow().get(), second.get()) << "the box was opened over the second dialog";
  EXPECT_EQ(secondLog, (Log{"set second", "set second"})) << "once when it opened, once when the box closed";
  // While the second dialog is open, main only lost the activation and its field the focus.
  EXPECT_EQ(log, (Log{"kill main", "kill field"}));
  second->destroy();
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow().get(), main.get());
  EXPECT_EQ(log, (Log{"kill main", "kill field", "set main", "set field"}));
}

// Windows are created in the order main, hidden, third. After hidden is hidden and third
// destroyed, the activation goes back past hidden to main.
TEST_F(ActivationTest, AWindowThatCannotBeActivatedIsPassedOver) {
  auto hidden = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(500, 400), pointValue(200, 120));
  hidden->create();
  auto third = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(700, 400), pointValue(200, 120));
  third->create();
  hidden->hide();
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow().get(), third.get());
  third->destroy();
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow().get(), main.get()) << "the hidden dialog, active before the third, is skipped";
}

TEST_F(ActivationTest, AWindowActivatedAgainTakesTheFocusBackToItsPart) {
  auto other = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(600, 400), pointValue(300, 150));
  other->create();
  auto otherField = newPart<XbpSle>(area(other), Value(), pointValue(10, 10), pointValue(200, 20));
  otherField->create();
  // The click gives the other dialog the activation and its edit line the focus, so main's field
  // is not the focus holder at the start.
  hb->click(otherField, 5, 5);
  hb->runUntilIdle();
  ASSERT_EQ(focusHolder().get(), otherField.get());
  struct Case {
    const char* name;
    std::function<void()> activateMain;
  };
  const Case cases[] = {
      {"a click on a part of the window that takes no focus", [this] { hb->click(main->drawingArea(), 300, 20); }},
      {"the window manager activates it", [this] { hb->activate(main); }},
      {"toFront", [this] { hb->step([this] { main->toFront(); }); }},
  };
  for (auto& c : cases) {
    // Each case starts again from the other dialog being active.
    hb->click(otherField, 5, 5);
    hb->runUntilIdle();
    log.clear();
    c.activateMain();
    // One "k" per case, so the three cases together leave "kkk" in the field.
    hb->type("k");
    hb->runUntilIdle();
    EXPECT_EQ(activeWindow().get(), main.get()) << c.name;
    EXPECT_EQ(focusHolder().get(), field.get()) << c.name;
    EXPECT_EQ(log, (Log{"set main", "set field"})) << c.name;
    EXPECT_EQ(otherField->text(), "") << c.name << ": the key went to the window that is active";
  }
  EXPECT_EQ(field->text(), "kkk");
  log.clear();
  hb->click(otherField, 5, 5);
  hb->click(field, 5, 5);
  hb->runUntilIdle();
  // The direct click on the field logs "set field" once, with no extra focus change before it.
  EXPECT_EQ(log, (Log{"kill main", "kill field", "set main", "set field"}))
      << "a click on a part that takes the focus gives it the focus once, nothing else in between";
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// Found by a random session: a right click focused a field of a window that was not
// active, without activating it, so its form controller never heard of the activation
// and let the field be left unvalidated. Every button activates; only the left one moves
// the focus to the part pressed.
TEST_F(ActivationTest, AnyPressActivatesItsWindowOnlyTheLeftOneFocusesThePart) {
  struct Case {
    const char* name;
    MouseButton button;
  };
  for (const Case& c : {Case{"right", MouseButton::right}, Case{"middle", MouseButton::middle}}) {
    SCOPED_TRACE(c.name);
    // After this, no window is active and the field still holds main's focus.
    hb->deactivate(main);
    hb->runUntilIdle();
    ASSERT_EQ(activeWindow(), nullptr);
    log.clear();
    hb->click(field, 5, 5, c.button);
    hb->runUntilIdle();
    EXPECT_EQ(activeWindow(), main);
    // Only "set main" is logged. The field kept its focus through the deactivation, so no
    // input-focus event is logged.
    EXPECT_EQ(log, (Log{"set main"}));
    EXPECT_EQ(focusHolder(), WindowRef(field));
  }
}

}  // namespace
}  // namespace xb::test
