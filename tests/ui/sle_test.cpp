/*
 * Tests the single-line edit part XbpSle, the multi-line XbpMle, and a read-only display use of
 * XbpMle by driving them with keys, typed text, clicks, drags and the wheel. The checks cover
 * text, mark, caret, first shown character or line, focus and clipboard. SleTest places a focused
 * 200-pixel line in a dialog and reads marks as (start, end) pairs of positions counted from 1,
 * where start is the anchor and end the caret. Two small subclasses override button handlers and
 * call the base ones, to check that base handling leaves room for a one-character mark and for a
 * context menu. MleDisplayTest builds a read-only 200 x 100 XbpMle per test, and its expected
 * numbers follow from 8-pixel characters and 16-pixel rows.
 */
#include <gtest/gtest.h>

#include "support/end_sle.h"
#include "tests/ui/ui_fixture.h"
#include "core/text.h"
#include "ui/keys.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

// An edit line 200 pixels wide in a dialog, with the focus. Text positions are 8 pixels wide
// with the headless metrics; position p starts at x = 3 + 8 * (p - 1).
class SleTest : public UiTest {
 protected:
  // The focus is given and the loop run, so keys and text from a test reach sle.
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    sle = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 10), pointValue(200, 20));
    sle->create();
    SetAppFocus(Value(sle));
    hb->runUntilIdle();
  }
  void keys(std::initializer_list<const char*> names) {
    // The ASSERT ends the test at the first key name that hb->key rejects, instead of the key
    // being silently dropped.
    for (auto n : names) ASSERT_TRUE(hb->key(n)) << n;
    hb->runUntilIdle();
  }
  void typeText(const std::string& t) {
    hb->type(t);
    hb->runUntilIdle();
  }
  std::pair<int, int> marked() const { return {sle->markStart(), sle->markEnd()}; }
  // The +1 puts the pointer one pixel inside position pos, past its left boundary. With the inset
  // of 3, xOf(4) = 3 + 24 + 1 = 28.
  static double xOf(int pos) { return kEditTextInset + 8.0 * (pos - 1) + 1; }

  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpSle> sle;
};

TEST_F(SleTest, TypingInsertsAtTheCaretAndReplacesTheSelection) {
  typeText("hello");
  EXPECT_EQ(sle->text(), "hello");
  EXPECT_TRUE(sle->changed);
  // From the end of hello, at 6, two Lefts put the caret at 4, so XY goes in before the second l.
  keys({"Left", "Left"});
  typeText("XY");
  EXPECT_EQ(sle->text(), "helXYlo");
  // Home and two Shift+Right mark "he". The typed Z replaces them and leaves the caret at 2 with
  // nothing marked.
  keys({"Home", "Shift+Right", "Shift+Right"});
  typeText("Z");
  EXPECT_EQ(sle->text(), "ZlXYlo");
  EXPECT_EQ(marked(), std::make_pair(2, 2));
  typeText("ä");
  EXPECT_EQ(sle->text(), "Z" + cp("ä") + "lXYlo") << "typed text arrives in code page 850";
}

TEST_F(SleTest, CaretKeysMoveAndShiftExtendsFromTheAnchor) {
  // The text has 14 characters with two spaces before "three", so the word starts are 1, 5 and 10,
  // and End is 15.
  sle->setData({Value("one two  three")});
  struct Case {
    std::vector<const char*> keys;
    std::pair<int, int> mark;
  };
  const Case cases[] = {
      {{"End"}, {15, 15}},
      {{"Home"}, {1, 1}},
      {{"Home", "Right", "Right"}, {3, 3}},
      {{"Home", "Shift+Right", "Shift+Right"}, {1, 3}},
      {{"End", "Shift+Left"}, {15, 14}},
      {{"End", "Shift+Home"}, {15, 1}},
      {{"Home", "Shift+End"}, {1, 15}},
      {{"Home", "Ctrl+Right"}, {5, 5}},
      {{"Home", "Ctrl+Right", "Ctrl+Right"}, {10, 10}},
      {{"End", "Ctrl+Left"}, {10, 10}},
      {{"End", "Ctrl+Left", "Ctrl+Left"}, {5, 5}},
      {{"Home", "Ctrl+Shift+Right"}, {1, 5}},
      {{"Home", "Shift+End", "Left"}, {1, 1}},  // Left with a selection goes to its start
      {{"Home", "Shift+End", "Right"}, {15, 15}},
      {{"Home", "Left"}, {1, 1}},
      {{"End", "Right"}, {15, 15}},
  };
  // The cases run one after another with no reset; each begins with Home or End, so its result
  // does not depend on the case before it.
  for (auto& c : cases) {
    for (auto k : c.keys) hb->key(std::string_view(k));
    hb->runUntilIdle();
    std::string seq;
    for (auto k : c.keys) seq += std::string(k) + " ";
    EXPECT_EQ(marked(), c.mark) << seq;
  }
}

