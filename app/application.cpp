#include "app/application.h"

#include "app/demo_form.h"
#include "combofield/combobox_get.h"
#include "controller/get_controller.h"
#include "core/system.h"
#include "db/session.h"
#include "edit/get.h"
#include "gra/gra.h"
#include "program/program.h"
#include "sys/system_procedures.h"
#include "ui/dialog.h"
#include "ui/events.h"

using namespace xb;

void APPSYS() {}

bool SATZSP(Args) { return true; }

void MAIN() {
  auto dialog = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({30, 50}), arrayValue({400, 450}));
  dialog->setTitle(cp("Test Combo"));
  dialog->create();
  // Events posted without a target go to the main dialog.
  SetAppWindow(Value(dialog));
  // The variable behind the form's combo-box field lives as long as MAIN.
  auto bound = std::make_shared<Value>(Value("START"));
  buildDemoForm(dialog, bound);

  int code = 0;
  Value mp1, mp2, target;
  // The previous event's code is tested before waiting for the next one, so the close
  // event itself is dispatched to its part (running the dialog's close callback) before
  // the loop ends.
  while (code != ev::kClose) {
    code = AppEvent(mp1, mp2, target);
    // An event without a target part has nobody to handle it.
    if (auto part = windowOf(target)) part->handleEvent(code, mp1, mp2);
  }
}

StartRecord applicationStartRecord() {
  StartRecord r = formsStartRecord(MAIN, [] {
    // The edit field calls it by name before writing into a field of a shared table.
    RoutineRegister("SATZSP", [](Args a) { return Value(SATZSP(a)); });
  });
  r.appSys = APPSYS;
  return r;
}

int applicationEntry(const StartRecord& record) {
  if ((runtimeVersionNumber() & ~uint32_t{0xFF}) < kMinimumRuntimeVersion) return 999;
  return runStartRecord(record);
}
