// The edit field's key handling on the headless backend: a dialog with one to three edit
// fields (values and pictures from the input) under a form controller, then keys, clicks,
// right clicks and insert-mode changes through the event queue. After every event: the
// focus is on a part that exists, the controller's nCurrent lies within its focus list,
// and every field's engine text is as long as its template with the caret inside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <vector>

#include "backend/headless/headless.h"
#include "controller/get_controller.h"
#include "editfield/xbpget.h"
#include "fuzz_support.h"
#include "fuzz_values.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"

using namespace xb;

namespace {

// Draws one key code. A selector in 0..3 picks between a character byte from 32 to 255, one of the
// named editing keys, a digit, or a virtual key. So digits come up both on their own and inside
// the character range.
int drawKey(FuzzedDataProvider& in) {
  static const int kKeys[] = {key::kTab, key::kShiftTab, key::kEnter, key::kEsc, key::kBackspace, key::kLeft,
                              key::kRight, key::kHome, key::kEnd, key::kDel, key::kIns, key::kUp, key::kDown,
                              key::kPgUp, key::kPgDn, key::kF4, key::kCtrlU, key::kCtrlT, key::kCtrlA, key::kCtrlC,
                              key::kCtrlV, key::kCtrlX, key::kShiftLeft, key::kShiftRight, key::kShiftHome,
                              key::kShiftEnd, key::kShiftIns, key::kShiftDel, key::kCtrlLeft, key::kCtrlRight,
                              key::kCtrlHome, key::kCtrlEnd, key::kCtrlIns, key::kCtrlDel, key::kCtrlBackspace,
                              key::kSpace};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int>(32, 255);  // a character
    case 1: return in.PickValueInArray(kKeys);
    case 2: return in.ConsumeIntegralInRange<int>('0', '9');
    // The virtual key number (0..255) plus 0..7 times key::kShift. For example, 200 with a
    // multiplier of 3 gives key::kVirtual + 200 + 3 * key::kShift.
    default:  // any virtual key with any modifiers
      return key::kVirtual + in.ConsumeIntegralInRange<int>(0, 0xFF) +
             in.ConsumeIntegralInRange<int>(0, 7) * key::kShift;
  }
}

// Holds one form under test. fields[i] is bound to vars[i], and each data link block holds its own
// shared_ptr to the variable.
struct Form {
  std::vector<std::shared_ptr<XbpGet>> fields;
  std::vector<std::shared_ptr<Value>> vars;
  std::shared_ptr<XbpGetController> ctrl;
};

