// The demo form in the terminal backend on a pseudo-terminal: the time to the first full
// screen (backend set up, form built, every cell drawn and written to the terminal), and a
// key's redraw (the bytes a terminal sends for the key read and decoded by ncurses, the
// event handled, the screen drawn again and what changed written).
#include <benchmark/benchmark.h>

#include "app/demo_form.h"
#include "backend/terminal/terminal_backend.h"
#include "combofield/combobox_get.h"
#include "core/object.h"
#include "core/system.h"
#include "gra/gra.h"
#include "tests/terminal/pty_session.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"

namespace {

using namespace xb;

constexpr int kCols = 100, kRows = 40;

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
};

bool install(test::PtySession& pty, benchmark::State& state) {
  std::string why;
  auto b = makeTerminalBackend(pty.in(), pty.out(), "xterm-256color", why);
  if (!b) {
    state.SkipWithError(why.c_str());
    return false;
  }
  setBackend(std::shared_ptr<Backend>(std::move(b)));
  resetUiForTesting();
  return true;
}

void uninstall() {
  resetUiForTesting();
  setBackend(nullptr);
}

// Takes input until the condition holds (at most 2 s), handling what it queued.
bool takeUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    backend().waitInput(0.01);
    dispatchQueuedEvents();
  }
  return done();
}

bool screenShows(const std::string& text) {
  for (const std::string& r : terminalScreen(backend()))
    if (r.find(text) != std::string::npos) return true;
  return false;
}

void BM_TerminalFirstScreen(benchmark::State& state) {
  test::PtySession pty(kCols, kRows);
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  int64_t complete = 0;
  for (auto _ : state) {
    if (!install(pty, state)) return;
    {
      DemoForm f;
      dispatchQueuedEvents();
      std::vector<std::string> screen = terminalScreen(backend());  // drawn and written
      state.PauseTiming();
      for (const std::string& r : screen) complete += r.find("Test Combo") != std::string::npos;
    }
    uninstall();
    state.ResumeTiming();
  }
  if (complete != state.iterations()) state.SkipWithError("a first screen lacked the form");
  state.counters["bytes_written"] =
      benchmark::Counter(static_cast<double>(pty.drawnBytes()), benchmark::Counter::kAvgIterations);
}

// One key into the form's field: Right and Left in turn move its caret; Home puts it back
// outside the timing.
void BM_TerminalCaretKey(benchmark::State& state) {
  test::PtySession pty(kCols, kRows);
  if (!pty.ok() || !install(pty, state)) return;
  {
    DemoForm f;
    dispatchQueuedEvents();
    terminalScreen(backend());
    int64_t moved = 0;
    bool right = true;
    for (auto _ : state) {
      int before = f.field->caret();
      pty.type(right ? "\033OC" : "\033OD");
      bool ok = takeUntil([&] { return f.field->caret() != before; });
      terminalScreen(backend());
      moved += ok;
      right = !right;
    }
    if (moved != state.iterations()) state.SkipWithError("a key did not move the caret");
  }
  uninstall();
}

// F4 opening the field's list over the parts below; the F4 that closes it is not timed.
void BM_TerminalF4List(benchmark::State& state) {
  test::PtySession pty(kCols, kRows);
  if (!pty.ok() || !install(pty, state)) return;
  {
    DemoForm f;
    dispatchQueuedEvents();
    terminalScreen(backend());
    auto open = [&] { return f.field->list()->visibleFlag() && focusHolder() == f.field->list(); };
    int64_t opened = 0;
    for (auto _ : state) {
      pty.type("\033OS");
      opened += takeUntil(open);
      terminalScreen(backend());
      state.PauseTiming();
      opened -= !screenShows("01:30");
      pty.type("\033OS");
      takeUntil([&] { return !open(); });
      terminalScreen(backend());
      state.ResumeTiming();
    }
    if (opened != state.iterations()) state.SkipWithError("F4 did not open the list every time");
  }
  uninstall();
}

BENCHMARK(BM_TerminalFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalCaretKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalF4List)->Unit(benchmark::kMicrosecond);

}  // namespace
