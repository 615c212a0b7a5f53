// The demonstration form: a combo-box field bound to a text variable, a push button that
// shows a message box, and the runtime's own combo box for comparison, both offering the
// same twelve half-hour times; read by a form controller without a modal loop, so the
// caller's event loop drives it.
#pragma once
#include <memory>

#include "core/value.h"
#include "ui/dialog.h"

// Builds the form in the dialog's drawing area, stores the controller in the application
// variable oCtrl and starts the read. `bound` is the variable behind the combo-box field's
// data link; it must live as long as the form.
void buildDemoForm(const std::shared_ptr<xb::XbpDialog>& dialog, const std::shared_ptr<xb::Value>& bound);

// The twelve items: "12:00" + Chr(9) + "test" ... "05:30" + Chr(9) + "test".
xb::Value demoItem(int k);