// Runs the invariants after each event and aborts with the event trace when one fails. nCurrent
// may equal the list size: with 3 controls, 0..3 pass. The engine checks run only while its buffer
// is text. The field caret may sit one past the end: for the text "ab", 1..3 pass.
void check(const Form& f, const std::string& trace) {
  if (auto focus = focusHolder()) XB_FUZZ_CHECK(!focus->isDestroyed(), trace);
  if (!f.ctrl->aControls.isArray()) return;
  const int n = static_cast<int>(f.ctrl->aControls.array()->size());
  XB_FUZZ_CHECK(f.ctrl->current() >= 0 && f.ctrl->current() <= n,
                "nCurrent " + std::to_string(f.ctrl->current()) + " of " + std::to_string(n) + trace);
  for (auto& field : f.fields) {
    auto g = field->engine();
    if (!g) continue;
    Value b = g->buffer();
    if (b.isChar()) {
      XB_FUZZ_CHECK(static_cast<int>(b.str().size()) == g->width(), "engine text '" + b.str() + "' width " +
                                                                        std::to_string(g->width()) + trace);
      XB_FUZZ_CHECK(g->pos() >= 1 && g->pos() <= g->width() + 1, "engine caret " + std::to_string(g->pos()) + trace);
    }
    const int len = static_cast<int>(field->text().size());
    XB_FUZZ_CHECK(field->caret() >= 1 && field->caret() <= len + 1,
                  "caret " + std::to_string(field->caret()) + " in '" + field->text() + "'" + trace);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The static initializer registers the classes once per process, not on every input.
  static bool registered = [] {
    registerEditFieldClasses();
    registerControllerClasses();
    return true;
  }();
  (void)registered;
  // A fresh headless backend and UI state for each input, with diagnostics silenced, so one input
  // cannot leak into the next.
  auto hb = headless::HeadlessBackend::install();
  resetUiForTesting();
  setUiDiagnosticHook([](const std::string&) {});
  fuzz::installErrorBlock();
  fuzz::drawSettings(in);
  Set(set::kInsert, in.ConsumeBool());

  auto dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(30, 50), pointValue(400, 300));
  dlg->create();
  Form form;
  const int count = in.ConsumeIntegralInRange<int>(1, 3);
  for (int i = 0; i < count; ++i) {
    auto var = std::make_shared<Value>(fuzz::drawValue(in));
    // Arrays become NIL, since a picture cannot show an array.
    if (var->isArray()) *var = Value();
    form.vars.push_back(var);
    // Fields stack downwards 40 apart, at y = 240, 200 and 160. Each one is 20..300 wide.
    auto f = newPart<XbpGet>(Value(dlg->drawingArea()), Value(), pointValue(10, 240 - 40.0 * i),
                             pointValue(in.ConsumeIntegralInRange<int>(20, 300), 22));
    f->dataLink = Value(makeBlock([var](Args a) { return a.size() ? (*var = a[0]) : *var; }));
    const std::string pic = fuzz::drawPicture(in);
    // An empty drawn picture leaves the field without one. The picture is set before create, which
    // fixes the field's length.
    if (!pic.empty()) f->setPicture(Value(pic));
    f->create();
    // Loads the variable's value into the field before the controller takes over.
    f->setData(Args{});
    form.fields.push_back(f);
  }
  // The controller is activated rather than read, so the backend's queue drives it instead of a
  // modal loop.
  form.ctrl = std::make_shared<XbpGetController>();
  form.ctrl->init(Value(dlg));
  form.ctrl->create();
  form.ctrl->activate();

  std::string trace = "\nevents:";
  try {
    hb->runUntilIdle();
    check(form, trace);
    int events = 0;
    // At most 119 events. Selector values 0..11 send a key, 12 a left click, 13 a right click, and
    // 14..15 switch between insert and overstrike.
    while (in.remaining_bytes() > 0 && ++events < 120) {
      const int what = in.ConsumeIntegralInRange<int>(0, 15);
      if (what < 12) {
        const int k = drawKey(in);
        trace += ' ' + std::to_string(k);
        hb->key(k);
      } else if (what < 14) {
        auto& f = form.fields[in.ConsumeIntegralInRange<size_t>(0, form.fields.size() - 1)];
        const double x = in.ConsumeIntegralInRange<int>(0, 300);
        trace += " click@" + std::to_string(static_cast<int>(x));
        hb->click(f, x, 10, what == 13 ? MouseButton::right : MouseButton::left);
      } else {
        const bool on = in.ConsumeBool();
        trace += on ? " insert" : " overstrike";
        // Queued as a step, so the setting changes in order with the events queued before it.
        hb->step([on] { Set(set::kInsert, Value(on)); });
      }
      // The check is queued too, so it runs once the event before it has been handled. It reads
      // the trace by reference, so it sees every event added so far.
      hb->step([&form, &trace] { check(form, trace); });
      hb->runUntilIdle();
    }
  } catch (const QuitSignal&) {
    // A nested loop (a menu, a message box) asked for more input than the run had.
  }
  // Teardown runs controller, fields, dialog, then the UI, backend and settings, so that each
  // input starts from the same state.
  if (!form.ctrl->oWindow.isNil()) form.ctrl->destroy();
  form.ctrl.reset();
  form.fields.clear();
  dlg.reset();
  resetUiForTesting();
  setBackend(nullptr);
  resetSettings();
  return 0;
}
