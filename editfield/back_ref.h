// A member that the form controller fills with itself and clears again (`controller`,
// `dispData`, `staticData`). An object is held weakly, so a part never keeps its controller
// alive; any other value (the empty text a display part starts with) is held as it is.
#pragma once
#include <memory>

#include "core/object.h"

namespace xb {

class BackRef {
 public:
  BackRef() = default;
  BackRef& operator=(const Value& v) {
    if (v.isObject()) {
      object_ = v.object();
      plain_ = Value();
    } else {
      object_.reset();
      plain_ = v;
    }
    return *this;
  }
  // NIL once the object is gone.
  Value get() const {
    if (auto o = object_.lock()) return Value(o);
    return plain_;
  }
  bool isNil() const { return get().isNil(); }

 private:
  std::weak_ptr<Object> object_;
  Value plain_;
};

// Declares a BackRef data member of class C as a member by name.
template <class C>
void backRefMember(ClassDesc& c, const char* name, BackRef C::*ptr) {
  c.member(
      name, [ptr](Object& o) { return (static_cast<C&>(o).*ptr).get(); },
      [ptr](Object& o, const Value& v) { static_cast<C&>(o).*ptr = v; });
}

}  // namespace xb
