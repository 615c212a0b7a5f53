// The form controller: collecting a dialog of many parts (the walk, the lists, taking over
// the slots), and one Tab between two edit fields through the event queue with repaint.
#include <benchmark/benchmark.h>

#include "backend/headless/headless.h"
#include "controller/get_controller.h"
#include "editfield/display_parts.h"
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

}  // namespace
