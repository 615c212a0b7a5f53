// A form with a combo-box field between two edit fields, under a real controller, driven
// through the event queue. The list holds the twelve half-hour items "12:00" + tab +
// "test" ... "05:30" + tab + "test".
#pragma once
#include <memory>
#include <string>

#include "combofield/combobox_get.h"
#include "edit/valfuncs.h"
#include "editfield/form_fixture.h"
#include "ui/keys.h"
#include "ui/parts.h"
#include "ui/presspace.h"

namespace xb::test {

inline const char* const kTimes[] = {"12:00", "12:30", "01:00", "01:30", "02:00", "02:30",
                                     "03:00", "03:30", "04:00", "04:30", "05:00", "05:30"};
inline std::string item(int k) { return std::string(kTimes[k - 1]) + "\ttest"; }

class ComboTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    registerComboFieldClasses();
  }

  // A field of style `type` at {10, 200}, 120 x 100, edit line on top of the list hanging
  // below it (SLEAlignment true): edit line (10, 200) 120 x 20, list (10, 120) 120 x 80,
  // five rows of 16. Bound to a new variable holding `initial`.
  std::shared_ptr<ComboBoxGet> combo(const Value& initial, int type = 2, bool items = true) {
    vars.push_back(std::make_unique<BoundVar>(BoundVar{initial}));
    auto f = newPart<ComboBoxGet>(area(dlg), Value(), pointValue(10, 200), pointValue(120, 100));
    f->cargo = Value("combo");
    f->Type = Value(type);
    f->SLEAlignment = Value(true);
    f->dataLink = vars.back()->link();
    f->create();
    f->setData(Args{});
    if (items)
      for (int k = 1; k <= 12; ++k) f->AddItem(Value(item(k)));
    f->setTabstops(arrayValue({Value(8)}));
    return f;
  }
  // Edit field "a", the combo-box field, edit field "b", a static text; controller started
  // with the focus in the combo-box field.
  std::shared_ptr<ComboBoxGet> form(const Value& initial = Value(std::string(16, ' ')), int type = 2,
                                    bool items = true) {
    field("a", Value("first"));
    auto f = combo(initial, type, items);
    field("b", Value("second"));
    label = newPart<XbpStatic>(area(dlg), Value(), pointValue(300, 40), pointValue(100, 20));
    label->create();
    startForm();
    if (type != 3) {
      SetAppFocus(Value(f));
      hb->runUntilIdle();
    }
    ctrl->log.clear();
    return f;
  }
  static std::string text(const std::shared_ptr<ComboBoxGet>& f) { return AllTrim(f->editBuffer()); }
  static int marked(const std::shared_ptr<ComboBoxGet>& f) { return f->list()->firstMarked(); }
  static bool open(const std::shared_ptr<ComboBoxGet>& f) { return f->list()->isVisible(); }
  // y of the middle of a row (0 = top row) in the list's own coordinates.
  static double rowY(int row) { return 80 - 16 * row - 8; }
  void clickItemRow(const std::shared_ptr<ComboBoxGet>& f, int row) {
    hb->click(f->list(), 20, rowY(row));
    hb->runUntilIdle();
  }
  void clickButton(const std::shared_ptr<ComboBoxGet>& f) {
    hb->click(f->button(), 5, 10);
    hb->runUntilIdle();
  }
  // The lines the button's presentation space got since the last call.
  std::vector<DrawOp> newTicks(const std::shared_ptr<ComboBoxGet>& f) {
    auto ps = f->button()->ps();
    std::vector<DrawOp> ops = ps->ops();
    ps->clearOps();
    return ops;
  }

  std::shared_ptr<XbpStatic> label;
};

}  // namespace xb::test
