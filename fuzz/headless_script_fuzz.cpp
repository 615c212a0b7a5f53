// The headless script parser on any text, and a script that loads run against a small form
// (an edit line, a button that opens a message box, a list box). A refused script names
// its line, which must be a line of the text, and appends no step; a loaded one runs to
// its end without a crash.
#include <algorithm>
#include <string>
#include <string_view>

#include "backend/headless/headless.h"
#include "core/settings.h"
#include "fuzz_support.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/listbox.h"
#include "ui/msgbox.h"
#include "ui/parts.h"
#include "ui/sle.h"

using namespace xb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto hb = headless::HeadlessBackend::install();
  resetUiForTesting();
  setUiDiagnosticHook([](const std::string&) {});
  fuzz::installErrorBlock();

  auto dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(30, 50), pointValue(400, 450));
  dlg->setTitle("Test");
  dlg->create();
  SetAppWindow(Value(dlg));
  auto sle = newPart<XbpSle>(Value(dlg->drawingArea()), Value(), pointValue(10, 285), pointValue(100, 20));
  sle->create();
  auto button = newPart<XbpPushButton>(Value(dlg->drawingArea()), Value(), pointValue(10, 250), pointValue(120, 30));
  button->setCaption(Value("Test"));
  button->setSlot(Slot::activate, Value(makeBlock([](Args) { return MsgBox(Value("test")); })));
  button->create();
  auto list = newPart<XbpListBox>(Value(dlg->drawingArea()), Value(), pointValue(150, 150), pointValue(120, 100));
  list->create();
  for (const char* item : {"one", "two", "three"}) list->addItem(Value(item));

  try {
    hb->runUntilIdle();
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (auto err = hb->loadScript(text, "f.script")) {
      XB_FUZZ_CHECK(err->line >= 1 && err->line <= lines,
                    "line " + std::to_string(err->line) + " of " + std::to_string(lines) + ": " + err->message);
      XB_FUZZ_CHECK(err->message.rfind("f.script:" + std::to_string(err->line) + ":", 0) == 0, err->message);
      XB_FUZZ_CHECK(!hb->hasPendingInput(), "a refused script left steps: " + err->message);
    } else {
      hb->runUntilIdle();
    }
  } catch (const QuitSignal&) {
    // A nested loop (a menu, a message box) used up the script.
  }
  list.reset();
  button.reset();
  sle.reset();
  dlg.reset();
  resetUiForTesting();
  setBackend(nullptr);
  resetSettings();
  return 0;
}
