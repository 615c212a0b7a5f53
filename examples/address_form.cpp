// A small address form: fields bound to variables and to the fields of a table, validation
// blocks, a form controller and a modal read. Built with the project and run headless by
// its tests, so the guide in docs/writing-a-form.md cannot rot.
#include "examples/address_form.h"

#include "controller/get_controller.h"
#include "core/settings.h"
#include "core/system.h"
#include "db/db.h"
#include "editfield/xbpget.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/msgbox.h"
#include "ui/parts.h"

using namespace xb;

namespace {

// A data link for a variable: called without an argument it reads, with one it writes.
Value linkTo(std::shared_ptr<Value> var) {
  return Value(makeBlock([var](Args a) -> Value {
    if (a.size() > 0) *var = a[0];
    return *var;
  }));
}

// An edit field at a position, bound through `link`, with an optional picture.
std::shared_ptr<XbpGet> addField(const Value& parent, double y, const Value& link, const char* picture = nullptr) {
  auto field = newPart<XbpGet>(parent, Value(), arrayValue({110, y}), arrayValue({160, 22}));
  field->dataLink = link;
  if (picture) field->setPicture(Value(picture));
  field->create();
  return field;
}

void addLabel(const Value& parent, double y, const char* text) {
  auto label = newPart<XbpStatic>(parent, Value(), arrayValue({10, y}), arrayValue({95, 22}));
  label->setCaption(Value(text));
  label->create();
}

}  // namespace

AddressFormResult runAddressForm(const std::string& table) {
  AddressFormResult result;

  // The table: opened shared, so colleagues can work on it at the same time.
  Set(set::kExclusive, Value(false));
  if (!DbUseArea(true, "", table, "ADDR", true)) return result;
  DbGoTop();
  // A field of a shared table calls SATZSP before it writes the record, and releases the
  // record's lock after writing: lock it here. A lock held by a colleague makes the write
  // fail with a run-time error instead of overwriting their change.
  RoutineRegister("SATZSP", [](Args) { return Value(DbRLock()); });

  // Values that live in the program, not in the table.
  auto visitDate = std::make_shared<Value>(Value::date(2461000));
  auto amount = std::make_shared<Value>(Value(0.0));

  auto dialog = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({50, 50}), arrayValue({320, 220}));
  dialog->setTitle("Adresse");
  dialog->create();
  const Value area(dialog->drawingArea());

  addLabel(area, 150, "Name");
  auto name = addField(area, 150, FieldBlock("NAME"), "@!");
  name->cargo = Value("NAME");  // a field of the table: the record lock is released after writing
  // Refuse to leave the name empty: the block gets the field and answers a logical.
  name->postBlock = Value(makeBlock([](Args a) -> Value {
    auto field = a[0].as<XbpGet>();
    const bool filled = field && !field->value.str().empty() && field->value.str().find_first_not_of(' ') != std::string::npos;
    if (!filled) MsgBox(Value("Bitte einen Namen eingeben"), Value("Adresse"));
    return Value(filled);
  }));

  addLabel(area, 120, "Ort");
  auto city = addField(area, 120, FieldBlock("CITY"));
  city->cargo = Value("CITY");

  addLabel(area, 90, "Besuch");
  addField(area, 90, linkTo(visitDate));

  addLabel(area, 60, "Betrag");
  addField(area, 60, linkTo(amount), "99,999.99");

  // The controller collects the dialog's parts and runs the read: modal, until the dialog
  // is closed, Esc is pressed or killRead is called.
  auto controller = XbpGetController::make(Value(dialog));
  controller->create();
  controller->read();

  result.amount = amount->num();
  result.name = FieldGet("NAME").str();
  dialog->destroy();
  DbCloseArea();
  result.ran = true;
  return result;
}
