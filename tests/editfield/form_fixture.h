// A headless dialog with a real form controller and edit fields bound to variables, driven
// through the event queue. The controller logs every question a field asks it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "controller/get_controller.h"
#include "core/settings.h"
#include "editfield/xbpget.h"
#include "ui/ui_fixture.h"

namespace xb::test {

// A variable behind a data link that counts the writes through the link.
struct BoundVar {
  Value var;
  int writes = 0;
  Value link() {
    return Value(makeBlock([this](Args a) -> Value {
      if (a.size() > 0) {
        ++writes;
        var = a[0];
      }
      return var;
    }));
  }
};

// The controller, logging the keys and validations its fields ask for.
class LoggingController : public XbpGetController {
 public:
  Value keyboard(const Value& key, const Value& mp2 = {}, const Value& part = {}) override {
    log.push_back("key " + std::to_string(key.isNum() ? static_cast<long>(key.num()) : -1));
    return XbpGetController::keyboard(key, mp2, part);
  }
  Value preValidate(const Value& part = {}) override {
    log.push_back("pre " + nameOf(part));
    return XbpGetController::preValidate(part);
  }
  Value postValidate(const Value& part = {}) override {
    log.push_back("post " + nameOf(part));
    return XbpGetController::postValidate(part);
  }
  static std::string nameOf(const Value& part) {
    Value c = part.isObject() ? GetMember(part, "cargo") : Value();
    return c.isChar() ? c.str() : "?";
  }
  std::vector<std::string> log;
};

class FormTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    registerEditFieldClasses();
    registerControllerClasses();
    resetSettings();
    dlg = dialog(500, 400);
    vars.reserve(16);
  }
  void TearDown() override {
    if (ctrl && !ctrl->oWindow.isNil()) ctrl->destroy();
    ctrl.reset();
    resetSettings();
    UiTest::TearDown();
  }

  // A field named by its cargo, bound to a new variable holding `initial`.
  std::shared_ptr<XbpGet> field(const std::string& name, const Value& initial, const char* picture = nullptr,
                                double width = 200) {
    vars.push_back(std::make_unique<BoundVar>(BoundVar{initial}));
    auto f = newPart<XbpGet>(area(dlg), Value(), pointValue(10, 340 - 30 * static_cast<double>(fields.size())),
                             pointValue(width, 22));
    f->cargo = Value(name);
    f->dataLink = vars.back()->link();
    if (picture) f->setPicture(Value(picture));
    f->create();
    f->setData(Args{});
    fields.push_back(f);
    return f;
  }
  BoundVar& var(size_t i) { return *vars.at(i); }

  // Makes the controller and puts the focus on the first field.
  void startForm() {
    ctrl = std::make_shared<LoggingController>();
    ctrl->init(Value(dlg));
    ctrl->create();
    ctrl->activate();
    hb->runUntilIdle();
    ctrl->log.clear();
  }
  void press(int key) {
    hb->key(key);
    hb->runUntilIdle();
  }
  void type(const std::string& text) {
    hb->type(text);
    hb->runUntilIdle();
  }
  void insertMode(bool on) { Set(set::kInsert, Value(on)); }
  std::string focusName() const {
    auto f = focusHolder();
    Value c = f ? f->cargo : Value();
    return c.isChar() ? c.str() : (f ? f->className() : "none");
  }
  static std::pair<int, int> marked(const std::shared_ptr<XbpGet>& f) {
    Value m = f->queryMarked();
    return {static_cast<int>(m.array()->at(1).num()), static_cast<int>(m.array()->at(2).num())};
  }
  static std::string engineText(const std::shared_ptr<XbpGet>& f) {
    Value b = f->engine()->buffer();
    return b.isChar() ? b.str() : "NIL";
  }

  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<LoggingController> ctrl;
  std::vector<std::shared_ptr<XbpGet>> fields;
  std::vector<std::unique_ptr<BoundVar>> vars;
};

}  // namespace xb::test
