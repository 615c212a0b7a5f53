// The one list of events: codes, names, event methods, callback slots and the dispatch in
// handleEvent must all agree on it.
#include <set>

#include "ui/listbox.h"
#include "ui/parts.h"
#include "ui/sle.h"
#include "tests/ui/ui_fixture.h"

namespace xb {
namespace {

class EventTableTest : public test::UiTest {};

// Records which C++ event method ran.
class RecordingPart : public XbpIWindow {
 public:
  std::vector<std::string> ran;
#define XB_RECORD(Name, name, code)                                \
  Value name(const Value& a, const Value& b) override {           \
    ran.push_back(#name);                                          \
    return XbpIWindow::name(a, b);                                 \
  }
  XB_EVENTS(XB_RECORD, XB_EVENT_NONE)
#undef XB_RECORD
};

Value mp1For(const std::string& name) {
  if (name == "keyboard") return Value(0);
  if (name.find("Down") != std::string::npos || name.find("Up") != std::string::npos ||
      name.find("Click") != std::string::npos || name == "motion" || name == "wheel")
    return pointValue(5, 5);
  return Value();
}

// Inserting into a std::set answers false in .second when the value is already there, so a
// duplicate code or name fails here and the streamed name shows which entry repeats it.
TEST_F(EventTableTest, CodesAndNamesAreUnique) {
  std::set<int> codes;
  std::set<std::string> names;
  for (const auto& e : ev::kEvents) {
    EXPECT_TRUE(codes.insert(e.code).second) << e.name;
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
  }
  // An application's own code such as kBase + 500 is not in kEvents, so eventName answers nullptr
  // for it.
  EXPECT_EQ(ev::eventName(ev::kBase + 500), nullptr) << "an application's own event has no name";
}

// A queued event whose part is gone is dropped with a diagnostic that names the event.
TEST_F(EventTableTest, EveryEventCodeIsNamedWhenItsTargetIsGone) {
  // The dialog's pending work is run and dispatched first, so the queue holds only the event
  // posted in each round and NextAppEvent can answer kNone after dropping it.
  auto d = dialog();
  hb->runUntilIdle();
  dispatchQueuedEvents();
  for (const auto& e : ev::kEvents) {
    auto p = newPart<XbpIWindow>(area(d), Value(), pointValue(1, 1), pointValue(20, 20));
    p->create();
    PostAppEvent(e.code, Value(), Value(), Value(p));
    p->destroy();
    // The test drops its own reference too, so the queued Value(p) is the only thing left pointing
    // at the destroyed part.
    p.reset();
    // Diagnostics from destroy are cleared here, so diagWith below can only match what
    // NextAppEvent wrote when it dropped the event.
    diags.clear();
    EXPECT_EQ(NextAppEvent(), ev::kNone);
    EXPECT_TRUE(diagWith(std::string("event ") + e.name + " dropped")) << e.name;
  }
}

// Events without partEvent are skipped; each part event goes through handleEvent with mp1 7 and
// mp2 "x", and exactly one recorded method of the same name must run, passing (7, "x", self) to
// the slot and answering self.
TEST_F(EventTableTest, DispatchByCodeReachesTheMethodAndTheSlotOfTheSameName) {
  auto d = dialog();
  auto p = newPart<RecordingPart>(area(d), Value(), pointValue(1, 1), pointValue(20, 20));
  p->create();
  for (const auto& e : ev::kEvents) {
    if (!e.partEvent) continue;
    SCOPED_TRACE(e.name);
    std::vector<Value> got;
    SetMember(Value(p), e.name, Value(makeBlock([&got](Args a) {
                got.assign(a.span().begin(), a.span().end());
                // If the slot's 42 leaked out of handleEvent, r.object() would not be p.
                return Value(42);  // must not become the method's result
              })));
    p->ran.clear();
    Value r = Send(Value(p), "handleEvent", {Value(e.code), Value(7), Value("x")});
    EXPECT_EQ(p->ran, std::vector<std::string>{e.name});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].num(), 7);
    EXPECT_EQ(got[1].str(), "x");
    EXPECT_EQ(got[2].object(), p);
    EXPECT_EQ(r.object(), p) << "handleEvent answers what the event method answers: self";
    // The block holds got by reference and got ends with this round, so the slot is cleared before
    // the next one.
    SetMember(Value(p), e.name, Value());
  }
  EXPECT_TRUE(errors.empty());
}

// On each class, an event name must be both a member variable and a method exactly when partEvent
// is set; a slot set through cpUpper(e.name) must then read back through e.name, and setting nil
// must clear it.
TEST_F(EventTableTest, EverySlotIsAMemberByNameOnEveryPart) {
  auto d = dialog();
  for (const char* cls : {"XbpIWindow", "XbpSle", "XbpMle", "XbpListBox", "XbpComboBox", "XbpPushButton",
                          "XbpStatic", "XbpScrollBar", "XbpTabPage"}) {
    Value part = newObjectByName(cls, {area(d), Value(), pointValue(1, 1), pointValue(80, 24)});
    for (const auto& e : ev::kEvents) {
      SCOPED_TRACE(std::string(cls) + ":" + e.name);
      EXPECT_EQ(IsMemberVar(part, e.name), e.partEvent);
      EXPECT_EQ(IsMethod(part, e.name), e.partEvent);
      if (!e.partEvent) continue;
      Value b(makeBlock([](Args) { return Value(); }));
      SetMember(part, cpUpper(e.name), b);
      EXPECT_EQ(GetMember(part, e.name).block(), b.block());
      SetMember(part, e.name, Value());
      EXPECT_TRUE(GetMember(part, e.name).isNil());
    }
  }
  EXPECT_TRUE(errors.empty());
}

// Every event method of the real parts answers self, whatever the callback answers.
TEST_F(EventTableTest, EventMethodsOfThePartsAnswerSelf) {
  auto d = dialog();
  for (const char* cls : {"XbpSle", "XbpMle", "XbpListBox", "XbpComboBox", "XbpPushButton", "XbpStatic",
                          "XbpScrollBar", "XbpTabPage"}) {
    Value part = newObjectByName(cls, {area(d), Value(), pointValue(1, 1), pointValue(80, 60)});
    Send(part, "create");
    for (const auto& e : ev::kEvents) {
      if (!e.partEvent) continue;
      SCOPED_TRACE(std::string(cls) + ":" + e.name);
      SetMember(part, e.name, Value(makeBlock([](Args) { return Value(42); })));
      Value r = Send(part, e.name, {mp1For(e.name), Value()});
      EXPECT_EQ(r.object(), part.object());
      SetMember(part, e.name, Value());
    }
    // Anything the event method calls queued during this class is dispatched before the next class
    // is built.
    dispatchQueuedEvents();
  }
  // The dialog answers itself from close even when its close slot answers 42.
  d->setSlot(Slot::close, Value(makeBlock([](Args) { return Value(42); })));
  EXPECT_EQ(d->close().object(), d);
  EXPECT_EQ(d->setDisplayFocus().object(), d);
  EXPECT_TRUE(errors.empty()) << errors.front()->description;
}

}  // namespace
}  // namespace xb
