// The focus protocol of the edit field with a real controller, through the event queue:
// entering asks preValidate, leaving asks postValidate, commits the value and keeps the
// focus where a field may not be left.
#include <vector>

#include "core/output.h"
#include "edit/valfuncs.h"
#include "editfield/form_fixture.h"
#include "ui/keys.h"
#include "ui/msgbox.h"

namespace xb::test {
namespace {

class FocusTest : public FormTest {
 protected:
  void clickInto(const std::shared_ptr<XbpGet>& f, double x = 30) {
    hb->click(f, x, 10);
    hb->runUntilIdle();
  }
  std::vector<std::string> log() const { return ctrl->log; }
};

TEST_F(FocusTest, RefusedTabKeepsTheFocusWithTheWholeTextSelected) {
  auto a = field("a", Value("Meier"), "XXXXXXXX");
  auto b = field("b", Value("Kunz"));
  int posts = 0, preA = 0, preB = 0;
  a->postBlock = Value(makeBlock([&posts](Args) -> Value {
    ++posts;
    return Value(false);
  }));
  a->preBlock = Value(makeBlock([&preA](Args) -> Value { return Value(++preA > 0); }));
  b->preBlock = Value(makeBlock([&preB](Args) -> Value { return Value(++preB > 0); }));
  startForm();
  ASSERT_EQ(preA, 1);
  insertMode(false);
  type("Sch");
  press(key::kTab);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(focusName(), "a");
  EXPECT_EQ(hb->tones().size(), 1u);
  EXPECT_EQ(ctrl->exitState.num(), XbpGetController::kExitHeld);
  EXPECT_TRUE(a->engineHasFocus());
  EXPECT_FALSE(b->engineHasFocus());
  EXPECT_EQ(marked(a), std::make_pair(1, 9));
  // Neither field's own entry check ran again on the way back.
  EXPECT_EQ(preA, 1);
  EXPECT_EQ(preB, 0);
  // The value went through the link before the block refused; Undo still knows the old one.
  EXPECT_EQ(var(0).var.str(), "Scher   ");
  EXPECT_EQ(a->original.str(), "Meier");
  // Typing replaces the selection and the field can then be left.
  a->postBlock = Value();
  type("Z");
  EXPECT_EQ(a->text(), "Z       ");
  press(key::kTab);
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(var(0).var.str(), "Z       ");
}

TEST_F(FocusTest, AClickIntoAnotherFieldValidatesTheFirstAndEntersTheSecond) {
  auto a = field("a", Value("Meier"), "XXXXXXXX");
  auto b = field("b", Value("Kunz"), "XXXXXXXX");
  startForm();
  type("K");
  press(key::kF(2));  // a key that reaches the controller: exit state 0, nothing moves
  ASSERT_EQ(ctrl->exitState.num(), XbpGetController::kExitNone);
  ctrl->log.clear();
  clickInto(b);
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(log(), (std::vector<std::string>{"post a", "pre b"}));
  EXPECT_EQ(ctrl->exitState.num(), XbpGetController::kExitLeft);
  EXPECT_EQ(var(0).var.str(), "Keier   ");
  EXPECT_EQ(var(0).writes, 1);
  EXPECT_FALSE(a->engineHasFocus());
  EXPECT_TRUE(b->engineHasFocus());
  EXPECT_EQ(b->engine()->pos(), marked(b).first);
}

TEST_F(FocusTest, PreBlockRefusalMovesOnWithoutEnteringTheField) {
  auto a = field("a", Value("one"));
  auto b = field("b", Value("two"));
  auto c = field("c", Value("three"));
  b->preBlock = Value(makeBlock([](Args) -> Value { return Value(false); }));
  startForm();
  press(key::kTab);
  EXPECT_EQ(focusName(), "c");
  press(key::kTab);
  EXPECT_EQ(focusName(), "a");
  EXPECT_EQ(var(1).writes, 0);
}

struct DateCase {
  const char* name;
  const char* loaded;  // "" for the empty date
  std::vector<int> keys;
  bool leaves;
  const char* variable;  // after the Tab ("" empty)
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateLeaveTest : public FocusTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateLeaveTest, Tab) {
  const DateCase& c = GetParam();
  auto d = field("d", *c.loaded ? CToD(Value(c.loaded)) : CToD(Value("")));
  field("e", Value("next"));
  startForm();
  insertMode(false);
  for (int k : c.keys) press(k);
  press(key::kTab);
  EXPECT_EQ(focusName(), c.leaves ? "e" : "d");
  EXPECT_EQ(DToC(var(0).var), DToC(CToD(Value(c.variable))));
  if (!c.leaves) {
    // Refused dates are undone: the field shows the loaded date again.
    EXPECT_EQ(d->text(), DToC(CToD(Value(c.loaded))));
    EXPECT_EQ(hb->tones().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateLeaveTest,
    ::testing::Values(DateCase{"ValidDateIsWritten", "12/24/26", {'0', '1', '0', '2'}, true, "01/02/26"},
                      DateCase{"BadDateIsUndoneAndRefused", "12/24/26", {'1', '3', '4', '0'}, false, "12/24/26"},
                      DateCase{"ClearedDateIsRefused", "12/24/26", {key::kCtrlY}, false, "12/24/26"},
                      DateCase{"EmptyAtLoadMayStayEmpty", "", {}, true, ""},
                      DateCase{"EmptyAtLoadTakesADate", "", {'0', '3', '0', '4', '2', '6'}, true, "03/04/26"}),
    [](const ::testing::TestParamInfo<DateCase>& i) { return std::string(i.param.name); });

TEST_F(FocusTest, NumberTypedOverOverflowStarsIsKeptAndRefused) {
  auto n = field("n", Value(12345), "999");
  field("e", Value("next"));
  startForm();
  EXPECT_EQ(n->text(), "***");
  insertMode(false);
  press(key::kRight);  // ends the state in which the first key empties the field
  type("5");
  EXPECT_EQ(n->text(), "*5*");
  press(key::kTab);
  EXPECT_EQ(focusName(), "n");
  EXPECT_EQ(n->text(), "*5*");  // the user's text stays to be mended
  EXPECT_EQ(var(0).writes, 0);
  EXPECT_TRUE(errors.empty());
  type("123");
  press(key::kTab);
  EXPECT_EQ(focusName(), "e");
  EXPECT_EQ(var(0).var.num(), 123);
}

TEST_F(FocusTest, LeavingANumberRealignsACommaAndKeepsChanged) {
  auto n = field("n", Value(0), "999.99");
  field("e", Value("next"));
  startForm();
  type("5,2");
  EXPECT_TRUE(n->changed);
  press(key::kTab);
  EXPECT_EQ(n->text(), "  5.20");
  EXPECT_EQ(var(0).var.num(), 5.2);
}

struct ShownCase {
  const char* name;
  double loaded;
  const char* picture;
  const char* keys;
  const char* whileEntered;  // after the keys
  const char* afterLeaving;
  double written;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownFormTest : public FocusTest, public ::testing::WithParamInterface<ShownCase> {};

// What the field shows is what the value will be: literals and the point stay in place
// while the number is edited, and the shown form returns when the field is left.
TEST_P(ShownFormTest, EnterTypeLeave) {
  const ShownCase& c = GetParam();
  auto n = field("n", Value(c.loaded), c.picture);
  field("e", Value("next"));
  startForm();
  insertMode(false);
  type(c.keys);
  EXPECT_EQ(n->model().shownText(), c.whileEntered);
  press(key::kTab);
  EXPECT_EQ(n->text(), c.afterLeaving);
  EXPECT_EQ(var(0).var.num(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ShownFormTest,
    ::testing::Values(ShownCase{"ZeroBlankTakesADecimal", 0, "@Z 999.99", ".5", "  0.50", "  0.50", 0.5},
                      ShownCase{"ZeroBlankStaysBlank", 0, "@Z 999.99", "", "   .  ", "", 0},
                      ShownCase{"LeftJustifiedWhenLeft", 0, "@B 9999.99", "7", "7   .  ", "7.00", 7},
                      ShownCase{"PlainNumber", 12.5, "999.99", "3.25", "  3.25", "  3.25", 3.25}),
    [](const ::testing::TestParamInfo<ShownCase>& i) { return std::string(i.param.name); });

// Found by random sessions: a date with a digit deleted ("12/4 /26") is read as 12/04/26,
// a logical whose letter was deleted as .F., and that is written; but the field went on
// showing the loose text after it was left.
struct LooseCase {
  const char* name;
  Value loaded;
  const char* picture;
  std::vector<int> keys;
  const char* edited;  // the engine's text after the keys
  Value written;
  const char* shown;   // after leaving, and the engine's text on entering again
};

TEST_F(FocusTest, ALooseTextIsShownAsTheValueItWasReadAsWhenLeft) {
  const LooseCase cases[] = {
      {"date", CToD(Value("12/24/26")), "@D", {key::kHome, key::kRight, key::kRight, key::kDel}, "12/4 /26",
       CToD(Value("12/04/26")), "12/04/26"},
      {"logical", Value(true), "Y", {key::kHome, key::kDel}, " ", Value(false), "N"},
  };
  for (const LooseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fields.clear();
    vars.clear();
    auto d = field("d", c.loaded, c.picture);
    field("e", Value("next"));
    startForm();
    for (int k : c.keys) press(k);
    ASSERT_EQ(engineText(d), c.edited);
    press(key::kTab);
    EXPECT_EQ(focusName(), "e");
    EXPECT_TRUE(exactlyEqual(var(0).var, c.written)) << Var2Char(var(0).var);
    EXPECT_EQ(d->editBuffer().str(), c.shown);
    EXPECT_TRUE(d->changed) << "shown anew, the edit still counts as a change";
    press(key::kShiftTab);
    EXPECT_EQ(engineText(d), c.shown);
  }
}

// Found by a random session: a click on another field while the current one refused to be
// left made the pressed field the controller's current part although the focus went back;
// the held field, with a bad date in it, was then left unvalidated by the next click.
TEST_F(FocusTest, APressRefusedByTheHeldFieldDoesNotMakeThePressedFieldCurrent) {
  auto d = field("d", CToD(Value("12/24/26")), "@D");
  auto e = field("e", Value("next"));
  startForm();
  insertMode(false);
  type("99");
  ASSERT_EQ(engineText(d), "99/24/26");
  clickInto(e);
  EXPECT_EQ(focusName(), "d");
  EXPECT_TRUE(exactlyEqual(ctrl->thisXbp, Value(d))) << LoggingController::nameOf(ctrl->thisXbp);
  EXPECT_EQ(ctrl->current(), 1);
  EXPECT_EQ(engineText(d), "12/24/26") << "the bad date is undone";
  // The next click leaves the mended field, as a field that was current.
  clickInto(e);
  EXPECT_EQ(focusName(), "e");
  EXPECT_TRUE(exactlyEqual(ctrl->thisXbp, Value(e)));
  EXPECT_TRUE(exactlyEqual(var(0).var, CToD(Value("12/24/26"))));
}

TEST_F(FocusTest, HooksThatRaiseOrOpenABoxDoNotCommitUnwantedValues) {
  auto a = field("a", Value("keep"), "XXXX");
  auto b = field("b", Value("next"));
  a->postBlock = Value(makeBlock([](Args) -> Value {
    MsgBox(Value("Bitte pruefen"));
    return Value(false);
  }));
  hb->answer(1);
  startForm();
  type("lo");
  press(key::kTab);
  EXPECT_EQ(focusName(), "a");
  EXPECT_EQ(hb->dialogs().size(), 1u);
  // A block that raises counts as a refusal too.
  a->postBlock = Value(makeBlock([](Args) -> Value { return Value("no logical"); }));
  press(key::kTab);
  EXPECT_EQ(focusName(), "a");
  EXPECT_FALSE(errors.empty());
  a->postBlock = Value();
  press(key::kTab);
  EXPECT_EQ(focusName(), "b");
  EXPECT_EQ(var(0).var.str(), "loep");
}

TEST_F(FocusTest, PictureShortenedWhileFocusedKeepsTheValue) {
  auto a = field("a", Value("ABCDEFGH"), "XXXXXXXX");
  field("b", Value("next"));
  startForm();
  a->setPicture(Value("XXX"));
  hb->runUntilIdle();
  EXPECT_EQ(engineText(a), "ABC");
  EXPECT_TRUE(errors.empty());
  press(key::kTab);
  // Nothing was typed: the value stays whole.
  EXPECT_EQ(var(0).var.str(), "ABCDEFGH");
  // Entering again with a visible text longer than the template reloads from the value.
  press(key::kTab);
  EXPECT_EQ(focusName(), "a");
  EXPECT_EQ(engineText(a), "ABC");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FocusTest, WithoutAControllerTheFieldValidatesItself) {
  auto a = field("a", Value("x"), "XXXX");
  int pre = 0;
  a->preBlock = Value(makeBlock([&pre](Args) -> Value {
    ++pre;
    return Value(true);
  }));
  SetAppFocus(Value(a));
  hb->runUntilIdle();
  EXPECT_EQ(pre, 1);
  EXPECT_TRUE(a->engineHasFocus());
  type("yz");
  EXPECT_EQ(a->text(), "yz  ");
  press(key::kTab);  // no controller: the key is the edit line's own
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace xb::test
