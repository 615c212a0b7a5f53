// A combo-box field whose list comes from a table: every city of cities.dbf is offered,
// the field keeps what the user picks or types. The table is made in the working directory
// when it is missing. The chosen city is printed when the read ends.
#include <quorvel/combofield/combobox_get.h>
#include <quorvel/controller/get_controller.h>
#include <quorvel/core/settings.h>
#include <quorvel/core/text.h>
#include <quorvel/db/db.h>
#include <quorvel/editfield/xbpget.h>
#include <quorvel/program/program.h>
#include <quorvel/ui/dialog.h>
#include <quorvel/ui/events.h>
#include <quorvel/ui/parts.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace xb;

namespace {

const char* const kTable = "cities.dbf";

void makeTableIfMissing() {
  if (std::filesystem::exists(kTable)) return;
  DbCreate(kTable, arrayValue({arrayValue({"CITY", "C", 20, 0})}));
  DbUseArea(true, "", kTable, "", false);
  for (const char* city : {"Berlin", "Bonn", "Hamburg", "Köln", "München"}) {
    DbAppend();
    FieldPut("CITY", Value(cp(city)));
  }
  DbCloseArea();
}

// The field's text without the blanks a character field pads with.
std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void formMain() {
  makeTableIfMissing();
  auto city = std::make_shared<Value>(Value(std::string(20, ' ')));

  auto dialog = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({50, 50}), arrayValue({300, 240}));
  dialog->setTitle("Delivery");
  dialog->create();
  SetAppWindow(Value(dialog));
  const Value area(dialog->drawingArea());

  auto caption = newPart<XbpStatic>(area, Value(), arrayValue({10, 160}), arrayValue({60, 22}));
  caption->setCaption(Value("City"));
  caption->create();
  // The list opens below the edit line, inside the size given here.
  auto field = newPart<ComboBoxGet>(area, Value(), arrayValue({75, 80}), arrayValue({180, 104}));
  field->SleHeight = Value(22);
  field->dataLink = Value(makeBlock([city](Args a) -> Value {
    if (a.size() > 0) *city = a[0];
    return *city;
  }));
  field->create();

  // The list: one item per record, read-only and shared, so it never blocks a colleague.
  if (DbUseArea(true, "", kTable, "CITIES", true, true)) {
    for (DbGoTop(); !Eof(); DbSkip()) field->AddItem(Value(trimmed(FieldGet("CITY").str())));
    DbCloseArea();
  }

  // A second field, so the city is left (and written) with Tab like in any form.
  auto street = std::make_shared<Value>(Value(std::string(25, ' ')));
  auto streetCaption = newPart<XbpStatic>(area, Value(), arrayValue({10, 40}), arrayValue({60, 22}));
  streetCaption->setCaption(Value("Street"));
  streetCaption->create();
  auto streetField = newPart<XbpGet>(area, Value(), arrayValue({75, 40}), arrayValue({180, 22}));
  streetField->dataLink = Value(makeBlock([street](Args a) -> Value {
    if (a.size() > 0) *street = a[0];
    return *street;
  }));
  streetField->create();

  auto controller = XbpGetController::make(Value(dialog));
  controller->create();
  controller->read();

  std::printf("city=%s\nstreet=%s\n", cpToUtf8(trimmed(city->str())).c_str(), cpToUtf8(trimmed(street->str())).c_str());
  dialog->destroy();
}

}  // namespace

int main(int argc, char** argv) {
  return runProgram(argc, argv, [] { return runStartRecord(formsStartRecord(formMain)); });
}
