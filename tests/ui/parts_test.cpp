/*
 * Tests the window parts by building them in a fresh dialog, driving them with clicks, drags and
 * keys, and then calling hb->runUntilIdle before checking slots, focus and state. Most tests fill
 * slots with logBlock entries, so the count and order of callbacks can be compared as a list of
 * strings. The fixture makes a new dialog in SetUp, and the focus test calls TearDown and SetUp
 * again for each case, so every case starts from an empty dialog. The same pattern covers
 * presentation-space drawing, tab-stop defaults per class, colours, geometry and parents, destroy,
 * the root terminal window check, and the clock behind Date and Time.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "core/date.h"
#include "core/system.h"
#include "tests/ui/ui_fixture.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/parts.h"
#include "ui/presspace.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

class PartsTest : public UiTest {
 protected:
  // The base SetUp runs first because dialog() and hb are used right after it. The idle run
  // handles whatever creating the dialog left pending before a test adds its own input.
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    hb->runUntilIdle();
  }
  // Builds a 120 x 30 push button at (x, y) in the dialog's drawing area. Its activate slot adds
  // "activate" to log, so each activation is one entry that tests can count. The caption and the
  // slot are set before create.
  std::shared_ptr<XbpPushButton> button(double x, double y, std::vector<std::string>& log) {
    auto b = newPart<XbpPushButton>(area(dlg), Value(), pointValue(x, y), pointValue(120, 30));
    b->setCaption(Value("Test"));
    b->setSlot(Slot::activate, logBlock(log, "activate"));
    b->create();
    return b;
  }
  // This is replaced on every SetUp, so the focus test, which reruns SetUp, gets a new dialog per
  // case.
  std::shared_ptr<XbpDialog> dlg;
};

TEST_F(PartsTest, PushButtonActivatesByClickSpaceAndEnter) {
  std::vector<std::string> log;
  auto b = button(10, 250, log);
  // The point (60, 15) is in the middle of the 120 x 30 button, so the press and the release both
  // land on it and it activates once.
  hb->click(b, 60, 15);
  hb->runUntilIdle();
  EXPECT_EQ(log.size(), 1u) << "click";
  EXPECT_EQ(focusHolder(), b) << "a click focuses the button";
  // The click has given the button the focus, so Space and Enter reach it. Each adds one entry,
  // which takes the count from 1 to 3.
  hb->key(" ");
  hb->key("Enter");
  hb->runUntilIdle();
  EXPECT_EQ(log.size(), 3u) << "Space and Enter";
  EXPECT_EQ(LastAppEvent(), ev::kActivate);
}

TEST_F(PartsTest, PushButtonActivationIsTheFixedEventCode) {
  std::vector<std::string> log;
  auto b = button(10, 250, log);
  SetAppFocus(Value(b));
  hb->runUntilIdle();
  hb->key(" ");
  hb->runUntilIdle();
  // The event is compared against the literal number rather than ev::kActivate, so a change to the
  // constant's value fails here.
  EXPECT_EQ(LastAppEvent(), 1048609);
  // Posting that code by hand, with the button as the last argument, runs the activate slot again,
  // which takes the log from 1 to 2.
  PostAppEvent(1048609, Value(), Value(), Value(b));
  dispatchQueuedEvents();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(PartsTest, EnterIsLeftToAnApplicationThatHandlesTheButtonsKeys) {
  std::vector<std::string> log;
  auto b = button(10, 250, log);
  // Once a keyboard slot is set, Enter is handled only by that slot, so the log holds "key" and no
  // "activate".
  b->setSlot(Slot::keyboard, logBlock(log, "key"));
  SetAppFocus(Value(b));
  hb->key("Enter");
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"key"}));
}

TEST_F(PartsTest, ReleaseOutsideTheButtonDoesNotActivate) {
  std::vector<std::string> log;
  auto b = button(10, 250, log);
  // The press is at x 60 inside the button and the release is at x 200, past its 120-pixel width.
  // There must be no activation, and the button must not stay pressed.
  hb->drag(b, 60, 15, 200, 15);
  hb->runUntilIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(b->pressed());
}

TEST_F(PartsTest, ButtonWithoutPointerFocusLeavesTheFocusWhereItIs) {
  std::vector<std::string> log;
  auto sle = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 10), pointValue(100, 20));
  sle->create();
  auto b = button(10, 250, log);
  // This is set after create. The click at (5, 5) below still activates the button, but the focus
  // stays on the edit line.
  b->pointerFocus = false;
  SetAppFocus(Value(sle));
  hb->click(b, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(focusHolder(), sle);
}

TEST_F(PartsTest, StaticShowsItsCaption) {
  auto s = newPart<XbpStatic>(area(dlg), Value(), pointValue(10, 10), pointValue(100, 20));
  s->create();
  // The caption is set through the member name, so labelText and GetMember both have to reflect
  // the by-name route.
  SetMember(Value(s), "caption", Value("Name:"));
  EXPECT_EQ(s->labelText(), "Name:");
  EXPECT_EQ(GetMember(Value(s), "caption").str(), "Name:");
}

TEST_F(PartsTest, TabClickRaisesTabActivateAndToFrontPutsTheOthersBehind) {
  std::vector<std::string> log;
  // Both pages share the same origin and size, so whichever is in front covers the other.
  auto p1 = newPart<XbpTabPage>(area(dlg), Value(), pointValue(0, 0), pointValue(300, 200));
  auto p2 = newPart<XbpTabPage>(area(dlg), Value(), pointValue(0, 0), pointValue(300, 200));
  p1->caption = Value("Eins");
  p2->caption = Value("Zwei");
  p1->create();
  p2->create();
  auto onP1 = newPart<XbpSle>(Value(p1), Value(), pointValue(10, 10), pointValue(50, 20));
  onP1->create();
  // The block captures a weak_ptr, so the block stored in p1's own slot holds no strong reference
  // to p1. The handler logs the tab and brings p1 to the front.
  p1->setSlot(Slot::tabActivate, Value(makeBlock([&log, w = std::weak_ptr<XbpTabPage>(p1)](Args) -> Value {
                log.push_back("tab 1");
                w.lock()->toFront();
                return Value();
              })));
  p2->setSlot(Slot::tabActivate, logBlock(log, "tab 2"));
  p2->toFront();
  // Bringing p2 to the front minimises p1, and the edit line on p1 goes out of sight with it.
  EXPECT_TRUE(p1->minimized());
  EXPECT_FALSE(onP1->isVisible()) << "parts on a page in the background are out of sight";
  hb->click(p2, kTabWidth / 2, 200 - kTabHeight / 2);  // the first tab, seen through the front page
  // kTabWidth * 1.5 is the middle of the second tab. Both clicks use a y half a tab height in from
  // the page's 200-pixel edge, which is the middle of the tab strip.
  hb->click(p2, kTabWidth * 1.5, 200 - kTabHeight / 2);
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"tab 1", "tab 2"}));
  // Only p1's handler calls toFront, so after both clicks p1 is in front and p2, whose slot only
  // logs, stays behind.
  EXPECT_FALSE(p1->minimized());
  EXPECT_TRUE(p2->minimized());
  EXPECT_TRUE(onP1->isVisible());
}

// Found by a random session: a field on a page sent to the back kept the focus and took
// keys nobody could see. Every way out of sight hands the focus to the window; a part out
// of sight that did not hold the focus changes nothing.
TEST_F(PartsTest, AFocusedPartGoingOutOfSightGivesTheFocusToItsWindow) {
  struct Case {
    const char* name;
    std::function<void(XbpTabPage& page, XbpStatic& group, XbpSle& onPage, XbpSle& inGroup)> act;
    bool focusInGroup;  // the focus starts in the group's edit line, else in the page's
    // When true, the focus must end on the dialog itself; when false, it must stay on the part
    // that held it.
    bool moves;
  };
  // The first case acts with an empty block because the loop calls p2->toFront for it by name. The
  // last case minimises p1 while the focus is in the group, so nothing may move.
  const Case cases[] = {
      {"its page sent to the back", [](XbpTabPage&, XbpStatic&, XbpSle&, XbpSle&) {}, false, true},
      {"its page minimised", [](XbpTabPage& p, XbpStatic&, XbpSle&, XbpSle&) { p.minimize(); }, false, true},
      {"the part hidden", [](XbpTabPage&, XbpStatic&, XbpSle& s, XbpSle&) { s.hide(); }, false, true},
      {"its group hidden", [](XbpTabPage&, XbpStatic& g, XbpSle&, XbpSle&) { g.hide(); }, true, true},
      {"another part hidden", [](XbpTabPage&, XbpStatic&, XbpSle&, XbpSle& other) { other.hide(); }, false, false},
      {"another page minimised", [](XbpTabPage& p, XbpStatic&, XbpSle&, XbpSle&) { p.minimize(); }, true, false},
  };
  // TearDown and SetUp rebuild the fixture for each case, so no part or focus from an earlier case
  // carries over. SCOPED_TRACE puts the case's name on any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The two pages overlap at (0, 100) with size 300 x 150. They sit above the group, which is at
    // (0, 0) with size 200 x 90, so no action on a page touches the group.
    auto p1 = newPart<XbpTabPage>(area(dlg), Value(), pointValue(0, 100), pointValue(300, 150));
    auto p2 = newPart<XbpTabPage>(area(dlg), Value(), pointValue(0, 100), pointValue(300, 150));
    p1->create();
    p2->create();
    // p1 is brought to the front so the edit line on it starts visible and can take the focus.
    p1->toFront();
    auto onPage = newPart<XbpSle>(Value(p1), Value(), pointValue(10, 10), pointValue(50, 20));
    onPage->create();
    auto group = newPart<XbpStatic>(area(dlg), Value(), pointValue(0, 0), pointValue(200, 90));
    group->create();
    auto inGroup = newPart<XbpSle>(Value(group), Value(), pointValue(10, 10), pointValue(50, 20));
    inGroup->create();
    SetAppFocus(Value(c.focusInGroup ? inGroup : onPage));
    hb->runUntilIdle();
    // The holder is read after the idle run, so a case that must not move is compared with the
    // real holder.
    const WindowRef before = focusHolder();
    if (std::string(c.name) == "its page sent to the back") p2->toFront();
    c.act(*p1, *group, *onPage, *inGroup);
    hb->runUntilIdle();
    if (c.moves) {
      // A focus that moves must land on the dialog rather than on another part, and the former
      // holder must no longer report input focus.
      EXPECT_EQ(focusHolder(), WindowRef(dlg));
      EXPECT_FALSE(before->hasInputFocus());
    } else {
      EXPECT_EQ(focusHolder(), before);
    }
  }
}

TEST_F(PartsTest, ScrollBarKeysMoveWithinTheRangeAndReport) {
  auto sb = newPart<XbpScrollBar>(area(dlg), Value(), pointValue(300, 0), pointValue(16, 200));
  sb->create();
  sb->setRange(arrayValue({Value(1), Value(20)}));
  std::vector<int> seen;
  sb->setSlot(Slot::scroll, Value(makeBlock([&seen](Args a) -> Value {
                // The block records the first element of the array in its first argument, which is
                // the new position; at() counts from 1.
                seen.push_back(static_cast<int>(a[0].array()->at(1).num()));
                return Value();
              })));
  SetAppFocus(Value(sb));
  // Over the range 1..20, Down gives 2 and then 3. PgDn moves ten and gives 13; the next PgDn
  // would reach 23 and is held at 20. Up gives 19, and Home gives the lower bound 1.
  for (auto k : {"Down", "Down", "PgDn", "PgDn", "Up", "Home"}) hb->key(std::string_view(k));
  hb->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 13, 20, 19, 1}));
  // A range whose lower bound 5 lies above its upper bound 1 is refused with an argument error
  // that names setRange.
  sb->setRange(arrayValue({Value(5), Value(1)}));
  EXPECT_TRUE(errorWith(gen::kArgument, "setRange"));
}

TEST_F(PartsTest, PresentationSpaceKeepsAttributesAndDrawsFromTheCurrentPosition) {
  std::vector<std::string> log;
  auto b = button(10, 250, log);
  // lockPS hands the part's presentation space out as an object. A later lock must return the same
  // one.
  auto ps = std::dynamic_pointer_cast<XbpPresSpace>(b->lockPS().object());
  ASSERT_TRUE(ps);
  // This is a four-element line attribute array with 1 as element 1 and the rest NIL.
  Value attrs = arrayValue({Value(1), Value(), Value(), Value()});
  ps->setAttrLine({attrs});
  ps->line(pointValue(60, 13), pointValue(62, 14));
  ps->line(Value(), pointValue(58, 14));
  b->unlockPS();
  // With no sink set, each line is recorded in ops(), so there are two here, still there after
  // unlockPS.
  ASSERT_EQ(ps->ops().size(), 2u);
  EXPECT_EQ(ps->ops()[1].from.x, 62) << "a NIL start draws from the end of the last line";
  EXPECT_EQ(ps->ops()[1].lineAttrs.array()->at(1).num(), 1);
  Value old = ps->setAttrLine({arrayValue({Value(4)})});
  EXPECT_EQ(old.array()->at(1).num(), 1) << "the previous attributes come back";
  EXPECT_EQ(b->lockPS().object(), ps) << "one presentation space per part";

  // This collects every op passed to draw. Once it is set with setSink, ops() no longer grows.
  struct Sink : DrawSink {
    std::vector<DrawOp> got;
    void draw(XbpPresSpace&, const DrawOp& op) override { got.push_back(op); }
  };
  auto sink = std::make_shared<Sink>();
  ps->setSink(sink);
  ps->line(pointValue(1, 1), pointValue(2, 2));
  ASSERT_EQ(sink->got.size(), 1u) << "with a renderer the drawing goes to it";
  // The op sent to the sink carries element 1 = 4 from the setAttrLine just before, so attributes
  // also reach drawing that goes to a sink.
  EXPECT_EQ(sink->got[0].lineAttrs.array()->at(1).num(), 4);
  EXPECT_EQ(ps->ops().size(), 2u) << "and is not kept as well";
}

// Tab reaches what a form author means to type into or press; parts that only show or
// hold others are passed over. The parts inside a combo box are reached through it.
TEST_F(PartsTest, TabStopDefaultsPerClass) {
  const std::pair<const char*, bool> cases[] = {
      {"XbpSle", true},       {"XbpMle", true},     {"XbpPushButton", true}, {"XbpListBox", true},
      {"XbpComboBox", true},  {"XbpStatic", false}, {"XbpTabPage", false},   {"XbpScrollBar", false},
      {"XbpDialog", false},   {"XbpIWindow", false},
  };
  for (const auto& [cls, want] : cases) {
    // Each class is made by name with no arguments, no parent and no create, so its tabStop
    // default must already be in place at construction.
    Value o = newObjectByName(cls, {});
    auto w = windowOf(o);
    ASSERT_TRUE(w) << cls;
    EXPECT_EQ(w->tabStop, want) << cls;
  }
  auto combo = newPart<XbpComboBox>(area(dlg), Value(), pointValue(10, 10), pointValue(100, 100));
  combo->create();
  // The inner edit line and list box are checked after create.
  EXPECT_FALSE(combo->sle()->tabStop);
  EXPECT_FALSE(combo->listBox()->tabStop);
}

TEST_F(PartsTest, ColoursAndPresentationParameters) {
  // The fifth argument is a list of presentation parameters, each an {id, value} pair; here the
  // background is 12.
  auto s = newPart<XbpStatic>(area(dlg), Value(), pointValue(10, 10), pointValue(100, 20),
                              arrayValue({arrayValue({Value(pp::kBgColor), Value(12)})}));
  s->create();
  EXPECT_EQ(s->colorBG().num(), 12);
  // setColorFG returns the old foreground. It is NIL on the first call because none was set, and
  // then 1.
  EXPECT_EQ(s->setColorFG({Value(1)}).isNil(), true);
  EXPECT_EQ(s->setColorFG({Value(3)}).num(), 1) << "the previous colour comes back";
  s->setPresParam({Value(pp::kFgColor), Value(5)});
  EXPECT_EQ(s->colorFG().num(), 5);
  // A single text element is not an {id, value} pair and raises an argument error.
  s->setPresParam({Value("bad")});
  EXPECT_TRUE(errorWith(gen::kArgument, "setPresParam"));
  uint64_t before = s->paintSerial();
  // Any background that differs from 12 counts as a change of look, so paintSerial must rise.
  s->setColorBG({Value(-47)});
  EXPECT_GT(s->paintSerial(), before) << "a change of look asks for a repaint";
}

TEST_F(PartsTest, GeometryShowHideEnableAndParents) {
  auto s = newPart<XbpStatic>(area(dlg), Value(), pointValue(10, 20), pointValue(100, 20));
  s->create();
  Rect r = s->absoluteRect();
  // The expected origin adds the static's own (10, 20) to 30 and 50 plus kDialogBorder, the
  // position taken for the drawing area. absoluteRect therefore sums offsets up the parent chain.
  EXPECT_DOUBLE_EQ(r.x, 30 + kDialogBorder + 10);
  EXPECT_DOUBLE_EQ(r.y, 50 + kDialogBorder + 20);
  s->setPos(pointValue(1, 2));
  s->setSize(pointValue(3, 4));
  // The arrays returned here count from 1, so element 2 of currentPos is y = 2 and element 1 of
  // currentSize is width 3.
  EXPECT_EQ(s->currentPos().array()->at(2).num(), 2);
  EXPECT_EQ(s->currentSize().array()->at(1).num(), 3);
  s->setSize(Value("big"));
  EXPECT_TRUE(errorWith(gen::kArgument, "setSize"));
  s->hide();
  EXPECT_FALSE(s->isVisible());
  s->show();
  dlg->hide();
  EXPECT_FALSE(s->isVisible()) << "a part is visible only when its window is";
  dlg->show();
  EXPECT_TRUE(s->isVisible());
  dlg->disable();
  EXPECT_FALSE(s->isEnabled());
  dlg->enable();
  // setParent with no arguments returns the current parent and leaves it unchanged; the drawing
  // area still has s as its only child.
  EXPECT_EQ(s->setParent({}).object(), dlg->drawingArea());
  EXPECT_EQ(dlg->drawingArea()->childList().array()->size(), 1u);
  auto other = newPart<XbpStatic>(area(dlg), Value(), pointValue(0, 0), pointValue(10, 10));
  other->create();
  // Moving s under other leaves the drawing area with one child, other, and makes s the first
  // child of other.
  s->setParent({Value(other)});
  EXPECT_EQ(dlg->drawingArea()->childList().array()->size(), 1u);
  EXPECT_EQ(other->childList().array()->at(1).object(), s);
  // Putting other under s, which is its own child, would form a cycle in the parent chain, so it
  // is refused with an error mentioning "own ancestor".
  other->setParent({Value(s)});
  EXPECT_TRUE(errorWith(gen::kArgument, "own ancestor"));
}

TEST_F(PartsTest, DestroyTakesTheChildrenAndEmptiesTheSlots) {
  auto s = newPart<XbpStatic>(area(dlg), Value(), pointValue(10, 20), pointValue(100, 20));
  s->create();
  std::weak_ptr<XbpWindow> watch = s;
  // The paint block holds a strong reference to s, so watch can only expire if destroy lets go of
  // that block.
  s->setSlot(Slot::paint, Value(makeBlock([keep = std::shared_ptr<XbpWindow>(s)](Args) { return Value(); })));
  // Destroying the dialog also destroys its child s.
  dlg->destroy();
  EXPECT_TRUE(s->isDestroyed());
  EXPECT_TRUE(s->slot(Slot::paint).isNil()) << "blocks holding the part are let go";
  s.reset();
  EXPECT_TRUE(watch.expired()) << "nothing keeps a destroyed part alive";
}

// The error log asks whether the application window is the root terminal window.
TEST_F(PartsTest, AppWindowIsRootCrtOnlyForTheTerminalWindow) {
  EXPECT_FALSE(AppWindowIsRootCrt()) << "no application window";
  auto d = dialog();
  SetAppWindow(Value(d));
  EXPECT_FALSE(AppWindowIsRootCrt());
  // RootCrt is made by name and created before it becomes the app window; an XbpCrt made the same
  // way must still answer false.
  auto crt = std::dynamic_pointer_cast<XbpWindow>(newObjectByName("RootCrt", {}).object());
  ASSERT_TRUE(crt);
  crt->create();
  SetAppWindow(Value(crt));
  EXPECT_TRUE(AppWindowIsRootCrt());
  auto plain = std::dynamic_pointer_cast<XbpWindow>(newObjectByName("XbpCrt", {}).object());
  plain->create();
  SetAppWindow(Value(plain));
  EXPECT_FALSE(AppWindowIsRootCrt()) << "a terminal window, but not the root one";
}

// Date and Time run on the headless clock, so a script that waits moves them too.
TEST_F(PartsTest, DateAndTimeFollowTheHeadlessClock) {
  // tm_year counts from 1900 and tm_mon from 0, so 11 matches the 12 given to dayNumber. tm_isdst
  // = -1 lets mktime decide daylight saving for the local time.
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  tm.tm_isdst = -1;
  hb->setWallTime(static_cast<double>(std::mktime(&tm)));
  EXPECT_EQ(Time(), "23:59:58");
  EXPECT_EQ(Date().date(), dayNumber(2026, 12, 31));
  // Three seconds after 23:59:58 crosses midnight to 00:00:01, and the day number moves to the
  // first day of the next year.
  hb->wait(3);
  hb->runUntilIdle();
  EXPECT_EQ(Time(), "00:00:01");
  EXPECT_EQ(Date().date(), dayNumber(2027, 1, 1));
  setBackend(nullptr);  // the system clock again
  EXPECT_EQ(Date().date(), today());
}

TEST_F(PartsTest, TerminalWindowIsATopLevelPartThatCloses) {
  auto crt = std::dynamic_pointer_cast<XbpWindow>(newObjectByName("RootCrt", {}).object());
  ASSERT_TRUE(crt);
  // A RootCrt counts as derived from XbpCrt.
  EXPECT_TRUE(crt->isDerivedFrom("XbpCrt"));
  crt->create();
  EXPECT_EQ(crt->parent(), AppDesktop()) << "a top-level part goes to the desktop";
  std::vector<std::string> log;
  crt->setSlot(Slot::close, logBlock(log, "close"));
  // A close request on crt runs its close slot exactly once.
  hb->closeWindow(crt);
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"close"}));
}

}  // namespace
}  // namespace xb::test
