/*
 * Checks the application event queue and the input routing built on it. PostAppEvent,
 * NextAppEvent, AppEvent and LastAppEvent share one FIFO queue; SetAppFocus moves the focus holder
 * at once but only queues the kill and set focus events, which run later in queue order.
 * SetAppEvent keeps a table of blocks keyed by key code. Keys go to the focus holder as it stands
 * when each key is taken; only Alt+F4 travels up to the dialog, which closes once when no keyboard
 * slot takes the key. Clicks reach the topmost visible part under the pointer, and are refused
 * when the part is disabled or another window is modal.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/keys.h"

namespace xb::test {
namespace {

using EventsTest = UiTest;

// A plain part inside the dialog's drawing area.
WindowRef plainPart(const Value& parent, double x, double y, double w = 50, double h = 20) {
  // The part is created before it is returned, so it is live and can be posted to or focused.
  auto p = newPart<XbpIWindow>(parent, Value(), pointValue(x, y), pointValue(w, h));
  p->create();
  return p;
}

// NextAppEvent only looks at the head: after it answers kBase + 500, AppEvent still takes that
// same event. LastAppEvent follows whatever AppEvent took last, and NextAppEvent answers 0 once
// both are gone.
TEST_F(EventsTest, QueueIsFifoAndNextAndLastReportTheRightEvent) {
  auto d = dialog();
  hb->runUntilIdle();
  EXPECT_EQ(NextAppEvent(), 0);
  PostAppEvent(ev::kBase + 500, Value(1), Value("a"), Value(d));
  PostAppEvent(ev::kBase + 501, Value(2), Value("b"), Value(d));
  Value m1, m2, t;
  EXPECT_EQ(NextAppEvent(m1, m2, t), ev::kBase + 500);
  EXPECT_EQ(m1.num(), 1);
  EXPECT_EQ(AppEvent(m1, m2, t), ev::kBase + 500);
  EXPECT_EQ(m2.str(), "a");
  EXPECT_EQ(t.object(), d);
  EXPECT_EQ(LastAppEvent(), ev::kBase + 500);
  EXPECT_EQ(AppEvent(m1, m2, t), ev::kBase + 501);
  EXPECT_EQ(m1.num(), 2);
  EXPECT_EQ(LastAppEvent(), ev::kBase + 501);
  EXPECT_EQ(NextAppEvent(), 0);
}

// A nil target stays nil while no application window is set; once SetAppWindow names the dialog,
// the same post arrives with the dialog as its target.
TEST_F(EventsTest, NilTargetMeansTheApplicationWindow) {
  auto d = dialog();
  hb->runUntilIdle();
  Value m1, m2, t;
  PostAppEvent(ev::kBase + 500);
  AppEvent(m1, m2, t);
  EXPECT_TRUE(t.isNil()) << "no application window yet";
  SetAppWindow(Value(d));
  PostAppEvent(ev::kBase + 500);
  AppEvent(m1, m2, t);
  EXPECT_EQ(t.object(), d);
}

// Logs calls to a part's set and kill input focus slots as "set <name>" and "kill <name>", in the
// order they run.
struct FocusLog {
  std::vector<std::string> log;
  void watch(const WindowRef& p, const std::string& name) {
    p->setSlot(Slot::setInputFocus, logBlock(log, "set " + name));
    p->setSlot(Slot::killInputFocus, logBlock(log, "kill " + name));
  }
};

TEST_F(EventsTest, SetAppFocusQueuesKillThenSetAndMovesTheHolderAtOnce) {
  auto d = dialog();
  hb->runUntilIdle();
  auto a = plainPart(area(d), 10, 10), b = plainPart(area(d), 10, 40);
  FocusLog f;
  f.watch(a, "A");
  f.watch(b, "B");
  SetAppFocus(Value(a));
  EXPECT_EQ(SetAppFocus().object(), a) << "the holder changes before any event runs";
  SetAppFocus(Value(b));
  EXPECT_EQ(SetAppFocus().object(), b);
  EXPECT_TRUE(f.log.empty()) << "focus methods never run synchronously";
  dispatchQueuedEvents();
  // A's set event still runs although B already holds the focus, because the events run in the
  // order SetAppFocus queued them.
  EXPECT_EQ(f.log, (std::vector<std::string>{"set A", "kill A", "set B"}));
}

// A's kill handler calls SetAppFocus(A) again. That queues a kill for B and a set for A behind the
// events for B, giving "kill A", "set B", "kill B", "set A", so A holds the focus at the end.
TEST_F(EventsTest, FocusMovedBackByAKillHandlerEndsOnThePartNamedLast) {
  auto d = dialog();
  hb->runUntilIdle();
  auto a = plainPart(area(d), 10, 10), b = plainPart(area(d), 10, 40);
  SetAppFocus(Value(a));
  dispatchQueuedEvents();
  std::vector<std::string> log;
  // The block is stored in a's own slot, so a strong capture of a would keep a alive through
  // itself; the weak_ptr avoids that.
  std::weak_ptr<XbpWindow> wa = a;
  a->setSlot(Slot::killInputFocus, Value(makeBlock([&](Args) -> Value {
               log.push_back("kill A");
               SetAppFocus(Value(wa.lock()));  // validation refuses to let go
               return Value();
             })));
  a->setSlot(Slot::setInputFocus, logBlock(log, "set A"));
  b->setSlot(Slot::setInputFocus, logBlock(log, "set B"));
  b->setSlot(Slot::killInputFocus, logBlock(log, "kill B"));
  SetAppFocus(Value(b));
  dispatchQueuedEvents();
  EXPECT_EQ(SetAppFocus().object(), a);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "set A");
  EXPECT_EQ(log, (std::vector<std::string>{"kill A", "set B", "kill B", "set A"}));
}

TEST_F(EventsTest, FocusOnTheHolderItselfQueuesNothing) {
  auto d = dialog();
  auto a = plainPart(area(d), 10, 10);
  SetAppFocus(Value(a));
  // The earlier focus events are consumed first, so the check below sees only what the second call
  // to the holder queued.
  hb->runUntilIdle();
  SetAppFocus(Value(a));
  EXPECT_EQ(NextAppEvent(), 0);
}

TEST_F(EventsTest, SetAppFocusRefusesWhatIsNotALivePart) {
  auto d = dialog();
  auto a = plainPart(area(d), 10, 10);
  hb->runUntilIdle();
  SetAppFocus(Value(42));
  EXPECT_TRUE(errorWith(gen::kArgument, "SetAppFocus"));
  a->destroy();
  SetAppFocus(Value(a));
  EXPECT_TRUE(errorWith(gen::kDestroyed, "SetAppFocus"));
  // The dialog held the focus before either refused call, and neither call changes that.
  EXPECT_EQ(SetAppFocus().object(), d) << "the focus stays where it was";
}

TEST_F(EventsTest, EventForADestroyedTargetIsDroppedWithAMessageNamingIt) {
  auto d = dialog();
  hb->runUntilIdle();
  auto a = plainPart(area(d), 10, 10);
  PostAppEvent(ev::kBase + 500, Value(), Value(), Value(a));
  PostAppEvent(ev::kBase + 501, Value(), Value(), Value(d));
  a->destroy();
  Value m1, m2, t;
  EXPECT_EQ(AppEvent(m1, m2, t), ev::kBase + 501);
  EXPECT_EQ(t.object(), d);
  // The event for a is skipped without being returned, and the one behind it for d is taken
  // instead; the diagnostic names the destroyed target's class.
  EXPECT_TRUE(diagWith("1049076 dropped: its target XbpIWindow has been destroyed"));
}

TEST_F(EventsTest, PostingToSomethingThatIsNotALivePartIsAnError) {
  auto d = dialog();
  auto a = plainPart(area(d), 10, 10);
  hb->runUntilIdle();
  // PostAppEvent answers false and queues nothing both for a target that is not a window part and
  // for a destroyed part, and each case raises its own error kind.
  EXPECT_FALSE(PostAppEvent(ev::kClose, Value(), Value(), Value("x")));
  EXPECT_TRUE(errorWith(gen::kArgument, "not a window part"));
  a->destroy();
  EXPECT_FALSE(PostAppEvent(ev::kClose, Value(), Value(), Value(a)));
  EXPECT_TRUE(errorWith(gen::kNotTarget, "has been destroyed"));
  EXPECT_EQ(NextAppEvent(), 0);
}

TEST_F(EventsTest, AppEventEndsTheApplicationWhenNoInputWillCome) {
  dialog();
  hb->runUntilIdle();
  Value m1, m2, t;
  // With an empty queue and no input left to come, AppEvent throws QuitSignal rather than waiting
  // forever.
  EXPECT_THROW(AppEvent(m1, m2, t), QuitSignal);
  EXPECT_TRUE(diagWith("no more input"));
}

TEST_F(EventsTest, AppEventWithTimeoutReturnsZeroWhenNothingCame) {
  dialog();
  hb->runUntilIdle();
  // The out parameters start as 1, 2 and 3 so the test can see that a timeout resets them to nil.
  Value m1(1), m2(2), t(3);
  double before = hb->now();
  EXPECT_EQ(AppEvent(m1, m2, t, 0.5), 0);
  EXPECT_TRUE(m1.isNil() && t.isNil());
  // The clock moves by exactly the 0.5 timeout.
  EXPECT_DOUBLE_EQ(hb->now() - before, 0.5);
}

// A call with the key alone looks the block up. A call with a block registers it and answers the
// old one, nil at first. A call with nil removes the block and answers it. A string key is an
// argument error.
TEST_F(EventsTest, SetAppEventRegistersLooksUpAndRemoves) {
  Value blk(makeBlock([](Args) { return Value(); }));
  EXPECT_TRUE(SetAppEvent(Value(key::kF4)).isNil());
  EXPECT_TRUE(SetAppEvent(Value(key::kF4), blk).isNil());
  EXPECT_EQ(SetAppEvent(Value(key::kF4)).block(), blk.block());
  EXPECT_EQ(SetAppEvent(Value(key::kF4), Value()).block(), blk.block());
  EXPECT_TRUE(SetAppEvent(Value(key::kF4)).isNil());
  SetAppEvent(Value("F4"));
  EXPECT_TRUE(errorWith(gen::kArgument, "SetAppEvent"));
}

TEST_F(EventsTest, KeysGoToTheHolderAtTheTimeTheyAreTaken) {
  auto d = dialog();
  auto a = plainPart(area(d), 10, 10), b = plainPart(area(d), 10, 40);
  hb->runUntilIdle();
  std::vector<std::string> log;
  // b's block is stored on a, and a weak reference there does not keep b alive.
  std::weak_ptr<XbpWindow> wb = b;
  a->setSlot(Slot::keyboard, Value(makeBlock([&](Args k) -> Value {
               log.push_back("A " + key::nameOfCode(static_cast<int>(k[0].num())));
               SetAppFocus(Value(wb.lock()));  // Tab moves on
               return Value();
             })));
  b->setSlot(Slot::keyboard, Value(makeBlock([&](Args k) -> Value {
               log.push_back("B " + key::nameOfCode(static_cast<int>(k[0].num())));
               return Value();
             })));
  SetAppFocus(Value(a));
  hb->key("Tab");
  hb->type("x");
  hb->runUntilIdle();
  // Tab reaches A, whose callback moves the focus to B, so the "x" typed right after goes to B.
  EXPECT_EQ(log, (std::vector<std::string>{"A Tab", "B x"}));
}

// Alt+F4 is a key first: the focus part's keyboard callback gets it like any key; when no
// keyboard callback on the way up to the dialog takes it (returns true), the dialog gets
// exactly one close event.
TEST_F(EventsTest, AltF4IsAKeyAndClosesTheDialogOnceWhenNobodyTakesIt) {
  // How the focused part's keyboard slot is set up in each case.
  enum class Cb { none, logs, takes, postsCloseAndTakes, appBlock };
  struct Case {
    const char* name;
    Cb onPart;      // the focused part's keyboard callback
    bool areaTakes;  // the drawing area's callback takes Alt+F4
    std::vector<std::string> keys;  // what the callbacks saw, in order
    // How many close events the dialog's close slot must see.
    int closes;
  };
  const std::vector<Case> cases = {
      {"no callback anywhere", Cb::none, false, {"dialog Alt+F4"}, 1},
      {"a callback that only looks", Cb::logs, false, {"part Alt+F4", "dialog Alt+F4"}, 1},
      {"a callback that takes it", Cb::takes, false, {"part Alt+F4"}, 0},
      {"a controller that posts the close itself", Cb::postsCloseAndTakes, false, {"part Alt+F4"}, 1},
      {"the application's key block", Cb::appBlock, false, {"part Alt+F4", "block Alt+F4"}, 0},
      {"the drawing area takes it on the way up", Cb::logs, true, {"part Alt+F4", "area Alt+F4"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one test, so the UI is reset before each case builds its dialog.
    resetUiForTesting();
    auto d = dialog();
    auto part = plainPart(area(d), 10, 10);
    std::vector<std::string> seen;
    int closes = 0;
    // Makes a keyboard block that logs "<who> <key>" and answers true, which takes the key, when
    // takes is set, and nil otherwise.
    auto logger = [&](std::string who, bool takes) {
      return Value(makeBlock([&seen, who, takes](Args a) -> Value {
        seen.push_back(who + " " + key::nameOfCode(static_cast<int>(a[0].num())));
        return takes ? Value(true) : Value();
      }));
    };
    d->setSlot(Slot::close, Value(makeBlock([&](Args) -> Value {
                 ++closes;
                 return Value();
               })));
    d->setSlot(Slot::keyboard, logger("dialog", false));
    // Nil here clears the drawing area's slot when this case does not want it to take the key.
    d->drawingArea()->setSlot(Slot::keyboard, c.areaTakes ? logger("area", true) : Value());
    std::weak_ptr<XbpDialog> wd = d;
    switch (c.onPart) {
      case Cb::none: break;
      case Cb::logs: part->setSlot(Slot::keyboard, logger("part", false)); break;
      case Cb::takes: part->setSlot(Slot::keyboard, logger("part", true)); break;
      case Cb::postsCloseAndTakes:
        // The part takes the key, so the dialog's slot never sees it; the close event it posts
        // itself is the only close, giving 1.
        part->setSlot(Slot::keyboard, Value(makeBlock([&seen, wd](Args a) -> Value {
                        seen.push_back("part " + key::nameOfCode(static_cast<int>(a[0].num())));
                        PostAppEvent(ev::kClose, Value(), Value(), Value(wd.lock()));
                        return Value(true);
                      })));
        break;
      case Cb::appBlock:
        // As a form controller does: a block registered for the key replaces its own table.
        SetAppEvent(Value(key::kAltF4), logger("block", false));
        part->setSlot(Slot::keyboard, Value(makeBlock([&seen](Args a) -> Value {
                        seen.push_back("part " + key::nameOfCode(static_cast<int>(a[0].num())));
                        Value action = SetAppEvent(a[0]);
                        if (action.isNil()) return Value();
                        // The registered block gets the key, nil and the third slot argument. The
                        // part then takes the key, so the block's log entry ends the list and no
                        // close comes.
                        Eval(action, {a[0], Value(), a[2]});
                        return Value(true);
                      })));
        break;
    }
    hb->runUntilIdle();
    SetAppFocus(Value(part));
    hb->runUntilIdle();
    hb->key(key::kAltF4);
    hb->runUntilIdle();
    EXPECT_EQ(seen, c.keys);
    EXPECT_EQ(closes, c.closes);
    // Drops the Alt+F4 block registered by the appBlock case.
    SetAppEvent(Value(key::kAltF4), Value());
  }
}

TEST_F(EventsTest, OnlyAltF4GoesUpToTheDialog) {
  auto d = dialog();
  auto part = plainPart(area(d), 10, 10);
  std::vector<std::string> seen;
  d->setSlot(Slot::keyboard, Value(makeBlock([&](Args a) -> Value {
               seen.push_back(key::nameOfCode(static_cast<int>(a[0].num())));
               return Value();
             })));
  hb->runUntilIdle();
  SetAppFocus(Value(part));
  hb->key(key::kF4);
  hb->key(key::kEsc);
  hb->type("x");
  hb->key(key::kAltF4);
  hb->runUntilIdle();
  // F4, Esc and "x" stop at the part; only Alt+F4 reaches the dialog's keyboard slot.
  EXPECT_EQ(seen, (std::vector<std::string>{"Alt+F4"}));
}

TEST_F(EventsTest, AltF4ToTheDialogItselfClosesItOnce) {
  auto d = dialog();
  int closes = 0;
  d->setSlot(Slot::close, Value(makeBlock([&](Args) -> Value {
               ++closes;
               return Value();
             })));
  hb->runUntilIdle();
  SetAppFocus(Value(d));
  hb->key(key::kAltF4);
  hb->runUntilIdle();
  // With the dialog itself holding the focus, Alt+F4 still yields a single close, not one for the
  // key and another for the dialog.
  EXPECT_EQ(closes, 1);
}

TEST_F(EventsTest, MouseGoesToTheTopmostVisiblePartUnderThePointer) {
  auto d = dialog();
  auto under = plainPart(area(d), 10, 10, 100, 100);
  auto over = plainPart(area(d), 50, 50, 100, 100);
  hb->runUntilIdle();
  std::vector<std::string> log;
  auto watch = [&](const WindowRef& p, std::string n) {
    p->setSlot(Slot::lbDown, Value(makeBlock([&log, n](Args a) -> Value {
                 auto pt = pointOf(a[0]);
                 log.push_back(n + " " + std::to_string(int(pt->x)) + "," + std::to_string(int(pt->y)));
                 return Value();
               })));
  };
  watch(under, "under");
  watch(over, "over");
  // Point (60,60) in under lies at (70,70) in the area. That is (20,20) inside over, which was
  // created later and lies on top, so over logs "over 20,20". Point (20,20) is (30,30) in the
  // area, outside over, so under logs "under 20,20".
  hb->click(under, 60, 60);  // inside both: the later part lies on top
  hb->click(under, 20, 20);  // only the lower one
  hb->runUntilIdle();
  under->toFront();
  hb->click(under, 60, 60);
  over->toFront();
  over->hide();
  // over is in front again but hidden, so the point falls through to under.
  hb->click(under, 60, 60);
  hb->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"over 20,20", "under 20,20", "under 60,60", "under 60,60"}));
}

TEST_F(EventsTest, ClickOnADisabledPartReachesNothingAndSaysSo) {
  auto d = dialog();
  auto p = plainPart(area(d), 10, 10);
  hb->runUntilIdle();
  std::vector<std::string> log;
  p->setSlot(Slot::lbDown, logBlock(log, "down"));
  p->disable();
  hb->click(p, 5, 5);
  hb->runUntilIdle();
  EXPECT_TRUE(log.empty());
  // The click is dropped with a diagnostic that mentions the part is disabled.
  EXPECT_TRUE(diagWith("disabled"));
}

TEST_F(EventsTest, ClickIntoAnotherWindowActivatesIt) {
  auto first = dialog();
  auto second = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(600, 400), pointValue(200, 150));
  second->create();
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow(), second) << "a new visible dialog becomes the active one";
  std::vector<std::string> log;
  first->setSlot(Slot::setDisplayFocus, logBlock(log, "set first"));
  second->setSlot(Slot::killDisplayFocus, logBlock(log, "kill second"));
  hb->click(first->drawingArea(), 10, 10);
  hb->runUntilIdle();
  EXPECT_EQ(activeWindow(), first);
  // The new dialog loses the display focus before the clicked one gets it.
  EXPECT_EQ(log, (std::vector<std::string>{"kill second", "set first"}));
}

TEST_F(EventsTest, ModalDialogRefusesMouseInputForOtherWindows) {
  auto d = dialog();
  auto p = plainPart(area(d), 10, 10);
  auto box = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(600, 600), pointValue(200, 100));
  box->create();
  box->setModalState(Value(modal::kApplicationModal));
  hb->runUntilIdle();
  std::vector<std::string> log;
  p->setSlot(Slot::lbDown, logBlock(log, "down"));
  hb->click(p, 5, 5);
  hb->runUntilIdle();
  EXPECT_TRUE(log.empty());
  // While box is application modal, a click into the other dialog is refused with a diagnostic.
  // Once box is modeless, the same click arrives exactly once.
  EXPECT_TRUE(diagWith("is modal"));
  box->setModalState(Value(modal::kModeless));
  hb->click(p, 5, 5);
  hb->runUntilIdle();
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace xb::test
