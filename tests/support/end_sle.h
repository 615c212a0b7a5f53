// An edit line that handles End as the data-entry field does: the caret to the end, then
// setFirstChar with the length of the text.
#pragma once
#include "ui/keys.h"
#include "ui/sle.h"

namespace xb::test {

class EndSle : public XbpSle {
 public:
  Value keyboard(const Value& mp1, const Value& mp2) override {
    Value r = XbpSle::keyboard(mp1, mp2);
    if (mp1.isNum() && static_cast<int>(mp1.num()) == key::kEnd) setFirstChar(Value(static_cast<int>(text().size())));
    return r;
  }
};

}  // namespace xb::test