TEST_F(SleTest, BackspaceAndDelRemoveTheCharacterOrTheSelection) {
  sle->setData({Value("abcdef")});
  // End and Backspace remove f; Home and Del remove a; two Shift+Right then mark "bc", and Del
  // removes both, leaving "de".
  keys({"End", "Backspace"});
  EXPECT_EQ(sle->text(), "abcde");
  keys({"Home", "Del"});
  EXPECT_EQ(sle->text(), "bcde");
  keys({"Shift+Right", "Shift+Right", "Del"});
  EXPECT_EQ(sle->text(), "de");
  keys({"Home", "Backspace"});
  EXPECT_EQ(sle->text(), "de") << "nothing before the first character";
}

TEST_F(SleTest, ClipboardKeysCopyCutAndPaste) {
  sle->setData({Value("abc def")});
  // Shift+Ctrl+Right marks up to the next word start, 5, so the copy includes the trailing space.
  keys({"Home", "Shift+Ctrl+Right", "Ctrl+Ins"});
  EXPECT_EQ(hb->clipboardText(), "abc ");
  EXPECT_EQ(sle->text(), "abc def") << "copy keeps the text and the selection";
  EXPECT_EQ(marked(), std::make_pair(1, 5));
  // Shift+Ins pastes at the caret, which End has put after the last character.
  keys({"End", "Shift+Ins"});
  EXPECT_EQ(sle->text(), "abc defabc ");
  // Shift+Del cuts the single marked character and replaces the clipboard contents with it.
  keys({"Home", "Shift+Right", "Shift+Del"});
  EXPECT_EQ(sle->text(), "bc defabc ");
  EXPECT_EQ(hb->clipboardText(), "a");
}

TEST_F(SleTest, ClipboardMethodsAnswerWhatTheyDid) {
  sle->setData({Value("abcdef")});
  EXPECT_EQ(sle->copyMarked().num(), 0) << "nothing marked, nothing copied";
  EXPECT_FALSE(hb->clipboardText().has_value());
  // A mark given backwards, {5, 2}, covers positions 2 to 4, "bcd", and copyMarked returns the
  // count 3.
  sle->setMarked(arrayValue({Value(5), Value(2)}));
  EXPECT_EQ(sle->copyMarked().num(), 3);
  EXPECT_EQ(hb->clipboardText(), "bcd");
  EXPECT_EQ(sle->cutMarked().num(), 3);
  EXPECT_EQ(sle->text(), "aef");
  // CR LF ends the first clipboard line, so only "line1", 5 characters, is pasted at the caret,
  // which the cut left after a.
  hb->setClipboardText("line1\r\nline2");
  EXPECT_EQ(sle->pasteMarked().num(), 5) << "a single line takes the first line of the clipboard";
  EXPECT_EQ(sle->text(), "aline1ef");
}

TEST_F(SleTest, ReadOnlyLineMovesButDoesNotChange) {
  sle->setData({Value("fixed")});
  sle->editable = false;
  hb->setClipboardText("x");
  // Every editing key is tried on the read-only line. Only the caret moves, and End followed by
  // Shift+Home leaves the mark (6, 1).
  keys({"End", "Backspace", "Shift+Home", "Del", "Shift+Ins", "Shift+Del"});
  typeText("q");
  EXPECT_EQ(sle->text(), "fixed");
  EXPECT_FALSE(sle->changed);
  EXPECT_EQ(marked(), std::make_pair(6, 1));
  keys({"Ctrl+Ins"});
  EXPECT_EQ(hb->clipboardText(), "fixed") << "copying is still allowed";
}

TEST_F(SleTest, BufferLengthLimitsTyping) {
  // A bufferLength of 4 caps the text at 4 characters, so the e and f of "abcdef" are dropped.
  sle->bufferLength = 4;
  typeText("abcdef");
  EXPECT_EQ(sle->text(), "abcd");
  keys({"Home", "Shift+Right"});
  // Replacing one marked character with one character keeps the length at 4, so the typed Z fits.
  typeText("Z");
  EXPECT_EQ(sle->text(), "Zbcd") << "replacing a selection fits";
}

