// A small real-window program for the X11 test: edit lines, a push button, a list box, a
// combo box and a static text in a dialog, shown by a window backend (XCB, or SDL with
// --backend sdl). Everything it receives is written to a log, one line per event, so a test
// driving it with real X input can check what arrived.
//
//   x11_probe [--backend xcb|sdl] LOGFILE PICTUREFILE
//
// Log lines: "key CODE PART", "text UTF8" (the edit line after each key), "activate",
// "msgbox done" (the message box the button opens was answered), "menu N" (the popup menu a
// right click on the list opens was closed with item N, 0 for none), "wheel top N" (the
// list's first shown item after a wheel turn), "marked N", "selected N",
// "mark START END" (the marking after a click on the mark line), "end NAME first F x X of
// W" (End in the short or long line), "picture" (F9 wrote the window's own picture),
// "clipboard NIL|'TEXT'" and "clipboard after empty ..." (F8 read the clipboard, put "" on
// it and read again), "press right|middle sle" (a right or middle press reached the edit
// line), "combo list open|closed" (the combo box's list opened or closed), "focus" and
// "focus lost" (the dialog became or stopped being the active window), "second" (F6 opened
// the second dialog, titled "Second", with no part in it; once open, F6 brings it forward),
// "focus second" and "focus second lost", "busy done" (F7 kept the program busy for 0.4 s),
// "big clipboard LEN HASH" (F10 read the clipboard: its length in characters and the FNV-1a
// hash of its UTF-8, then put a large text on it; "big clipboard set LEN" after that),
// "close", "exit".
// Without a display it says why and exits with 77.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "backend/window_backend.h"
#include "core/text.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/msgbox.h"
#include "ui/parts.h"
#include "ui/sle.h"

using namespace xb;

namespace {
FILE* gLog = nullptr;
void log(const std::string& line) {
  std::fprintf(gLog, "%s\n", line.c_str());
  std::fflush(gLog);
}

// Marks the character at the caret after a click and then calls the base, as a field in
// overstrike mode does; logs "mark START END" after the base.
class MarkOnUpSle : public XbpSle {
 public:
  Value lbUp(const Value& mp1, const Value& mp2) override {
    int at = static_cast<int>(queryMarked().array()->at(1).num());
    setMarked(arrayValue({Value(at), Value(at + 1)}));
    Value r = XbpSle::lbUp(mp1, mp2);
    log("mark " + std::to_string(markStart()) + " " + std::to_string(markEnd()));
    return r;
  }
};

// End as a field handles it: the caret to the end, then setFirstChar with the length;
// logs "end NAME first F x X of W" (the text's end at x in a line W wide).
class EndSle : public XbpSle {
 public:
  Value keyboard(const Value& mp1, const Value& mp2) override {
    Value r = XbpSle::keyboard(mp1, mp2);
    if (mp1.isNum() && static_cast<int>(mp1.num()) == key::kEnd) {
      setFirstChar(Value(static_cast<int>(text().size())));
      log("end " + name + " first " + std::to_string(firstChar()) + " x " +
          std::to_string(static_cast<int>(caretX(static_cast<int>(text().size()) + 1))) + " of " +
          std::to_string(static_cast<int>(size().w)));
    }
    return r;
  }
  std::string name;
};
}  // namespace

