/*
 * Builds the demonstration form in a dialog: a combo-box field whose data link reads and writes a
 * shared text variable, a push button that shows a message box, and the runtime's combo box with
 * the same items. It then creates a form controller, stores it as the application variable oCtrl
 * and starts a non-modal read, so the caller's event loop drives all input.
 */
#include "app/demo_form.h"

#include <string>

#include "combofield/combobox_get.h"
#include "controller/get_controller.h"
#include "core/system.h"
#include "ui/listbox.h"
#include "ui/msgbox.h"
#include "ui/parts.h"

using namespace xb;

Value demoItem(int k) {
  static const char* const kTimes[] = {"12:00", "12:30", "01:00", "01:30", "02:00", "02:30",
                                       "03:00", "03:30", "04:00", "04:30", "05:00", "05:30"};
  // k must run from 1 to 12; k = 3 gives "01:00" followed by a tab and "test".
  return Value(std::string(kTimes[k - 1]) + "\ttest");
}

void buildDemoForm(const std::shared_ptr<XbpDialog>& dialog, const std::shared_ptr<Value>& bound) {
  const Value area(dialog->drawingArea());

  // The combo-box field. Its data link decides by the number of arguments, so an explicit
  // NIL is stored too.
  auto field = newPart<ComboBoxGet>(area, Value(), arrayValue({10, 285}), arrayValue({100, 100}));
  field->SleHeight = Value(20);
  field->tabStop = true;
  SetMember(Value(field), "FGColor", Value(0));
  SetMember(Value(field), "BGColor", Value(12));
  SetMember(Value(field), "SLEAlignment", Value(true));
  field->dataLink = Value(makeBlock([bound](Args a) -> Value {
    // Called with a value, the block stores it and returns it; called without one, it only returns
    // the current value.
    if (a.size() > 0) *bound = a[0];
    return *bound;
  }));
  field->create();
  field->SetSelectedFG(Value(0));
  field->SetSelectedBG(Value(10));
  field->SetProtectFG(Value(3));
  field->SetProtectBG(Value(0));
  for (int k = 1; k <= 12; ++k) field->AddItem(demoItem(k));
  // The tab in every item moves the word "test" to the stop at 8.
  field->list()->setTabStops(arrayValue({8}));
  SetMember(Value(field), "picture", Value("99:99XXXXXXXXX"));
  field->setData(Args{Value("03:00")});

  // The push button.
  auto button = newPart<XbpPushButton>(area, Value(), arrayValue({10, 250}), arrayValue({120, 30}));
  button->setCaption(Value("Test"));
  button->setSlot(Slot::activate, Value(makeBlock([](Args) -> Value {
                    MsgBox(Value("test"));
                    return Value();
                  })));
  button->create();

  // The runtime's own combo box, for comparison.
  auto combo = newPart<XbpComboBox>(area, Value(), arrayValue({10, 150}), arrayValue({100, 100}));
  combo->tabStop = true;
  combo->create();
  combo->sle()->setData(Args{Value("03:30")});
  for (int k = 1; k <= 12; ++k) combo->listBox()->addItem(demoItem(k));
  combo->listBox()->setTabStops(arrayValue({8}));

  // The controller, reachable by name for every routine MAIN calls; the read is not modal.
  auto ctrl = XbpGetController::make(Value(dialog));
  // Stored before create and read, so routines that run during the read can already find the
  // controller by name.
  MemVarPut("oCtrl", Value(ctrl));
  ctrl->create();
  ctrl->read(Value(), Value(false));
}