TEST_F(SleTest, ClickPutsTheCaretUnderThePointerAndDragSelects) {
  sle->setData({Value("abcdefghij")});
  hb->click(sle, xOf(4), 10);
  hb->runUntilIdle();
  EXPECT_EQ(marked(), std::make_pair(4, 4));
  hb->drag(sle, xOf(2), 10, xOf(7), 10);
  hb->runUntilIdle();
  EXPECT_EQ(marked(), std::make_pair(2, 7));
  hb->drag(sle, xOf(8), 10, xOf(3), 10);
  hb->runUntilIdle();
  EXPECT_EQ(marked(), std::make_pair(8, 3)) << "dragging to the left marks backwards";
  // x 190 lies past the start of position 11 at 3 + 80 = 83, so the caret goes after the tenth and
  // last character.
  hb->click(sle, 190, 10);
  hb->runUntilIdle();
  EXPECT_EQ(marked(), std::make_pair(11, 11)) << "right of the text: after the last character";
  // The double click on position 1 marks the word that starts there, which here is the whole text,
  // 1 to 11.
  hb->dblClick(sle, xOf(1), 10);
  hb->runUntilIdle();
  EXPECT_EQ(marked(), std::make_pair(1, 11)) << "double click marks the word";
}

// An edit line that shows a one-character caret mark after a click, as an overstrike
// field does: its lbUp marks the character at the caret and then calls the base method.
class MarkOnUpSle : public XbpSle {
 public:
  // Takes element 1 of queryMarked, the mark start, which after a plain click equals the caret. It
  // marks one character from there before calling the base handler; after a drag, the base handler
  // then moves the end to the release point.
  Value lbUp(const Value& mp1, const Value& mp2) override {
    int at = static_cast<int>(queryMarked().array()->at(1).num());
    setMarked(arrayValue({Value(at), Value(at + 1)}));
    return XbpSle::lbUp(mp1, mp2);
  }
};

TEST_F(SleTest, OnlyADragMovesTheCaretOnReleaseSoASubclassMarkSurvivesAClick) {
  auto other = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 40), pointValue(200, 20));
  other->create();
  auto line = newPart<MarkOnUpSle>(area(dlg), Value(), pointValue(10, 10), pointValue(200, 20));
  line->create();
  std::vector<std::string> log;
  other->setSlot(Slot::lbUp, logBlock(log, "up other"));
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    std::pair<int, int> mark;
  };
  // `other` lies 30 pixels above the line.
  const Case cases[] = {
      {"a click", xOf(3), 10, xOf(3), 10, {3, 4}},
      {"a shake within one position", xOf(3), 10, xOf(3) + 3, 12, {3, 4}},
      {"a drag marks to the release", xOf(2), 10, xOf(6), 10, {2, 6}},
      {"a drag out on the right stops at the text end", xOf(2), 10, 260, 10, {2, 11}},
      {"a drag out on the left stops at the first shown position", xOf(6), 10, -40, 10, {6, 1}},
      {"released over another part", xOf(2), 10, xOf(5), 40, {2, 5}},
  };
  // setData resets the mark before each case. A case whose pointer does not move uses click and
  // any other case uses drag; a 3-pixel shake stays inside an 8-pixel position and so counts as a
  // click.
  for (auto& c : cases) {
    line->setData({Value("abcdefghij")});
    if (c.x1 == c.x2 && c.y1 == c.y2) hb->click(line, c.x1, c.y1);
    else hb->drag(line, c.x1, c.y1, c.x2, c.y2);
    hb->runUntilIdle();
    EXPECT_EQ(std::make_pair(line->markStart(), line->markEnd()), c.mark) << c.what;
    EXPECT_EQ(focusHolder(), line) << c.what;
  }
  EXPECT_TRUE(log.empty()) << "the release belongs to the part that got the press";
}

TEST_F(SleTest, ClickGivesTheFocusBeforeTheButtonEventArrives) {
  auto other = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 40), pointValue(200, 20));
  other->create();
  hb->runUntilIdle();
  std::vector<std::string> log;
  // Slots on both parts log the focus change and the button events, so their relative order can be
  // checked in one list.
  sle->setSlot(Slot::killInputFocus, logBlock(log, "kill first"));
  other->setSlot(Slot::setInputFocus, logBlock(log, "set other"));
  other->setSlot(Slot::lbDown, logBlock(log, "down other"));
  other->setSlot(Slot::lbUp, logBlock(log, "up other"));
  hb->click(other, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"kill first", "set other", "down other", "up other"}));
  EXPECT_EQ(focusHolder(), other);
  // With pointerFocus false on other, the click on sle takes the focus back, and the next click on
  // other leaves it with sle.
  other->pointerFocus = false;
  hb->click(sle, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), sle);
  hb->click(other, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), sle) << "pointerFocus false: a click does not take the focus";
}

