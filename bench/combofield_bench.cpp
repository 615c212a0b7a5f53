// The combo-box field of the demonstration form: F4 opening its list, from the key event to
// the repaint (the list shown over the parts below it with the focus, the field's button).
// Each timed F4 opens the list; the F4 that closes it again runs outside the timing.
#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <SDL2/SDL.h>

#include "app/demo_form.h"
#include "backend/sdl/sdl_backend.h"
#include "bench/painting_headless.h"
#include "combofield/combobox_get.h"
#include "core/object.h"
#include "core/system.h"
#include "gra/gra.h"
#include "ui/dialog.h"
#include "ui/keys.h"

namespace {

using namespace xb;

// The demo's dialog and form, as MAIN builds them.
struct DemoForm {
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<Value> bound = std::make_shared<Value>(Value("START"));
  std::shared_ptr<ComboBoxGet> field;

  DemoForm() {
    registerComboFieldClasses();
    registerGraFunctions();
    dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(30, 50), pointValue(400, 450));
    dlg->setTitle("Test Combo");
    dlg->create();
    SetAppWindow(Value(dlg));
    buildDemoForm(dlg, bound);
    for (auto& k : dlg->drawingArea()->children())
      if (!field) field = std::dynamic_pointer_cast<ComboBoxGet>(k);
  }
  ~DemoForm() {
    Value c = MemVarGetOrNil("oCtrl");
    if (c.isObject()) Send(c, "destroy");
    MemVarRelease("oCtrl");
  }
  bool listOpen() const { return field->list()->visibleFlag() && focusHolder() == field->list(); }
  bool listClosed() const { return !field->list()->visibleFlag() && focusHolder() == field; }
};

// Headless: the key through the queue, the controller's redirect and the field's Keyboard;
// every part the runtime invalidated is drawn into the dialog's picture.
void BM_F4ListHeadless(benchmark::State& state) {
  PaintingBackend b;
  DemoForm f;
  if (!f.field) {
    state.SkipWithError("the demo form has no combo-box field");
    return;
  }
  render::WindowScene scene(f.dlg, true);
  b.hb->scene = &scene;
  b.hb->runUntilIdle();
  scene.update();
  int64_t opened = 0, closed = 0, drawn = 0;
  for (auto _ : state) {
    b.hb->key(key::kF4);
    b.hb->runUntilIdle();
    benchmark::DoNotOptimize(scene.update());
    state.PauseTiming();
    drawn += scene.partsDrawnLastUpdate();
    opened += f.listOpen();
    b.hb->key(key::kF4);
    b.hb->runUntilIdle();
    scene.update();
    closed += f.listClosed();
    state.ResumeTiming();
  }
  if (opened != state.iterations() || closed != state.iterations())
    state.SkipWithError("F4 did not open and close the list every time");
  if (drawn == 0) state.SkipWithError("opening the list drew nothing");
  state.counters["parts_drawn"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
  b.hb->scene = nullptr;
}
BENCHMARK(BM_F4ListHeadless)->Unit(benchmark::kMicrosecond);

// To a real window: F4 as SDL delivers it (a key-down), translated by the backend, through
// the queue, the controller and the field; the SDL scene redraws the list, the parts it
// covers and the button, and the changed rectangles go to the X server. Needs a display
// (run under Xvfb); skipped without one.
void BM_F4ListSdl(benchmark::State& state) {
  SdlSession sdl(state);
  if (!sdl.ok()) return;
  DemoForm f;
  sdl.settle();
  if (!f.field || focusHolder() != f.field) {
    state.SkipWithError("the combo-box field did not get the focus");
    return;
  }
  int64_t opened = 0, closed = 0;
  for (auto _ : state) {
    sdl.deliver(SdlSession::keyDown(SDLK_F4));
    state.PauseTiming();
    opened += f.listOpen();
    sdl.deliver(SdlSession::keyDown(SDLK_F4));
    closed += f.listClosed();
    state.ResumeTiming();
  }
  if (opened != state.iterations() || closed != state.iterations())
    state.SkipWithError("F4 did not open and close the list every time");
}
BENCHMARK(BM_F4ListSdl)->Unit(benchmark::kMicrosecond);

// The same through the XCB backend; each F4 ends when the X server has drawn the list.
void BM_F4ListXcb(benchmark::State& state) {
  XcbSession xcb(state);
  if (!xcb.ok()) return;
  DemoForm f;
  xcb.settle();
  if (!f.field || focusHolder() != f.field) {
    state.SkipWithError("the combo-box field did not get the focus");
    return;
  }
  int64_t opened = 0, closed = 0;
  for (auto _ : state) {
    if (!xcb.deliverKey(XKB_KEY_F4)) {
      state.SkipWithError("the keymap has no F4 key");
      return;
    }
    state.PauseTiming();
    opened += f.listOpen();
    xcb.deliverKey(XKB_KEY_F4);
    closed += f.listClosed();
    state.ResumeTiming();
  }
  if (opened != state.iterations() || closed != state.iterations())
    state.SkipWithError("F4 did not open and close the list every time");
}
BENCHMARK(BM_F4ListXcb)->Unit(benchmark::kMicrosecond);

}  // namespace
