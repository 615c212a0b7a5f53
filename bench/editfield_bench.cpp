// One typed character through the whole path of an edit field with a picture: the event
// taken, the field's Keyboard, the engine, the synchronisation and the repaint. The keys
// alternate "1" and Backspace at the start of "99:99XXXXXXXXX", as the Qt comparator
// types into its masked line edit, so the text never fills up.
#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <SDL2/SDL.h>

#include "backend/sdl/sdl_backend.h"
#include "bench/painting_headless.h"
#include "ui/dialog.h"
#include "core/settings.h"
#include "ui/keys.h"

namespace {

using namespace xb;

struct KeyForm {
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpGet> field;
  std::shared_ptr<XbpGetController> ctrl;
  Value var = Value("00:00test     ");

  KeyForm() {
    dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(100, 100), pointValue(400, 450));
    dlg->setTitle("Keys");
    dlg->create();
    field = newPart<XbpGet>(Value(dlg->drawingArea()), Value(), pointValue(10, 285), pointValue(100, 20));
    field->dataLink = Value(makeBlock([this](Args a) { return a.size() ? (var = a[0]) : var; }));
    field->setPicture(Value("99:99XXXXXXXXX"));
    field->create();
    field->setData(Args{});
    ctrl = XbpGetController::make(Value(dlg));
    ctrl->create();
    ctrl->read(Value(), Value(false));
    // Insert mode: "1" then Backspace changes the text every time ("10:00" and back).
    Set(set::kInsert, Value(true));
  }
  ~KeyForm() {
    if (!ctrl->oWindow.isNil()) ctrl->destroy();
  }
  bool ready() const { return focusHolder() == field && field->engineHasFocus(); }
  int key(int64_t i) const { return i % 2 == 0 ? '1' : key::kBackspace; }
};

// Counted outside the timing: every key must have changed the engine's text.
struct EditCount {
  std::string last;
  int64_t edits = 0;
  void after(const KeyForm& f) {
    std::string now = f.field->engine()->buffer().str();
    edits += now != last;
    last = std::move(now);
  }
};

void BM_KeyHeadless(benchmark::State& state) {
  PaintingBackend b;
  KeyForm f;
  render::WindowScene scene(f.dlg, true);
  b.hb->scene = &scene;
  b.hb->runUntilIdle();
  scene.update();
  if (!f.ready()) {
    state.SkipWithError("the edit field did not get the focus");
    return;
  }
  f.field->home();
  EditCount count{f.field->engine()->buffer().str()};
  int64_t i = 0, drawn = 0;
  for (auto _ : state) {
    b.hb->key(f.key(i++));
    b.hb->runUntilIdle();
    benchmark::DoNotOptimize(scene.update());
    drawn += scene.partsDrawnLastUpdate();
    state.PauseTiming();
    count.after(f);
    state.ResumeTiming();
  }
  if (count.edits != state.iterations()) state.SkipWithError("a key did not change the text");
  if (drawn == 0) state.SkipWithError("the keys drew nothing");
  state.counters["parts_drawn"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyHeadless)->Unit(benchmark::kMicrosecond);

// To a real window: the key as SDL delivers it ("1" as text input, Backspace as a key),
// translated by the backend, through the queue, the field and the engine; the SDL scene
// redraws the field and the changed rectangle goes to the X server. Needs a display (run
// under Xvfb); skipped without one.
void BM_KeySdl(benchmark::State& state) {
  SdlSession sdl(state);
  if (!sdl.ok()) return;
  KeyForm f;
  sdl.settle();
  if (!f.ready()) {
    state.SkipWithError("the edit field did not get the focus");
    return;
  }
  f.field->home();
  EditCount count{f.field->engine()->buffer().str()};
  int64_t i = 0;
  for (auto _ : state) {
    SDL_Event e = SdlSession::keyDown(SDLK_BACKSPACE);
    if (f.key(i++) == '1') {
      e = SDL_Event{};
      e.type = SDL_TEXTINPUT;
      e.text.text[0] = '1';
    }
    sdl.deliver(e);
    state.PauseTiming();
    count.after(f);
    state.ResumeTiming();
  }
  if (count.edits != state.iterations()) state.SkipWithError("a key did not change the text");
}
BENCHMARK(BM_KeySdl)->Unit(benchmark::kMicrosecond);

// The same through the XCB backend: the key press as the X server delivers it ("1" and
// BackSpace), its keysym and text from xkbcommon, the field redrawn and its rectangle put
// on the window; each key ends when the X server has drawn it (one round trip).
void BM_KeyXcb(benchmark::State& state) {
  XcbSession xcb(state);
  if (!xcb.ok()) return;
  KeyForm f;
  xcb.settle();
  if (!f.ready()) {
    state.SkipWithError("the edit field did not get the focus");
    return;
  }
  f.field->home();
  EditCount count{f.field->engine()->buffer().str()};
  int64_t i = 0;
  for (auto _ : state) {
    if (!xcb.deliverKey(f.key(i++) == '1' ? XKB_KEY_1 : XKB_KEY_BackSpace)) {
      state.SkipWithError("the keymap has no key for 1 or BackSpace");
      return;
    }
    state.PauseTiming();
    count.after(f);
    state.ResumeTiming();
  }
  if (count.edits != state.iterations()) state.SkipWithError("a key did not change the text");
}
BENCHMARK(BM_KeyXcb)->Unit(benchmark::kMicrosecond);

}  // namespace
