// The validation protocol between fields and controller, the read (modal and not) and the
// ways a read ends.
#include "controller_fixture.h"
#include "ui/keys.h"
#include "ui/msgbox.h"

namespace xb::test {
namespace {

class ValidationTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    a = field("a");
    b = field("b");
    button = part<XbpPushButton>();
    d = field("d");
  }
  void startForm() {
    makeController();
    ctrl->read(Value(), Value(false));
    hb->runUntilIdle();
    log.clear();
  }
  std::shared_ptr<ProtocolField> a, b, d;
  std::shared_ptr<XbpPushButton> button;
};

TEST_F(ValidationTest, ARefusedLeaveSoundsOnceKeepsTheFocusAndHoldsUntilTheNextKey) {
  startForm();
  a->post = [] { return Value(false); };
  press(9);
  EXPECT_EQ(focusName(), "a");
  EXPECT_EQ(current(), "a");
  EXPECT_EQ(exitState(), 10);
  ASSERT_EQ(hb->tones().size(), 1u);
  EXPECT_EQ(hb->tones()[0].frequency, 1000);
  // The way back into the field asks no pre-validation.
  EXPECT_EQ(log, (std::vector<std::string>{"post a"}));
  press('x');
  EXPECT_EQ(exitState(), 0);
  a->post = [] { return Value(true); };
  press(9);
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(hb->tones().size(), 1u);
}

TEST_F(ValidationTest, ARefusedEntryMovesOnInTheDirectionOfTravel) {
  startForm();
  b->pre = [] { return Value(false); };
  press(9);
  EXPECT_EQ(focusName(), "XbpPushButton");
  press(131081);
  EXPECT_EQ(focusName(), "a");
  EXPECT_EQ(std::count(log.begin(), log.end(), "pre b"), 2);
}

TEST_F(ValidationTest, ANotEditableLineIsSkippedLikeARefusal) {
  b->editable = false;
  startForm();
  press(9);
  EXPECT_EQ(focusName(), "XbpPushButton");
}

TEST_F(ValidationTest, ALeaveWithoutANavigationKeyTurnsExitStateZeroIntoSix) {
  startForm();
  press('x');
  EXPECT_EQ(exitState(), 0);
  hb->click(b, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(exitState(), 6);
  EXPECT_EQ(log, (std::vector<std::string>{"post a", "pre b"}));
}

TEST_F(ValidationTest, ExitStateEightAndAMinimisedDialogLeaveWithoutValidation) {
  startForm();
  a->post = [] { return Value(false); };
  ctrl->setExitState(Value(8));
  SetAppFocus(Value(b));
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(std::count(log.begin(), log.end(), "post a"), 0);

  b->post = [] { return Value(false); };
  ctrl->setExitState(Value(0));
  dlg->setFrameState(Value(1));
  SetAppFocus(Value(d));
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "d");
  EXPECT_EQ(std::count(log.begin(), log.end(), "post b"), 0);
  EXPECT_TRUE(hb->tones().empty());
}

TEST_F(ValidationTest, HooksThatAnswerNoLogicalAreErrorsAndRefuse) {
  startForm();
  a->post = [] { return Value("ja"); };
  press(9);
  EXPECT_EQ(focusName(), "a");
  EXPECT_TRUE(errorWith(gen::kArgument, "postValidate of ProtocolField answered a value of type C"));
}

TEST_F(ValidationTest, PostValidationCausedFocusChangesAreNotValidatedAgain) {
  startForm();
  // The hook moves the focus itself (as a message box would); that move is not validated.
  a->post = [&] {
    EXPECT_FALSE(ctrl->doPostValidate.isTrue());
    return Value(true);
  };
  press(9);
  EXPECT_EQ(focusName(), "b");
  EXPECT_TRUE(ctrl->doPostValidate.isTrue());
}

// A validation block that shows a message box: the box takes the activation from the dialog
// and gives it back when answered; the refusal keeps the focus, and the next Tab validates
// again instead of slipping through.
TEST_F(ValidationTest, AfterAMessageBoxFromAValidationBlockTheNextTabValidatesAgain) {
  hb->showMessageBoxes = true;
  startForm();
  int asked = 0;
  a->post = [&] {
    ++asked;
    if (asked > 1) return Value(true);
    MsgBox(Value("Bitte einen Wert eingeben"));
    return Value(false);
  };
  hb->key(9);
  hb->key(13);  // answers the box
  hb->runUntilIdle();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(focusName(), "a");
  EXPECT_EQ(activeWindow(), dlg);
  ASSERT_EQ(hb->dialogs().size(), 1u);
  press(9);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(hb->tones().size(), 1u);
}