TEST_F(SleTest, RightClickDoesNotTakeTheFocus) {
  auto other = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 40), pointValue(200, 20));
  other->create();
  // Both the press and the release use the right button, and the focus stays on sle from SetUp.
  hb->click(other, 5, 5, MouseButton::right);
  hb->runUntilIdle();
  EXPECT_EQ(focusHolder(), sle);
}

// An edit line with a context menu as the data-entry field has it: a right press on the
// line without the focus only focuses it; the release opens the menu (here: logs "menu")
// when the line had the focus at the press.
class MenuSle : public XbpSle {
 public:
  // A right press while unfocused only takes the focus and returns without calling the base
  // handler.
  Value rbDown(const Value& mp1, const Value& mp2) override {
    if (!hasInputFocus()) {
      SetAppFocus(selfValue());
      return selfValue();
    }
    return XbpSle::rbDown(mp1, mp2);
  }
  Value rbUp(const Value& mp1, const Value& mp2) override {
    // A menu is counted only when the focus was already there at the press; the base handler runs
    // in every case.
    if (hadFocusAtRbDown()) ++menus;
    return XbpSle::rbUp(mp1, mp2);
  }
  int menus = 0;
};

TEST_F(SleTest, TheMenuOpensAtTheSecondRightClickOnALineThatHadNoFocus) {
  auto field = newPart<MenuSle>(area(dlg), Value(), pointValue(10, 40), pointValue(200, 20));
  field->create();
  hb->runUntilIdle();
  struct Step {
    const char* what;
    std::function<void()> input;
    int menus;  // opened so far
    WindowRef focus;
  };
  // The steps run in order on the same field and build on each other: menus counts up from 0, and
  // the focus is checked after each step.
  const Step steps[] = {
      {"the first right click only focuses", [&] { hb->click(field, 5, 5, MouseButton::right); }, 0, field},
      {"the second one opens the menu", [&] { hb->click(field, 5, 5, MouseButton::right); }, 1, field},
      {"focus elsewhere again", [&] { hb->click(sle, 5, 5); }, 1, sle},
      {"a right press released over another part only focuses",
       [&] {
         // Turns a part into an absolute point 5 pixels in from its origin, since postMouseInput
         // is given absolute points.
         auto at = [](const WindowRef& p) { return Point{p->absoluteRect().x + 5, p->absoluteRect().y + 5}; };
         // The press goes to field and the release to sle in separate steps. Field had no focus at
         // the press, so no menu opens.
         hb->step([at, field] { postMouseInput(MouseAction::down, MouseButton::right, at(field)); });
         hb->step([at, this] { postMouseInput(MouseAction::up, MouseButton::right, at(sle)); });
       },
       1, field},
      {"a release without a press opens nothing", [&] { PostAppEvent(ev::kRbUp, pointValue(5, 5), Value(), Value(field)); },
       1, field},
      {"focus elsewhere, then a left click focuses", [&] { hb->click(sle, 5, 5); hb->click(field, 5, 5); }, 1, field},
      {"so the first right click opens the menu", [&] { hb->click(field, 5, 5, MouseButton::right); }, 2, field},
  };
  for (auto& st : steps) {
    st.input();
    hb->runUntilIdle();
    EXPECT_EQ(field->menus, st.menus) << st.what;
    EXPECT_EQ(focusHolder(), st.focus) << st.what;
  }
}

TEST_F(SleTest, KeyboardSlotRunsAfterTheNativeKeyWithKeyNilAndSelf) {
  Value seen;
  std::string textThen;
  sle->setSlot(Slot::keyboard, Value(makeBlock([&](Args a) -> Value {
                 // Copies the three block arguments and the text at call time. The text already
                 // holding q shows the key was handled before the slot ran.
                 seen = arrayValue({a[0], a[1], a[2]});
                 textThen = sle->text();
                 return Value();
               })));
  typeText("q");
  ASSERT_TRUE(seen.isArray());
  // The first argument is the key code, so typing q gives 'q'.
  EXPECT_EQ(seen.array()->at(1).num(), 'q');
  EXPECT_TRUE(seen.array()->at(2).isNil());
  EXPECT_EQ(seen.array()->at(3).object(), sle);
  EXPECT_EQ(textThen, "q");
}

