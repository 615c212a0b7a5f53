// Short random sessions of both forms (the long runs are made with random_session), and
// faults planted in a form that the session's checks must find.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "controller/get_controller.h"
#include "core/system.h"
#include "editfield/xbpget.h"
#include "sessions/session.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/listbox.h"
#include "ui/parts.h"

namespace xb::session {
namespace {

// One parameter set of the short sessions: which form is driven, the seed of its random stream and
// how many inputs it gets.
struct Case {
  FormKind form;
  uint64_t seed;
  long events;
};

class ShortSession : public ::testing::TestWithParam<Case> {};

// Each of the rule checks the session makes after an input would end the run with ok false and the
// failure text printed here.
TEST_P(ShortSession, KeepsEveryRule) {
  Options o;
  o.form = GetParam().form;
  o.seed = GetParam().seed;
  o.events = GetParam().events;
  const Result r = run(o);
  EXPECT_TRUE(r.ok) << r.failure;
  // A session that breaks no rule sends every input it was asked for, so the count must match
  // exactly.
  EXPECT_EQ(r.events, o.events);
  // The stream reached what it is meant to reach: rebuilt forms, answered boxes, written values.
  EXPECT_GT(r.rebuilds, 1);
  // More than one rebuild and at least one write show the stream reached those paths. The
  // answered-box check is made only for the generated form.
  EXPECT_GT(r.writes, 0);
  if (o.form == FormKind::generated) {
    EXPECT_GT(r.boxes, 0);
  }
}

// Both cases use seed 1 and 3000 inputs. The name generator turns each case's form into its test
// name, so the two runs read as demo and generated.
INSTANTIATE_TEST_SUITE_P(Forms, ShortSession,
                         ::testing::Values(Case{FormKind::demo, 1, 3000}, Case{FormKind::generated, 1, 3000}),
                         [](const auto& info) { return std::string(formName(info.param.form)); });

// ---- planted faults ----

template <class T>
std::shared_ptr<T> firstOf(XbpWindow& root, const std::function<bool(T&)>& also = nullptr) {
  // This is a depth-first, pre-order search below root, not including root itself. `found` cuts
  // off every later branch once a match exists, so the first match in that order wins. It stays
  // null when no part fits.
  std::shared_ptr<T> found;
  std::function<void(const WindowRef&)> walk = [&](const WindowRef& w) {
    if (found) return;
    // dynamic_pointer_cast gives null for parts of another type. Those are skipped, but their
    // children are still searched.
    if (auto t = std::dynamic_pointer_cast<T>(w); t && (!also || also(*t))) found = t;
    for (const auto& c : w->children()) walk(c);
  };
  for (const auto& c : root.children()) walk(c);
  return found;
}

// A block for a slot the controller leaves alone, running `fn` with the part.
template <class T>
void onPress(const std::shared_ptr<T>& part, std::function<void(T&)> fn) {
  // Holding the part weakly keeps the block stored on the part from forming a reference cycle with
  // it. Once a rebuild destroys the part, lock fails and the press does nothing.
  std::weak_ptr<T> weak = part;
  part->setSlot(Slot::lbDown, Value(makeBlock([weak, fn](Args) -> Value {
                  if (auto p = weak.lock()) fn(*p);
                  return Value();
                })));
}

struct Fault {
  const char* name;
  FormKind form;
  std::function<void(XbpDialog&)> plant;
  const char* reported;  // a part of the failure's text
};

// Each entry is planted through afterBuild. Its `reported` text must appear in the failure the
// session gives.
const Fault kFaults[] = {
    {"a press writes through the data link", FormKind::generated,
     [](XbpDialog& d) {
       // The value goes straight through the data link, bypassing the field, which is the case the
       // session must catch.
       onPress<XbpGet>(firstOf<XbpGet>(d), [](XbpGet& f) { Eval(f.dataLink, {Value("planted")}); });
     },
     "while its GetData did not run"},
    {"a press writes the demo's link with a value its field does not hold", FormKind::demo,
     [](XbpDialog& d) {
       onPress<XbpGet>(firstOf<XbpGet>(d), [](XbpGet& f) { Eval(f.dataLink, {Value("planted")}); });
     },
     "but the field holds"},
    {"a press puts the focus on a field out of sight", FormKind::generated,
     [](XbpDialog& d) {
       auto hidden = firstOf<XbpGet>(d, [](XbpGet& f) { return !f.isVisible(); });
       onPress<XbpListBox>(firstOf<XbpListBox>(d), [hidden](XbpListBox&) { SetAppFocus(Value(hidden)); });
     },
     "the focus is on the invisible"},
    {"a press moves nCurrent past the focus list", FormKind::generated,
     [](XbpDialog& d) {
       auto field = firstOf<XbpGet>(d);
       onPress<XbpPushButton>(firstOf<XbpPushButton>(d), [field](XbpPushButton&) {
         // 99 lies past the focus list of the form's fields. The block changes the controller only
         // when the first field has one.
         if (auto ctrl = GetMember(Value(field), "controller").as<XbpGetController>()) ctrl->nCurrent = Value(99);
       });
     },
     "nCurrent is 99"},
    {"a press makes the controller forget what it must give back", FormKind::generated,
     [](XbpDialog& d) {
       auto field = firstOf<XbpGet>(d);
       onPress<XbpPushButton>(firstOf<XbpPushButton>(d), [field](XbpPushButton&) {
         // Replacing aCallback with an empty array drops whatever the controller held to give
         // back.
         if (auto ctrl = GetMember(Value(field), "controller").as<XbpGetController>()) ctrl->aCallback = Value(makeArray(std::vector<Value>{}));
       });
     },
     "still holds its redirect"},
    {"a press shows a text longer than the picture", FormKind::generated,
     [](XbpDialog& d) {
       // Forty characters is more than the field's picture allows.
       onPress<XbpGet>(firstOf<XbpGet>(d), [](XbpGet& f) { f.SetEditBuffer(Value(std::string(40, 'X'))); });
     },
     "characters where its picture has"},
};

TEST(PlantedFault, IsFoundWithSeedInputAndHistory) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(f.name);
    Options o;
    o.form = f.form;
    o.seed = 7;
    o.events = 3000;
    // With 0, no random rebuild is scheduled, so the planted fault stays in force until a check
    // finds it.
    o.rebuildEvery = 0;
    o.afterBuild = f.plant;
    const Result r = run(o);
    // ASSERT_FALSE returns from the whole test on failure, so a fault that goes unfound also skips
    // every fault listed after it.
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.failure.find(f.reported), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("seed 7, "), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("last inputs:\n"), std::string::npos) << r.failure;
    // Fewer inputs than asked shows the session stopped at the broken rule instead of running to
    // the end.
    EXPECT_LT(r.events, o.events);
  }
}

}  // namespace
}  // namespace xb::session
