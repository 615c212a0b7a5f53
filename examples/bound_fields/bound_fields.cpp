// Edit fields bound to variables of the four value types, each with a picture, and a
// validation that refuses a field with a message. When the read ends the program prints
// the variables, so a scripted run shows what the user's keys did to them.
#include <quorvel/controller/get_controller.h>
#include <quorvel/core/settings.h>
#include <quorvel/core/text.h>
#include <quorvel/edit/valfuncs.h>
#include <quorvel/editfield/xbpget.h>
#include <quorvel/program/program.h>
#include <quorvel/ui/dialog.h>
#include <quorvel/ui/events.h>
#include <quorvel/ui/msgbox.h>
#include <quorvel/ui/parts.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace xb;

namespace {

// A character field's text without the blanks it is padded with.
std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The field's data link: called without an argument it reads the variable, with one it
// writes it.
Value linkTo(const std::shared_ptr<Value>& var) {
  return Value(makeBlock([var](Args a) -> Value {
    if (a.size() > 0) *var = a[0];
    return *var;
  }));
}

std::shared_ptr<XbpGet> addField(const Value& area, double y, const char* label, const std::shared_ptr<Value>& var,
                                 const char* picture) {
  auto caption = newPart<XbpStatic>(area, Value(), arrayValue({10, y}), arrayValue({95, 22}));
  caption->setCaption(Value(label));
  caption->create();
  auto field = newPart<XbpGet>(area, Value(), arrayValue({110, y}), arrayValue({160, 22}));
  field->dataLink = linkTo(var);
  field->setPicture(Value(picture));  // before create: the picture fixes the field's length
  field->create();
  return field;
}

void formMain() {
  // Four-digit years: a due date must not be read as a date of the last century.
  Set(set::kCentury, Value(true));
  Set(set::kDateFormat, Value("dd.mm.yyyy"));
  // The variable's type decides the field's: text, number, date, logical.
  auto name = std::make_shared<Value>(Value("meier               "));
  auto amount = std::make_shared<Value>(Value(0.0));
  auto due = std::make_shared<Value>(Value::date(2461000));
  auto paid = std::make_shared<Value>(Value(false));

  auto dialog = newPart<XbpDialog>(AppDesktop(), Value(), arrayValue({50, 50}), arrayValue({320, 200}));
  dialog->setTitle("Invoice");
  dialog->create();
  SetAppWindow(Value(dialog));
  const Value area(dialog->drawingArea());

  addField(area, 130, "Customer", name, "@!");
  auto amountField = addField(area, 100, "Amount", amount, "99,999.99");
  addField(area, 70, "Due", due, "@D");
  addField(area, 40, "Paid", paid, "Y");

  // An invoice of nothing is a mistake: the field cannot be left until it holds more than 0.
  amountField->postBlock = Value(makeBlock([](Args a) -> Value {
    auto field = a[0].as<XbpGet>();
    const bool positive = field && field->value.num() > 0;
    if (!positive) MsgBox(Value("The amount must be more than 0"), Value("Invoice"));
    return Value(positive);
  }));

  auto controller = XbpGetController::make(Value(dialog));
  controller->create();
  controller->read();  // modal: until Esc, the dialog is closed or killRead

  std::printf("customer=%s\namount=%.2f\ndue=%s\npaid=%s\n", cpToUtf8(trimmed(name->str())).c_str(), amount->num(),
              DToS(*due).c_str(), paid->logical() ? "yes" : "no");
  dialog->destroy();
}

}  // namespace

int main(int argc, char** argv) {
  return runProgram(argc, argv, [] { return runStartRecord(formsStartRecord(formMain)); });
}
