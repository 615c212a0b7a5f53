// A small form under a form controller in a real SDL window, for the X11 test: three edit
// fields (the protocol stand-in of tests/support: edit lines that ask the controller when
// they gain and lose the focus) and a push button. The form is read non-modally and the
// program runs its own event loop; once a key and everything it caused are handled, it
// writes which part has the focus.
//
//   x11_form LOGFILE
//
// Log lines: "start focus NAME" (after the read), "key CODE focus NAME" (after each key),
// "pre NAME" / "post NAME" (the controller asked a field), "activate" (the button),
// "close", "exit". Names: a, b, c, button. Without a display it says why and exits with 77.
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "controller/get_controller.h"
#include "tests/support/protocol_field.h"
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
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_form LOGFILE\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  gLog = std::fopen(argv[1], "w");
  if (!gLog) {
    std::perror(argv[1]);
    return 2;
  }
  std::string why;
  std::unique_ptr<Backend> b = makeSdlBackend(why);
  if (!b) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 77;
  }
  setBackend(std::shared_ptr<Backend>(std::move(b)));
  registerControllerClasses();

  auto dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(100, 300), pointValue(300, 220));
  dlg->setTitle("X11 Form");
  dlg->create();
  Value area(dlg->drawingArea());
  std::vector<std::string> asked;
  Value vars[3] = {Value("Anna"), Value("Berlin"), Value("12")};
  std::vector<std::shared_ptr<test::ProtocolField>> fields;
  for (int i = 0; i < 3; ++i) {
    auto f = newPart<test::ProtocolField>(area, Value(), pointValue(10, 150 - 30 * i), pointValue(160, 22));
    f->name = std::string(1, static_cast<char>('a' + i));
    f->log = &asked;
    f->tabStop = true;
    Value& var = vars[i];
    f->dataLink = Value(makeBlock([&var](Args x) { return x.size() ? (var = x[0]) : var; }));
    f->create();
    fields.push_back(f);
  }
  auto button = newPart<XbpPushButton>(area, Value(), pointValue(10, 20), pointValue(100, 28));
  button->setCaption(Value("OK"));
  button->tabStop = true;
  button->create();
  button->setSlot(Slot::activate, Value(makeBlock([](Args) -> Value {
    log("activate");
    return Value();
  })));
  bool done = false;
  dlg->setSlot(Slot::close, Value(makeBlock([&](Args) -> Value {
    log("close");
    done = true;
    return Value();
  })));

  auto focusName = [&]() -> std::string {
    auto f = focusHolder();
    if (auto pf = std::dynamic_pointer_cast<test::ProtocolField>(f)) return pf->name;
    if (f == button) return "button";
    return f ? f->className() : "none";
  };
  auto flushAsked = [&] {
    for (const std::string& q : asked) log(q);
    asked.clear();
  };

  auto ctrl = XbpGetController::make(Value(dlg));
  ctrl->create();
  ctrl->read(Value(), Value(false));
  dispatchQueuedEvents();
  flushAsked();
  log("start focus " + focusName());

  int pendingKey = 0;
  while (!done) {
    if (pendingKey && NextAppEvent() == ev::kNone) {
      flushAsked();
      log("key " + std::to_string(pendingKey) + " focus " + focusName());
      pendingKey = 0;
    }
    Value mp1, mp2, target;
    const int code = AppEvent(mp1, mp2, target);
    if (auto w = windowOf(target)) w->handleEvent(code, mp1, mp2);
    if (code == ev::kKeyboard && mp1.isNum()) pendingKey = static_cast<int>(mp1.num());
  }
  flushAsked();
  log("exit");
  if (!ctrl->oWindow.isNil()) ctrl->destroy();
  dlg->destroy();
  setBackend(nullptr);
  std::fclose(gLog);
  return 0;
}