TEST_F(SleTest, SetDataGetDataAndDataLink) {
  Value var("linked");
  // The link works as both getter and setter: with an argument it stores it in var, and in every
  // case it returns var.
  sle->dataLink = Value(makeBlock([&var](Args a) -> Value {
    if (a.size() > 0) var = a[0];
    return var;
  }));
  typeText("x");
  EXPECT_TRUE(sle->changed);
  // With no argument, setData reads from the link, replaces the text, clears changed and puts the
  // caret at 1.
  EXPECT_TRUE(sle->setData({}).isTrue());
  EXPECT_EQ(sle->text(), "linked");
  EXPECT_FALSE(sle->changed);
  EXPECT_EQ(marked(), std::make_pair(1, 1));
  keys({"End"});
  typeText("!");
  // getData writes the text back through the link, so var follows it.
  EXPECT_EQ(sle->getData().str(), "linked!");
  EXPECT_EQ(var.str(), "linked!");
  // A number is refused and the text is kept.
  sle->setData({Value(12)});
  EXPECT_TRUE(errorWith(gen::kArgument, "must be text"));
  EXPECT_EQ(sle->text(), "linked!");
}

TEST_F(SleTest, SetFirstCharScrollsAndTheCaretStaysVisible) {
  std::string longText(60, 'x');
  sle->setData({Value(longText)});
  keys({"End"});
  // After End the caret is at 61, so the first shown character has to move past 1 to keep it
  // inside the right inset.
  EXPECT_GT(sle->firstChar(), 1) << "200 pixels hold 24 characters";
  EXPECT_LE(sle->caretX(sle->caret()), 200 - kEditTextInset);
  sle->setFirstChar(Value(1));
  EXPECT_EQ(sle->firstChar(), 1);
  EXPECT_EQ(sle->queryFirstChar().num(), 1);
  keys({"Home"});
  EXPECT_EQ(sle->firstChar(), 1);
}

TEST_F(SleTest, EndKeepsTheEndOfTheTextAtTheRightEdgeAndAFittingTextUnscrolled) {
  auto line = newPart<EndSle>(area(dlg), Value(), pointValue(10, 40), pointValue(200, 20));
  line->create();
  SetAppFocus(Value(line));
  hb->runUntilIdle();
  // 194 pixels between the insets hold 24 characters.
  struct Case {
    std::string text;
    std::vector<const char*> keys;
    int firstChar;
  };
  const Case cases[] = {
      {"12:00 test", {"End"}, 1},
      {std::string(24, 'x'), {"End"}, 1},
      {std::string(25, 'x'), {"End"}, 2},
      {std::string(40, 'x'), {"End"}, 17},
      {std::string(40, 'x'), {"End", "Backspace", "Backspace", "Backspace"}, 14},
      {std::string(40, 'x'), {"End", "Shift+Home", "Del"}, 1},
      {std::string(40, 'x'), {"End", "Home"}, 1},
  };
  // When the text is longer than 24, End leaves the first shown character at length - 24 + 1. So
  // 25 gives 2, 40 gives 17, and 37 after three Backspaces gives 14; a fitting or emptied text
  // stays at 1.
  for (auto& c : cases) {
    line->setData({Value(c.text)});
    std::string seq;
    for (auto k : c.keys) {
      hb->key(std::string_view(k));
      seq += std::string(k) + " ";
    }
    hb->runUntilIdle();
    EXPECT_EQ(line->firstChar(), c.firstChar) << c.text.size() << " characters, " << seq;
    EXPECT_LE(line->caretX(line->caret()), 200 - kEditTextInset) << seq;
  }
  line->setData({Value("12:00 test")});
  line->setFirstChar(Value(10));
  EXPECT_EQ(line->firstChar(), 1) << "setFirstChar itself keeps a fitting text in place";
  line->setData({Value(std::string(40, 'x'))});
  // 30 is held at 17, the last first character that still fills the line.
  line->setFirstChar(Value(30));
  EXPECT_EQ(line->firstChar(), 17);
  line->setFirstChar(Value(5));
  EXPECT_EQ(line->firstChar(), 5) << "below the limit it is taken as it is";
}

