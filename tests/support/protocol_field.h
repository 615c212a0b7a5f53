// An edit line that keeps the field's side of the form controller's protocol until the edit
// field's own focus handling exists: it asks its controller when it gains and loses the
// input focus, and answers preValidate/postValidate from optional blocks (true without),
// logging every question when given a log. Shared by the controller tests, the controller
// benchmark and the x11 form program.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/object.h"
#include "editfield/back_ref.h"
#include "ui/sle.h"

namespace xb::test {

class ProtocolField : public XbpSle {
  XB_CLASS()
 public:
  Value setInputFocus(const Value& mp1 = {}, const Value& mp2 = {}) override {
    Value r = XbpSle::setInputFocus(mp1, mp2);
    if (!controller.isNil()) Send(controller.get(), "preValidate", {selfValue()});
    return r;
  }
  Value killInputFocus(const Value& mp1 = {}, const Value& mp2 = {}) override {
    if (!controller.isNil()) Send(controller.get(), "postValidate", {selfValue()});
    return XbpSle::killInputFocus(mp1, mp2);
  }
  Value preValidate() {
    if (log) log->push_back("pre " + name);
    return pre ? pre() : Value(true);
  }
  Value postValidate() {
    if (log) log->push_back("post " + name);
    return post ? post() : Value(true);
  }

  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<Value()> pre, post;
  BackRef controller;
};

inline const ClassDesc& ProtocolField::staticClass() {
  static const ClassDesc d("ProtocolField", &XbpSle::staticClass(), [](ClassDesc& c) {
    backRefMember(c, "controller", &ProtocolField::controller);
    c.method("preValidate", [](Object& o, Args) { return static_cast<ProtocolField&>(o).preValidate(); })
        .method("postValidate", [](Object& o, Args) { return static_cast<ProtocolField&>(o).postValidate(); });
  });
  return d;
}

}  // namespace xb::test
