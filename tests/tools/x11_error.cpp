// A dialog in a real window whose push button raises a run-time error that nothing
// handles but the application's error handler, for the X11 test of that handler.
//
//   x11_error LOGFILE [terminal [plain]]
//
// With "terminal" it runs in the terminal backend instead (the terminal test of the same
// handler); "plain" leaves the error handler out, so the runtime's default error block
// writes the error to standard error and ends the program.
// Run in the directory where TRVERROR.LOG is to be written. Logs "ready" once the dialog
// is shown and "clicked" when the button's callback starts. Exits with the application's
// exit code (1 after the error log), 77 without a display.
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "backend/window_backend.h"
#include "core/startup.h"
#include "core/system.h"
#include "sys/system_procedures.h"
#include "ui/dialog.h"
#include "ui/eventcodes.h"
#include "ui/events.h"
#include "ui/parts.h"

using namespace xb;

namespace {
FILE* gLog = nullptr;
void log(const std::string& line) {
  std::fprintf(gLog, "%s\n", line.c_str());
  std::fflush(gLog);
}

// The routine the button's callback calls: it asks for a routine nobody registered.
Value BUCHEN() { return RoutineCall("NICHTVORHANDEN"); }

void MAIN() {
  auto dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(100, 300), pointValue(300, 160));
  dlg->setTitle("Fehlertest");
  dlg->create();
  SetAppWindow(Value(dlg));
  auto button = newPart<XbpPushButton>(Value(dlg->drawingArea()), Value(), pointValue(20, 20), pointValue(160, 30));
  button->setCaption(Value("Buchen"));
  button->create();
  button->setSlot(Slot::activate, Value(makeBlock([](Args) -> Value {
    log("clicked");
    return BUCHEN();
  })));
  bool done = false;
  dlg->setSlot(Slot::close, Value(makeBlock([&](Args) -> Value {
    done = true;
    return Value();
  })));
  dispatchQueuedEvents();
  log("ready");
  while (!done) {
    Value mp1, mp2, target;
    const int code = AppEvent(mp1, mp2, target);
    if (auto w = windowOf(target)) w->handleEvent(code, mp1, mp2);
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::string backendName, optionError;
  if (!takeBackendOption(argc, argv, backendName, optionError)) {
    std::fprintf(stderr, "%s\n", optionError.c_str());
    return 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_error [--backend xcb|sdl|terminal] LOGFILE [terminal [plain]]\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  gLog = std::fopen(argv[1], "w");
  if (!gLog) {
    std::perror(argv[1]);
    return 2;
  }
  std::string why;
  // "terminal" after the log file: the terminal backend ("plain": without the error handler).
  if (argc > 2 && std::string(argv[2]) == "terminal") backendName = "terminal";
  std::unique_ptr<Backend> b = makeWindowBackend(backendName, why);
  if (!b) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 77;
  }
  setBackend(std::shared_ptr<Backend>(std::move(b)));
  setAppName("/usr/local/bin/x11_error");
  StartRecord r;
  const bool plain = argc > 3 && std::string(argv[3]) == "plain";
  r.errorSys = plain ? [] {} : ERRORSYS;
  r.dbeSys = DBESYS;
  r.appSys = [] {};
  r.main = MAIN;
  r.registerNames = [] { registerUiClasses(); };
  r.registerExits = [] { addExitProcedure(APPEXIT); };
  const int code = runStartRecord(r);
  log("exit " + std::to_string(code));
  setBackend(nullptr);
  std::fclose(gLog);
  return code;
}