TEST_F(SleTest, ClearEmptiesAndMembersAreReachableByName) {
  sle->setData({Value("abc")});
  EXPECT_TRUE(sle->clear().isTrue());
  EXPECT_EQ(sle->text(), "");
  Value o(sle);
  // Member names match regardless of case, so cargo, TABSTOP and Cargo reach the same members.
  SetMember(o, "cargo", Value("c"));
  SetMember(o, "TABSTOP", Value(true));
  SetMember(o, "bufferLength", Value(7));
  EXPECT_EQ(GetMember(o, "Cargo").str(), "c");
  EXPECT_TRUE(sle->tabStop);
  EXPECT_EQ(sle->bufferLength, 7);
  EXPECT_TRUE(IsMemberVar(o, "dataLink"));
  EXPECT_TRUE(IsMemberVar(o, "editable"));
  EXPECT_TRUE(IsMethod(o, "queryMarked"));
  EXPECT_TRUE(sle->isDerivedFrom("XbpSle"));
  EXPECT_FALSE(newPart<XbpMle>()->isDerivedFrom("XbpSle"));
  // This setMarked runs on the text emptied by clear. setData then resets the mark, so only the
  // second setMarked can explain the end of 3 read back.
  Send(o, "setMarked", {arrayValue({Value(1), Value(3)})});
  sle->setData({Value("abcd")});
  Send(o, "setMarked", {arrayValue({Value(1), Value(3)})});
  EXPECT_EQ(Send(o, "queryMarked").array()->at(2).num(), 3);
}

TEST_F(SleTest, MethodsOfADestroyedLineAreErrorsThatNameIt) {
  Value o(sle);
  sle->destroy();
  struct Call {
    const char* method;
  };
  // Each method is sent by name to the destroyed line; setPos and handleEvent are given arguments
  // in their usual form.
  for (auto m : {"setData", "show", "setPos", "queryMarked", "handleEvent", "copyMarked", "childList", "destroy"}) {
    errors.clear();
    if (std::string(m) == "setPos") Send(o, m, {pointValue(1, 1)});
    else if (std::string(m) == "handleEvent") Send(o, m, {Value(ev::kKeyboard), Value(65), Value()});
    else Send(o, m);
    if (std::string(m) == "queryMarked") continue;  // a query of the state, answered as it was
    EXPECT_TRUE(errorWith(gen::kDestroyed, "has been destroyed")) << m;
  }
}

TEST_F(SleTest, PartWithoutParentCannotBeCreated) {
  auto orphan = newPart<XbpSle>();
  // create without a parent fails with kNoParent, and the part stays uncreated.
  orphan->create();
  EXPECT_TRUE(errorWith(gen::kNoParent, "XbpSle:create: the part has no parent"));
  EXPECT_FALSE(orphan->isCreated());
}

TEST(MleTest, EnterBreaksLinesAndUpDownKeepTheColumn) {
  // This test sets up its own environment and, at the end, resets the UI and clears the backend,
  // so nothing carries into later tests.
  auto hb = headless::HeadlessBackend::install();
  resetUiForTesting();
  auto d = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(0, 0), pointValue(300, 200));
  d->create();
  auto m = newPart<XbpMle>(Value(d->drawingArea()), Value(), pointValue(5, 5), pointValue(200, 100));
  m->create();
  SetAppFocus(Value(m));
  hb->type("abcd");
  hb->key(key::kEnter);
  hb->type("xy");
  hb->key(key::kUp);
  hb->runUntilIdle();
  EXPECT_EQ(m->text(), "abcd\r\nxy");
  EXPECT_EQ(m->caret(), 3) << "column 3 of the first line";
  hb->key(key::kEnd);
  hb->key(key::kDown);
  hb->runUntilIdle();
  EXPECT_EQ(m->caret(), 9) << "the second line is shorter: its end";
  hb->key(key::kLeft);
  hb->key(key::kLeft);
  hb->key(key::kLeft);
  hb->runUntilIdle();
  // From 9, three Lefts go to 8, then 7, then over the CR LF to 5.
  EXPECT_EQ(m->caret(), 5) << "the line break is one step";
  // Del at 5 removes the CR LF as one step and joins the two lines.
  hb->key(key::kDel);
  hb->runUntilIdle();
  EXPECT_EQ(m->text(), "abcdxy");
  EXPECT_EQ(m->lineCount(), 1);
  resetUiForTesting();
  setBackend(nullptr);
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// A read-only multi-line display part. Headless metrics: 8 pixels a character, 16 a row;
// 200 x 100 leaves 22 characters beside the vertical scroll bar and 5 rows.
class MleDisplayTest : public UiTest {
 protected:
  // Replaces dlg with a 400 x 300 dialog and returns a read-only part that already holds text and
  // has the focus.
  std::shared_ptr<XbpMle> mle(const std::string& text, bool wrap = true) {
    dlg = dialog(400, 300);
    auto m = newPart<XbpMle>(area(dlg), Value(), pointValue(10, 10), pointValue(200, 100));
    m->editable = false;
    m->wordWrap = wrap;
    m->create();
    m->setData({Value(text)});
    SetAppFocus(Value(m));
    hb->runUntilIdle();
    return m;
  }
  static std::string lines(int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    return t;
  }
  void wheel(const std::shared_ptr<XbpMle>& m, int delta) {
    // delta is the second element of the second parameter; the tests use steps of 120.
    PostAppEvent(ev::kWheel, pointValue(50, 50), arrayValue({Value(0), Value(delta)}), Value(m));
    hb->runUntilIdle();
  }
  std::shared_ptr<XbpDialog> dlg;
};