int main(int argc, char** argv) {
  std::string backendName, optionError;
  if (!takeBackendOption(argc, argv, backendName, optionError)) {
    std::fprintf(stderr, "%s\n", optionError.c_str());
    return 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: x11_probe [--backend xcb|sdl] LOGFILE PICTUREFILE\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  gLog = std::fopen(argv[1], "w");
  if (!gLog) {
    std::perror(argv[1]);
    return 2;
  }
  const std::string picture = argv[2];
  std::string why;
  std::unique_ptr<Backend> b = makeWindowBackend(backendName, why);
  if (!b) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 77;
  }
  setBackend(std::shared_ptr<Backend>(std::move(b)));

  auto dlg = newPart<XbpDialog>(AppDesktop(), Value(), pointValue(100, 300), pointValue(640, 320));
  dlg->setTitle("X11 Probe");
  dlg->create();
  Value area(dlg->drawingArea());
  auto sle = newPart<XbpSle>(area, Value(), pointValue(10, 240), pointValue(220, 22));
  sle->create();
  // Below the button: a line for the click mark, a short and a long line for End.
  auto markLine = newPart<MarkOnUpSle>(area, Value(), pointValue(10, 150), pointValue(220, 22));
  markLine->create();
  markLine->setData({Value("abcdefghij")});
  auto shortLine = newPart<EndSle>(area, Value(), pointValue(10, 110), pointValue(220, 22));
  shortLine->name = "short";
  shortLine->create();
  shortLine->setData({Value("12:00 test")});
  auto longLine = newPart<EndSle>(area, Value(), pointValue(10, 70), pointValue(220, 22));
  longLine->name = "long";
  longLine->create();
  longLine->setData({Value("12:00 Besprechung mit dem Vertrieb, Raum 4")});
  auto button = newPart<XbpPushButton>(area, Value(), pointValue(10, 200), pointValue(120, 28));
  button->setCaption(Value("~Knopf"));
  button->create();
  auto list = newPart<XbpListBox>(area, Value(), pointValue(240, 20), pointValue(160, 240));
  list->create();
  for (const char* item : {"Eins\t1", "Zwei\t2", "Drei\t3", "Vier\t4"}) list->addItem(Value(cp(item)));
  for (int i = 5; i <= 30; ++i) list->addItem(Value("Zeile\t" + std::to_string(i)));
  list->setTabStops(arrayValue({Value(6)}));
  // Right of the list: a combo box (its edit line on top, its list opening below it), a
  // static text, and background.
  auto combo = newPart<XbpComboBox>(area, Value(), pointValue(420, 140), pointValue(200, 120));
  combo->create();
  for (const char* item : {"Montag", "Dienstag", "Mittwoch"})
    combo->listBox()->addItem(Value(item));
  auto label = newPart<XbpStatic>(area, Value(), pointValue(420, 60), pointValue(200, 22));
  label->setCaption(Value("Nur Text"));
  label->create();
  std::shared_ptr<XbpDialog> second;

  bool done = false;
  auto keys = [&](const char* name) {
    return Value(makeBlock([&, name](Args a) -> Value {
      int code = static_cast<int>(a[0].num());
      log("key " + std::to_string(code) + " " + name);
      log("text " + cpToUtf8(sle->text()));
      if (code == key::kF(7)) {
        // A slow handler: what the user does meanwhile waits at the X server and arrives
        // at once.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < until) {
        }
        log("busy done");
      }
      if (code == key::kF(6) && second) second->toFront();
      if (code == key::kF(6) && !second) {
        second =
            newPart<XbpDialog>(AppDesktop(), Value(), pointValue(100, 20), pointValue(300, 200));
        second->setTitle("Second");
        second->setSlot(Slot::keyboard, Value(makeBlock([](Args k) -> Value {
          log("key " + std::to_string(static_cast<int>(k[0].num())) + " second");
          return Value();
        })));
        second->setSlot(Slot::setDisplayFocus, Value(makeBlock([](Args) -> Value {
          log("focus second");
          return Value();
        })));
        second->setSlot(Slot::killDisplayFocus, Value(makeBlock([](Args) -> Value {
          log("focus second lost");
          return Value();
        })));
        second->create();
        log("second");
      }
      if (code == key::kF(9)) {
        if (writeWindowPicture(dlg, picture)) log("picture");
      }
      if (code == key::kF(10)) {
        // Large texts both ways: they travel in pieces between programs.
        auto clip = std::make_shared<XbpClipboard>();
        clip->create();
        clip->open();
        Value got = clip->getBuffer(Value(clipformat::kText));
        std::string utf8 = got.isNil() ? std::string() : cpToUtf8(got.str());
        uint32_t hash = 2166136261u;
        for (unsigned char ch : utf8) hash = (hash ^ ch) * 16777619u;
        log("big clipboard " + (got.isNil() ? std::string("NIL") : std::to_string(got.str().size())) + " " +
            std::to_string(hash));
        std::string big;
        for (int i = 0; i < 100000; ++i) big += "Zeile " + std::to_string(i) + cp(" äöüß\n");
        clip->setBuffer(Value(big), Value(clipformat::kText));
        clip->close();
        log("big clipboard set " + std::to_string(big.size()));
      }
      if (code == key::kF(8)) {
        // What the clipboard holds, then what reads back after putting an empty text on it.
        auto clip = std::make_shared<XbpClipboard>();
        clip->create();
        clip->open();
        auto shown = [](const Value& v) { return v.isNil() ? std::string("NIL") : "'" + cpToUtf8(v.str()) + "'"; };
        log("clipboard " + shown(clip->getBuffer(Value(clipformat::kText))));
        clip->setBuffer(Value(""), Value(clipformat::kText));
        log("clipboard after empty " + shown(clip->getBuffer(Value(clipformat::kText))));
        clip->close();
      }
      return Value();
    }));
  };
  sle->setSlot(Slot::keyboard, keys("sle"));
  button->setSlot(Slot::keyboard, keys("button"));
  list->setSlot(Slot::keyboard, keys("list"));
  markLine->setSlot(Slot::keyboard, keys("mark"));
  shortLine->setSlot(Slot::keyboard, keys("short"));
  longLine->setSlot(Slot::keyboard, keys("long"));
  combo->setSlot(Slot::keyboard, keys("combo"));
  sle->setSlot(Slot::rbDown, Value(makeBlock([](Args) -> Value {
    log("press right sle");
    return Value();
  })));
  sle->setSlot(Slot::mbDown, Value(makeBlock([](Args) -> Value {
    log("press middle sle");
    return Value();
  })));
  // The button opens a modal message box (its own window) and logs when it is answered.
  button->setSlot(Slot::activate, Value(makeBlock([](Args) -> Value {
    log("activate");
    MsgBox(Value("test"));
    log("msgbox done");
    return Value();
  })));
  list->setSlot(Slot::itemMarked, Value(makeBlock([&](Args) -> Value {
    log("marked " + std::to_string(list->firstMarked()));
    return Value();
  })));
  list->setSlot(Slot::wheel, Value(makeBlock([&](Args) -> Value {
    log("wheel top " + std::to_string(list->topItem()));
    return Value();
  })));
  list->setSlot(Slot::itemSelected, Value(makeBlock([&](Args) -> Value {
    log("selected " + std::to_string(list->firstMarked()));
    return Value();
  })));
  // A right click on the list opens a popup menu (a window of its own).
  auto menu = newPart<XbpMenu>(AppDesktop());
  menu->create();
  for (const char* c : {"~Eins", "", "~Zwei", "~Drei"}) {
    if (*c) menu->addItem(arrayValue({Value(c), Value()}));
    else menu->addItem(arrayValue({Value(), Value(), Value(menustyle::kSeparator), Value(0)}));
  }
  menu->disableItem(Value(3));
  list->setSlot(Slot::rbDown, Value(makeBlock([&](Args a) -> Value {
    Value chosen = menu->popUp(Value(list), a[0]);
    log("menu " + std::to_string(static_cast<int>(chosen.num())));
    return Value();
  })));
  dlg->setSlot(Slot::setDisplayFocus, Value(makeBlock([](Args) -> Value {
    log("focus");
    return Value();
  })));
  dlg->setSlot(Slot::killDisplayFocus, Value(makeBlock([](Args) -> Value {
    log("focus lost");
    return Value();
  })));
  dlg->setSlot(Slot::close, Value(makeBlock([&](Args) -> Value {
    log("close");
    done = true;
    return Value();
  })));
  SetAppFocus(Value(sle));

  bool comboOpen = false;
  while (!done) {
    Value mp1, mp2, target;
    int code = AppEvent(mp1, mp2, target);
    if (auto w = windowOf(target)) w->handleEvent(code, mp1, mp2);
    if (combo->isDropped() != comboOpen) {
      comboOpen = combo->isDropped();
      log(comboOpen ? "combo list open" : "combo list closed");
    }
  }
  log("exit");
  menu->destroy();
  if (second) second->destroy();
  dlg->destroy();
  setBackend(nullptr);
  std::fclose(gLog);
  return 0;
}
