// A headless dialog with a form controller, and fields that keep the field's side of the
// controller protocol (support/protocol_field.h), answering from the test's blocks.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "controller/get_controller.h"
#include "editfield/back_ref.h"
#include "editfield/display_parts.h"
#include "editfield/xbpget.h"
#include "support/protocol_field.h"
#include "ui/listbox.h"
#include "ui/parts.h"
#include "ui/sle.h"
#include "ui/ui_fixture.h"

namespace xb::test {

// Every test gets a fresh log and error list, the controller and display-part classes registered,
// and a 500×400 dialog with its drawing area. The controller exists only after makeController.
class ControllerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fieldCount = 0;
    log.clear();
    errors.clear();
    registerControllerClasses();
    registerDisplayPartClasses();
    dlg = dialog(500, 400);
    da = area(dlg);
  }
  void TearDown() override {
    // Destroy runs only while oWindow is set, because destroy clears it. A test that already
    // destroyed the controller is not destroyed twice.
    if (ctrl && !ctrl->oWindow.isNil()) ctrl->destroy();
    ctrl.reset();
    UiTest::TearDown();
  }

  // fieldCount is shared with part, so each new field or part sits 30 units below the last one: y
  // = 300, 270, 240, … Fields go at x 10 and other parts at x 200.
  std::shared_ptr<ProtocolField> field(const std::string& name, bool tabStop = true, Value parent = {}) {
    auto f = newPart<ProtocolField>(parent.isNil() ? da : parent, Value(), pointValue(10, 300 - 30 * fieldCount++),
                                    pointValue(120, 22));
    f->name = name;
    f->log = &log;
    f->tabStop = tabStop;
    // The link block returns the field's name, captured by value, so the field's value identifies
    // it.
    f->dataLink = Value(makeBlock([name](Args) -> Value { return Value(name); }));
    f->create();
    return f;
  }
  template <class T>
  std::shared_ptr<T> part(Value parent = {}, bool tabStop = true) {
    auto p = newPart<T>(parent.isNil() ? da : parent, Value(), pointValue(200, 300 - 30 * fieldCount++),
                        pointValue(100, 24));
    p->tabStop = tabStop;
    p->create();
    return p;
  }

  void makeController() {
    ctrl = XbpGetController::make(Value(dlg));
    ctrl->create();
  }
  // Keys through the event queue, as the backend delivers them.
  void press(int key) {
    hb->key(key);
    hb->runUntilIdle();
  }
  std::string focusName() const {
    auto f = focusHolder();
    if (auto pf = std::dynamic_pointer_cast<ProtocolField>(f)) return pf->name;
    return f ? f->className() : "none";
  }
  std::string current() const {
    if (auto pf = ctrl->thisXbp.as<ProtocolField>()) return pf->name;
    return ctrl->thisXbp.isNil() ? "NIL" : ctrl->thisXbp.object()->className();
  }
  // A NIL exit state gives -1, the value KeyCase uses for NIL.
  int exitState() const { return ctrl->exitState.isNum() ? static_cast<int>(ctrl->exitState.num()) : -1; }

  std::shared_ptr<XbpDialog> dlg;
  Value da;
  std::shared_ptr<XbpGetController> ctrl;
  std::vector<std::string> log;
  int fieldCount = 0;
};

}  // namespace xb::test