TEST_F(MleDisplayTest, LongLinesWrapAtSpacesIntoRowsThatFit) {
  auto m = mle("aaaa bbbb cccc dddd eeee ffff gggg\r\nxyz");
  ASSERT_EQ(m->visibleRows(), 5);
  auto rows = m->rows();
  ASSERT_EQ(rows.size(), 3u);
  // "aaaa bbbb cccc dddd " is 20 characters, and adding "eeee" would need 24 of the 22 columns.
  // The second row, "eeee ffff gggg", is 14 long from 21, and CR LF at 35 and 36 puts the next
  // line at 37.
  EXPECT_EQ(rows[0].start, 1);
  EXPECT_EQ(rows[0].length, 20) << "up to and with the space after dddd";
  EXPECT_EQ(rows[1].start, 21);
  EXPECT_EQ(rows[1].length, 14);
  EXPECT_EQ(rows[2].start, 37) << "the next line after CR LF";
  // A word longer than the row is cut where the row is full.
  m->setData({Value(std::string(30, 'w'))});
  rows = m->rows();
  ASSERT_EQ(rows.size(), 2u);
  // 30 w's give one row of 22 and one of 8.
  EXPECT_EQ(rows[0].length, 22);
  // Down goes to the next row of the same line, keeping the column.
  m->setData({Value("aaaa bbbb cccc dddd eeee ffff gggg")});
  hb->key(key::kRight);
  hb->key(key::kRight);
  hb->key(key::kDown);
  hb->runUntilIdle();
  // Two Rights give column 3, and Down keeps it in the next row, 21 + 2 = 23.
  EXPECT_EQ(m->caret(), 23);
  EXPECT_EQ(m->queryFirstChar().num(), 1) << "wrapped lines never scroll sideways";
  m->setFirstChar(Value(5));
  EXPECT_EQ(m->queryFirstChar().num(), 1);
}

TEST_F(MleDisplayTest, UnwrappedLinesScrollSideways) {
  std::string longLine = "0123456789abcdefghijklmnopqrstuvwxyz";  // 36 characters
  auto m = mle(longLine + "\r\nshort", false);
  EXPECT_EQ(m->rows().size(), 2u);
  EXPECT_EQ(m->lastFirstChar(), 36 - 22 + 1) << "the longest line's end at the right edge";
  m->setFirstChar(Value(10));
  EXPECT_EQ(m->queryFirstChar().num(), 10);
  m->setFirstChar(Value(99));
  // 99 is held at the last useful first character, 15.
  EXPECT_EQ(m->queryFirstChar().num(), 15);
  m->setFirstChar(Value(1));
  hb->key(key::kEnd);
  hb->runUntilIdle();
  // End puts the caret after the 36th character of the long line.
  EXPECT_EQ(m->caret(), 37);
  EXPECT_EQ(m->queryFirstChar().num(), 15) << "End brings the end of the line into sight";
  hb->key(key::kHome);
  hb->runUntilIdle();
  EXPECT_EQ(m->queryFirstChar().num(), 1);
  // A click counts columns from the first one shown.
  m->setFirstChar(Value(11));
  // x = 3 + 16 + 2 falls in the third shown column, and y lies inside the top row. With 11 shown
  // first, the caret goes to 13.
  hb->click(m, 3 + 8 * 2 + 2, 100 - 3 - 8);
  hb->runUntilIdle();
  EXPECT_EQ(m->caret(), 13) << "the third column shown";
  // Turning wrapping on lays the rows out again and scrolls back.
  SetMember(Value(m), "wordWrap", Value(true));
  EXPECT_EQ(m->queryFirstChar().num(), 1);
  // Wrapped, the 36-character line takes rows of 22 and 14, plus "short", giving 3 rows.
  EXPECT_EQ(m->rows().size(), 3u);
}

