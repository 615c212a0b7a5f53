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
  if (e->hasFocus()) {
    if (e->badDate()) return true;
    // Non-exact comparison: an engine text that begins with the visible text is no change.
    return !equal(e->buffer(), editBuffer());
  }
  return !exactlyEqual(value, original) && Empty(value);
}

bool XbpGet::badNumber() const {
  auto e = engine();
  return e && e->hasFocus() && e->type() == "N" && e->buffer().isChar() && !e->untransform();
}

}  // namespace xb
