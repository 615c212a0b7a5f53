// The form controller: collecting a dialog of many parts (the walk, the lists, taking over
// the slots), and one Tab between two edit fields through the event queue with repaint.
#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <SDL2/SDL.h>

#include "backend/headless/headless.h"
#include "backend/sdl/sdl_backend.h"
#include "bench/painting_headless.h"
#include "controller/get_controller.h"
#include "editfield/display_parts.h"
#include "render/scene.h"
#include "tests/support/protocol_field.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace {

using namespace xb;

struct Backend {
  std::shared_ptr<headless::HeadlessBackend> hb = headless::HeadlessBackend::install();
  Backend() {
    resetUiForTesting();
    setUiDiagnosticHook([](const std::string&) {});
    registerControllerClasses();
    registerDisplayPartClasses();
  }
  ~Backend() {
    resetUiForTesting();
    setBackend(nullptr);
  }
};

// A form of `n` parts: groups of eight, each a group box holding five edit lines bound to a
// variable, a push button and a display part.
std::shared_ptr<XbpDialog> bigForm(int n) {
  auto dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(0, 0), pointValue(800, 600));
  dlg->create();
  Value link(makeBlock([](Args a) { return a.size() ? a[0] : Value("x"); }));
  int made = 0;
  while (made < n) {
    auto group = newPart<XbpStatic>(Value(dlg->drawingArea()), Value(), pointValue(0, 0), pointValue(400, 200));
    group->type = statictype::kGroupBox;
    group->create();
    ++made;
    for (int i = 0; i < 5 && made < n; ++i, ++made) {
      auto sle = newPart<XbpSle>(Value(group), Value(), pointValue(10, 10 + 25 * i), pointValue(100, 20));
      sle->tabStop = true;
      sle->dataLink = link;
      sle->create();
    }
    if (made < n) {
      auto button = newPart<XbpPushButton>(Value(group), Value(), pointValue(200, 10), pointValue(80, 24));
      button->tabStop = true;
      button->create();
      ++made;
    }
    if (made < n) {
      auto disp = newPart<XbpDispData>(Value(group), Value(), pointValue(200, 40), pointValue(80, 20));
      disp->create();
      ++made;
    }
  }
  return dlg;
}

void BM_ControllerCreate(benchmark::State& state) {
  Backend b;
  const int n = static_cast<int>(state.range(0));
  auto dlg = bigForm(n);
  for (auto _ : state) {
    auto ctrl = XbpGetController::make(Value(dlg));
    ctrl->create();
    benchmark::DoNotOptimize(ctrl->aControls);
    state.PauseTiming();
    ctrl->destroy();
    ctrl.reset();
    state.ResumeTiming();
  }
  state.counters["parts"] = n;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ControllerCreate)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// ---- one Tab between two edit fields ----
// The edit field's own focus handling is not built yet, so the two fields are the
// protocol stand-in (tests/support/protocol_field.h): plain edit lines that ask the
// controller preValidate when they gain the focus and postValidate when they lose it, as
// the edit field will. The key reaches the controller through its keyboard redirect.

struct TabForm {
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<test::ProtocolField> a, b;
  std::shared_ptr<XbpGetController> ctrl;
  Value first = Value("Anna"), second = Value("Berlin");

  TabForm() {
    dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(100, 100), pointValue(400, 450));
    dlg->setTitle("Tab");
    dlg->create();
    a = field(first, 300, "a");
    b = field(second, 270, "b");
    ctrl = XbpGetController::make(Value(dlg));
    ctrl->create();
    ctrl->read(Value(), Value(false));
  }
  ~TabForm() {
    if (!ctrl->oWindow.isNil()) ctrl->destroy();
  }
  std::shared_ptr<test::ProtocolField> field(Value& var, int y, const char* name) {
    auto f = newPart<test::ProtocolField>(Value(dlg->drawingArea()), Value(), pointValue(10, y), pointValue(120, 22));
    f->name = name;
    f->tabStop = true;
    f->dataLink = Value(makeBlock([&var](Args x) { return x.size() ? (var = x[0]) : var; }));
    f->create();
    return f;
  }
  // Whether the focus alternated between the two fields, checked outside the timing.
  bool onField() const {
    auto f = focusHolder();
    return f == a || f == b;
  }
};

// Tab through the event queue and the controller; the repaint is only asked for (counted).
void BM_TabHeadlessNoDraw(benchmark::State& state) {
  PaintingBackend b;
  TabForm f;
  b.hb->runUntilIdle();
  const int inv0 = b.hb->invalidations();
  int moves = 0;
  for (auto _ : state) {
    auto before = focusHolder();
    b.hb->key(9);
    b.hb->runUntilIdle();
    moves += focusHolder() != before && f.onField();
  }
  if (moves != state.iterations()) state.SkipWithError("a Tab did not move the focus to the other field");
  state.counters["invalidations"] = benchmark::Counter(b.hb->invalidations() - inv0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TabHeadlessNoDraw)->Unit(benchmark::kMicrosecond);

// The same, and every part the runtime invalidated is drawn into the dialog's picture.
void BM_TabHeadless(benchmark::State& state) {
  PaintingBackend b;
  TabForm f;
  render::WindowScene scene(f.dlg, true);
  b.hb->scene = &scene;
  b.hb->runUntilIdle();
  scene.update();
  int moves = 0, drawn = 0;
  for (auto _ : state) {
    auto before = focusHolder();
    b.hb->key(9);
    b.hb->runUntilIdle();
    benchmark::DoNotOptimize(scene.update());
    drawn += scene.partsDrawnLastUpdate();
    moves += focusHolder() != before && f.onField();
  }
  if (moves != state.iterations()) state.SkipWithError("a Tab did not move the focus to the other field");
  if (drawn == 0) state.SkipWithError("the Tab drew nothing");
  state.counters["parts_drawn"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TabHeadless)->Unit(benchmark::kMicrosecond);

// To a real window: the Tab as SDL delivers it (a key-down), translated by the backend,
// through the queue and the controller; the SDL scene redraws both fields and the changed
// rectangles go to the X server. Needs a display (run under Xvfb); skipped without one.
void BM_TabSdl(benchmark::State& state) {
  SdlSession sdl(state);
  if (!sdl.ok()) return;
  TabForm f;
  sdl.settle();
  int moves = 0;
  for (auto _ : state) {
    auto before = focusHolder();
    sdl.deliver(SdlSession::keyDown(SDLK_TAB));
    moves += focusHolder() != before && f.onField();
  }
  if (moves != state.iterations()) state.SkipWithError("a Tab did not move the focus to the other field");
}
BENCHMARK(BM_TabSdl)->Unit(benchmark::kMicrosecond);

// The same through the XCB backend; each Tab ends when the X server has drawn it.
void BM_TabXcb(benchmark::State& state) {
  XcbSession xcb(state);
  if (!xcb.ok()) return;
  TabForm f;
  xcb.settle();
  int moves = 0;
  for (auto _ : state) {
    auto before = focusHolder();
    if (!xcb.deliverKey(XKB_KEY_Tab)) {
      state.SkipWithError("the keymap has no Tab key");
      return;
    }
    moves += focusHolder() != before && f.onField();
  }
  if (moves != state.iterations()) state.SkipWithError("a Tab did not move the focus to the other field");
}
BENCHMARK(BM_TabXcb)->Unit(benchmark::kMicrosecond);

}  // namespace
