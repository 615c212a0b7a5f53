// A small form under a form controller in a real window, for the X11 test: three edit
// fields and a push button. The form is read non-modally and the program runs its own event
// loop; once a key and everything it caused are handled, it writes which part has the
// focus, and the focused field's text when it changed.
//
//   x11_form LOGFILE
//
// Log lines: "start focus NAME" (after the read), "key CODE focus NAME" (after each key),
// "text NAME 'TEXT'" (the focused field's text changed), "pre NAME" / "post NAME" (a
// field's entry or exit check ran), "activate" (the button), "close", "exit". Names: a, b,
// c, button. Field c refuses to be left while its text starts with "X". Without a display
// it says why and exits with 77.
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backend/window_backend.h"
#include "controller/get_controller.h"
#include "editfield/xbpget.h"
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
  std::string backendName, optionError;
  if (!takeBackendOption(argc, argv, backendName, optionError)) {
    std::fprintf(stderr, "%s\n", optionError.c_str());
    return 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_form [--backend xcb|sdl] LOGFILE\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  gLog = std::fopen(argv[1], "w");
  if (!gLog) {
    std::perror(argv[1]);
    return 2;
  }
  std::string why;
  std::unique_ptr<Backend> b = makeWindowBackend(backendName, why);
  if (!b) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 77;
  }
  setBackend(std::shared_ptr<Backend>(std::move(b)));
  registerControllerClasses();
  registerEditFieldClasses();

  auto dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(100, 300), pointValue(300, 220));
  dlg->setTitle("X11 Form");
  dlg->create();
  Value area(dlg->drawingArea());
  std::vector<std::string> asked;
  Value vars[3] = {Value("Anna"), Value("Berlin"), Value("12")};
  std::vector<std::shared_ptr<XbpGet>> fields;
  for (int i = 0; i < 3; ++i) {
    auto f = newPart<XbpGet>(area, Value(), pointValue(10, 150 - 30 * i), pointValue(160, 22));
    const std::string name(1, static_cast<char>('a' + i));
    f->cargo = Value(name);
    Value& var = vars[i];
    f->dataLink = Value(makeBlock([&var](Args x) { return x.size() ? (var = x[0]) : var; }));
    f->preBlock = Value(makeBlock([&asked, name](Args) -> Value {
      asked.push_back("pre " + name);
      return Value(true);
    }));
    f->postBlock = Value(makeBlock([&asked, name](Args a) -> Value {
      asked.push_back("post " + name);
      auto self = a[0].as<XbpGet>();
      return Value(!(name == "c" && self && self->text().rfind('X', 0) == 0));
    }));
    f->create();
    f->setData(Args{});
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
    if (auto g = std::dynamic_pointer_cast<XbpGet>(f)) return g->cargo.str();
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

  std::string lastText, lastFocus = focusName();
  auto focusText = [&]() -> std::string {
    auto g = std::dynamic_pointer_cast<XbpGet>(focusHolder());
    return g ? g->text() : std::string();
  };
  lastText = focusText();
  int pendingKey = 0;
  while (!done) {
    if (NextAppEvent() == ev::kNone) {
      // After a key, or a menu command: the focused field's text when it changed.
      if (pendingKey) {
        flushAsked();
        log("key " + std::to_string(pendingKey) + " focus " + focusName());
        pendingKey = 0;
      }
      // Only edits: a focus move brings another field's text, which is no change.
      std::string t = focusText(), now = focusName();
      if (now == lastFocus && t != lastText) log("text " + now + " '" + t + "'");
      lastText = t;
      lastFocus = now;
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