TEST_F(MleDisplayTest, PageKeysAndTheWheelScroll) {
  auto m = mle(lines(20));
  EXPECT_EQ(m->firstLine(), 1);
  hb->key(key::kPgDn);
  hb->runUntilIdle();
  EXPECT_EQ(m->firstLine(), 6);
  EXPECT_EQ(m->caret(), 1 + 5 * 8) << "the caret a page down, same column";
  hb->key(key::kPgDn);
  hb->key(key::kPgDn);
  hb->key(key::kPgDn);
  hb->runUntilIdle();
  // 6 + 15 would pass 20, so the first line is held at 20 - 5 + 1 = 16.
  EXPECT_EQ(m->firstLine(), 16) << "the last page shows the last row at the bottom";
  EXPECT_EQ(m->caret(), static_cast<int>(m->text().size()) - 6);
  hb->key(key::kPgUp);
  hb->runUntilIdle();
  EXPECT_EQ(m->firstLine(), 11);
  hb->key(key::kCtrlHome);
  hb->runUntilIdle();
  EXPECT_EQ(m->firstLine(), 1);
  // The wheel scrolls three rows a notch and leaves the caret.
  wheel(m, -120);
  // -120 is one notch down, three rows, from 1 to 4.
  EXPECT_EQ(m->firstLine(), 4);
  EXPECT_EQ(m->caret(), 1);
  wheel(m, -120 * 10);
  // Ten notches would pass the end and are held at 16.
  EXPECT_EQ(m->firstLine(), 16);
  wheel(m, 240);
  // 240 is two notches up, 6 rows, from 16 to 10.
  EXPECT_EQ(m->firstLine(), 10);
  wheel(m, 120 * 10);
  EXPECT_EQ(m->firstLine(), 1);
  // A text that fits does not scroll.
  m->setData({Value("one\r\ntwo")});
  wheel(m, -120);
  hb->key(key::kPgDn);
  hb->runUntilIdle();
  EXPECT_EQ(m->firstLine(), 1);
  EXPECT_TRUE(m->text() == "one\r\ntwo") << "read-only: nothing typed";
}

TEST_F(MleDisplayTest, ScrollBarsFollowTheOptionsAndScroll) {
  auto m = mle(lines(20), false);
  EXPECT_TRUE(m->showsVertBar());
  EXPECT_TRUE(m->showsHorizBar()) << "lines that do not wrap can be scrolled sideways";
  // With 16-pixel rows, the horizontal bar leaves room for 4 rows instead of 5.
  EXPECT_EQ(m->visibleRows(), 4) << "the horizontal bar takes a row's room";
  // Vertical bar: x 182 .. 197; its down arrow at the bottom above the horizontal bar.
  hb->click(m, 190, 2 + 16 + 4);
  hb->runUntilIdle();
  EXPECT_EQ(m->firstLine(), 2);
  hb->click(m, 190, 100 - 2 - 4);  // up arrow
  hb->runUntilIdle();
  EXPECT_EQ(m->firstLine(), 1);
  // y 40 lies in the track below the thumb, so the click scrolls a page of 4 rows, from 1 to 5.
  hb->click(m, 190, 40);  // the track below the thumb: a page
  hb->runUntilIdle();
  EXPECT_EQ(m->firstLine(), 5);
  EXPECT_EQ(m->caret(), 1) << "the bars scroll, the caret stays";
  // Horizontal bar: the right arrow moves a column.
  m->setData({Value(std::string(40, 'x'))});
  // x 178 is just left of the vertical bar, in the horizontal bar's right arrow, which moves one
  // column.
  hb->click(m, 182 - 4, 2 + 4);
  hb->runUntilIdle();
  EXPECT_EQ(m->queryFirstChar().num(), 2);
  // The options turn the bars off.
  SetMember(Value(m), "vertScroll", Value(false));
  SetMember(Value(m), "horizScroll", Value(false));
  EXPECT_FALSE(m->showsVertBar());
  EXPECT_FALSE(m->showsHorizBar());
  // With both bars off, the text area spans the full width minus 6 for the insets.
  EXPECT_EQ(m->textAreaWidth(), 200 - 6);
  // The text "yes" is not a logical, so it is refused and the bar stays off.
  SetMember(Value(m), "vertScroll", Value("yes"));
  EXPECT_FALSE(errors.empty()) << "a member of the wrong kind is refused";
  EXPECT_FALSE(m->showsVertBar());
}

}  // namespace
}  // namespace xb::test
