// One address table opened shared twice, each work area shown in its own window, as two
// colleagues would have it open. Every write locks the record; a record the other window
// holds locked is not written. The table is made in the working directory when missing.
#include <quorvel/controller/get_controller.h>
#include <quorvel/core/error.h>
#include <quorvel/core/settings.h>
#include <quorvel/core/system.h>
#include <quorvel/core/text.h>
#include <quorvel/db/db.h>
#include <quorvel/editfield/xbpget.h>
#include <quorvel/program/program.h>
#include <quorvel/ui/dialog.h>
#include <quorvel/ui/eventcodes.h>
#include <quorvel/ui/events.h>
#include <quorvel/ui/msgbox.h>
#include <quorvel/ui/parts.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace xb;

namespace {

const char* const kTable = "addresses.dbf";

void makeTableIfMissing() {
  if (std::filesystem::exists(kTable)) return;
  DbCreate(kTable, arrayValue({arrayValue({"NAME", "C", 20, 0}), arrayValue({"CITY", "C", 20, 0})}));
  DbUseArea(true, "", kTable, "", false);
  DbAppend();
  FieldPut("NAME", "MEIER");
  FieldPut("CITY", "Bonn");
  DbCloseArea();
}

// A character field's text without the blanks it is padded with.
std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Locks the current record without waiting. A lock a colleague holds is no error here,
// only a refusal: the error block answers the lock error with its default (false).
bool tryLock() {
  const Value wait = Set(set::kLockWait, Value(0));
  const Value previous = ErrorBlock(Value(makeBlock([](Args) { return Value(false); })));
  const bool locked = DbRLock();
  ErrorBlock(previous);
  Set(set::kLockWait, wait);
  return locked;
}

// One window over its own work area of the table.
struct AddressWindow {
  std::shared_ptr<XbpDialog> dialog;
  std::shared_ptr<XbpGetController> controller;
};

// The field's data link over the window's own work area. Reading shows what the record
// holds; writing takes the record's lock without waiting, writes and releases it. While the
// other window holds the lock the write is refused with a message, and the field shows the
// table's value again, so nobody's change is overwritten unseen.
Value lockedLink(const std::string& alias, const std::string& field) {
  return Value(makeBlock([alias, field](Args a) -> Value {
    return inArea(Value(alias), [&]() -> Value {
      if (a.size() > 0) {
        if (tryLock()) {
          FieldPut(field, a[0]);
          DbRUnlock();  // writes the record
        } else {
          MsgBox(Value("The address is locked in the other window"), Value(alias));
        }
      }
      return FieldGet(field);
    });
  }));
}

void addField(const Value& area, double y, const char* label, const std::string& alias, const std::string& field) {
  auto caption = newPart<XbpStatic>(area, Value(), arrayValue({10, y}), arrayValue({60, 22}));
  caption->setCaption(Value(label));
  caption->create();
  auto get = newPart<XbpGet>(area, Value(), arrayValue({75, y}), arrayValue({160, 22}));
  get->dataLink = lockedLink(alias, field);
  // After a refused write the field shows the table's value again, not the user's text.
  get->postBlock = Value(makeBlock([](Args a) -> Value {
    if (auto self = a[0].as<XbpGet>()) self->setData(Args{});
    return Value(true);
  }));
  get->create();
}

AddressWindow openWindow(const std::string& alias, double x) {
  DbUseArea(true, "", kTable, alias, true);
  DbGoTop();
  AddressWindow w;
  w.dialog = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({x, 50}), arrayValue({260, 130}));
  w.dialog->setTitle("Addresses " + alias);
  w.dialog->create();
  const Value area(w.dialog->drawingArea());
  addField(area, 60, "Name", alias, "NAME");
  addField(area, 30, "City", alias, "CITY");
  // Holds the record as a colleague does while editing it: the other window cannot write it
  // until this window's next write releases the lock.
  auto reserve = newPart<XbpPushButton>(area, Value(), arrayValue({75, 0}), arrayValue({100, 24}));
  reserve->setCaption(Value("Reserve"));
  reserve->setSlot(Slot::activate, Value(makeBlock([alias](Args) -> Value {
                     inArea(Value(alias), [] { return Value(tryLock()); });
                     return Value();
                   })));
  reserve->create();
  w.controller = XbpGetController::make(Value(w.dialog));
  w.controller->create();
  return w;
}

void formMain() {
  Set(set::kExclusive, Value(false));
  makeTableIfMissing();
  AddressWindow left = openWindow("LEFT", 20);
  AddressWindow right = openWindow("RIGHT", 300);
  SetAppWindow(Value(left.dialog));
  // Both reads run beside each other; the event loop below serves them until both
  // windows are closed.
  right.controller->read(Value(), Value(false));
  left.controller->read(Value(), Value(false));

  int open = 2;
  int code = 0;
  Value mp1, mp2, target;
  while (open > 0) {
    code = AppEvent(mp1, mp2, target);
    auto part = windowOf(target);
    if (!part) continue;
    part->handleEvent(code, mp1, mp2);
    if (code == ev::kClose) --open;
  }
  for (const char* alias : {"LEFT", "RIGHT"}) {
    DbSelectArea(Value(alias));
    DbSkip(0);  // reads the record again: the other window may have written it
    std::printf("%s: %s, %s\n", alias, cpToUtf8(trimmed(FieldGet("NAME").str())).c_str(),
                cpToUtf8(trimmed(FieldGet("CITY").str())).c_str());
  }
  DbCloseAll();
}

}  // namespace

int main(int argc, char** argv) {
  return runProgram(argc, argv, [] { return runStartRecord(formsStartRecord(formMain)); });
}
