// The edit field's answers to its controller: may it be entered, may it be left. Leaving
// commits the edited value through the data link, unless the text stands for no value.
#include "core/value.h"
#include "edit/valfuncs.h"
#include "editfield/xbpget.h"

namespace xb {

Value XbpGet::preValidate() {
  if (!usable("preValidate")) return Value(false);
  if (preBlock.isBlock()) return Eval(preBlock, {selfValue()});
  return Value(true);
}

Value XbpGet::postValidate() {
  if (!usable("postValidate")) return Value(false);
  if (badDate()) {
    Undo();
    return Value(false);
  }
  // Refused without undoing: the user's text stays to be mended.
  if (badNumber()) return Value(false);
  // `original` stays, so Undo still returns to the value before the edit.
  getData(Args{Value(false)});
  if (isDestroyed() || !postBlock.isBlock()) return Value(true);
  Value r = Eval(postBlock, {selfValue()});
  if (r.isLogical() && !r.logical() && !isDestroyed()) home();
  return r;
}

bool XbpGet::badDate() {
  auto e = engine();
  if (!e || e->type() != "D") return false;
  // A date filled at load and emptied since counts as bad; one empty from the start may stay.
  auto cleared = [this](const Value& v) { return !exactlyEqual(v, original) && Empty(v); };
  if (e->hasFocus()) {
    if (e->badDate()) return true;
    // Non-exact comparison: an engine text that begins with the visible text is no change.
    if (!equal(e->buffer(), editBuffer())) return true;
    // Leaving is validated while the engine still has the focus: the cleared rule holds
    // for the date the text stands for, too.
    auto v = e->untransform();
    return v && cleared(*v);
  }
  return cleared(value);
}

bool XbpGet::badNumber() const {
  auto e = engine();
  return e && e->hasFocus() && e->type() == "N" && e->buffer().isChar() && !e->untransform();
}

}  // namespace xb