TEST_F(ValidationTest, ANonModalReadRefreshesTheFieldsAndReturnsWithTheFocusOnTheFirst) {
  a->setData(Args{Value("old")});
  makeController();
  ctrl->read(Value(), Value(false));
  EXPECT_EQ(a->text(), "a");  // SetData re-read the link
  EXPECT_EQ(current(), "a");
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "a");
}

TEST_F(ValidationTest, ReadStartsAtNStartPosWhenAskedAndOnlyOnce) {
  makeController();
  ctrl->lChangePos = Value(true);
  ctrl->read(Value(), Value(false));
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "b");
  EXPECT_FALSE(ctrl->lChangePos.isTrue());
}

TEST_F(ValidationTest, AStartBeyondTheEditListLeavesTheCurrentPart) {
  makeController();
  ctrl->nCurrent = Value(2);
  ctrl->read(Value(9), Value(false));
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "b");
  ctrl->read(Value(0), Value(false));  // not modal and no start: nothing is activated
  EXPECT_EQ(focusName(), "b");
}

TEST_F(ValidationTest, AModalReadRunsUntilEscThenLeavesTheDialogModelessAndGivesTheFocusBack) {
  dlg->setSlot(Slot::close, logBlock(log, "dialog close"));
  Value keyBefore = logBlock(log, "a key");
  a->setSlot(Slot::keyboard, keyBefore);
  makeController();
  ctrl->nCurrent = Value(4);
  ctrl->activate();
  hb->runUntilIdle();
  ASSERT_EQ(focusName(), "d");
  hb->key(9);
  hb->step([&] { EXPECT_EQ(dlg->modalState(), 2); });
  hb->key(27);
  ctrl->read();
  EXPECT_EQ(dlg->modalState(), 1);
  EXPECT_TRUE(ctrl->readExit.isTrue());
  EXPECT_EQ(std::count(log.begin(), log.end(), "dialog close"), 1);
  EXPECT_TRUE(exactlyEqual(a->slot(Slot::keyboard), keyBefore));  // close restored the slots
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "d");  // where the focus was before the read
}

TEST_F(ValidationTest, KillReadEndsAModalRead) {
  makeController();
  SetAppEvent(Value(key::kF4), Value(makeBlock([&](Args) -> Value {
                ctrl->killRead();
                return Value();
              })));
  hb->key(key::kF4);
  ctrl->read();
  EXPECT_TRUE(ctrl->readExit.isTrue());
  EXPECT_TRUE(ctrl->oWindow.isNil());
  SetAppEvent(Value(key::kF4), Value());
}

TEST_F(ValidationTest, CloseWithAnEmptyFlagReturnsToThePartEnteredLast) {
  startForm();
  press(9);
  hb->deactivate(dlg);
  hb->runUntilIdle();
  EXPECT_TRUE(ctrl->thisXbp.isNil());
  Value seen;
  ctrl->aCallback.array()->items()[0].array()->put(3, Value(makeBlock([&](Args) -> Value {
    seen = ctrl->thisXbp;
    return Value();
  })));
  ctrl->close(Value());
  EXPECT_EQ(seen.as<ProtocolField>(), b);
  EXPECT_TRUE(ctrl->oWindow.isNil());
}

TEST_F(ValidationTest, GetDataAndSetDataWalkTheEditList) {
  auto noLink = field("x");
  noLink->dataLink = Value();
  noLink->setData(Args{Value("kept")});
  makeController();
  ctrl->setData();
  EXPECT_EQ(a->text(), "a");
  EXPECT_EQ(noLink->text(), "kept");
  Value copy = ctrl->getList();
  copy.array()->add(Value(1));
  EXPECT_EQ(Len(ctrl->aGetList), 4u);
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// Found by a random session: after a refused leave the controller holds the user in the
// field until the next key, and the hold also spared the held field itself, so a click
// on another field before any key left it without asking (a bad date stayed behind).
TEST_F(ValidationTest, AClickOutOfTheHeldFieldAsksItAgain) {
  startForm();
  a->post = [] { return Value(false); };
  press(9);
  ASSERT_EQ(exitState(), 10);
  hb->click(b, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(std::count(log.begin(), log.end(), "post a"), 2) << ::testing::PrintToString(log);
  EXPECT_EQ(focusName(), "a");
  a->post = [] { return Value(true); };
  hb->click(b, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(focusName(), "b");
}

}  // namespace
}  // namespace xb::test
