/*
 * Graphics functions that forward work to a presentation space object, plus arithmetic on RGB
 * colour numbers. Each function that takes a presentation space first resolves it through
 * presSpaceOf, so a NIL or missing first argument means the main window's, then sends one message
 * carrying exactly the arguments the caller supplied. The colour functions pack three clamped
 * components into one number above kRgbMarker and unpack it again. registerGraFunctions binds them
 * all to routine names.
 */
#include "gra/gra.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/error.h"
#include "core/errcodes.h"
#include "core/object.h"
#include "core/system.h"
#include "ui/events.h"
#include "ui/presspace.h"

namespace xb {

namespace {

// The presentation space a function works on: its first argument, or the main window's.
Value presSpaceOf(Args a) {
  // A missing first argument and an explicit NIL both fall back to the main window; when the main
  // window is not an object, the result is NIL.
  if (a.size() > 0 && !a[0].isNil()) return a[0];
  Value w = SetAppWindow();
  return w.isObject() ? Send(w, "presSpace") : Value();
}

// ps:method( [a[1]] ): the second argument is passed on when it was passed, NIL included.
Value forwardOne(Args a, const char* method) {
  Value ps = presSpaceOf(a);
  // Counting arguments rather than testing for NIL is what lets GraSetFont( ps, NIL ) send
  // setFont(NIL) while GraSetFont( ps ) sends setFont() with no argument.
  if (a.size() > 1) return Send(ps, method, {a[1]});
  return Send(ps, method);
}

}  // namespace

Value GraError(Args a) { return Send(presSpaceOf(a), "lastError"); }

Value GraSetColor(Args a) {
  Value ps = presSpaceOf(a);
  // Arguments after the background colour are dropped.
  if (a.size() >= 3) return Send(ps, "setColor", {a[1], a[2]});
  if (a.size() == 2) return Send(ps, "setColor", {a[1]});
  return Send(ps, "setColor");
}

Value GraSetAttrLine(Args a) { return forwardOne(a, "setAttrLine"); }
Value GraSetAttrMarker(Args a) { return forwardOne(a, "setAttrMarker"); }
Value GraSetAttrArea(Args a) { return forwardOne(a, "setAttrArea"); }
Value GraSetAttrString(Args a) { return forwardOne(a, "setAttrString"); }
Value GraSetFont(Args a) { return forwardOne(a, "setFont"); }
Value GraSegDrawMode(Args a) { return forwardOne(a, "drawMode"); }

Value GraMakeRGBColor(const Value& components) {
  if (!components.isArray()) return {};
  const auto& arr = components.array();
  if (arr->size() < 3) return {};
  for (size_t i = 1; i <= 3; ++i)
    if (!arr->at(i).isNum()) return {};
  double c[3];
  for (size_t i = 1; i <= 3; ++i) {
    // Each component is clamped, so -5 becomes 0 and 300 becomes 255, and is written back into the
    // caller's array at index 1 to 3.
    c[i - 1] = std::max(0.0, std::min(arr->at(i).num(), 255.0));
    arr->put(i, Value(c[i - 1]));
  }
  // Example: {255, 0, 16} gives 255 + 0*256 + 16*65536 + 16777216 = 17826047.
  return Value(((c[0] + c[1] * 256) + c[2] * 65536) + kRgbMarker);
}

bool GraIsRGBColor(const Value& v) { return v.isNum() && v.num() - kRgbMarker >= 0; }

Value GraGetRGBIntensity(const Value& colour) {
  if (!GraIsRGBColor(colour)) return {};
  double x = colour.num() - kRgbMarker;
  // Unpacking 17826047: x = 1048831, b = trunc(1048831 / 65536) = 16 leaving 255, g = trunc(255 /
  // 256) = 0 leaving 255, so the result is {255, 0, 16}.
  const double b = std::trunc(x / 65536);
  x -= b * 65536;
  const double g = std::trunc(x / 256);
  x -= g * 256;
  return arrayValue({Value(x), Value(g), Value(b)});
}

Value GraLine(Args a) {
  Value ps = presSpaceOf(a);
  auto p = ps.as<XbpPresSpace>();
  if (!p)
    return uiError(gen::kArgument, "GraLine: the first argument is no presentation space (" + ValType(ps) + ")",
                   "GraLine", Value(false));
  return p->line(a[1], a[2]);
}

void registerGraFunctions() {
  RoutineRegister("GraError", GraError);
  RoutineRegister("GraSetColor", GraSetColor);
  RoutineRegister("GraSetAttrLine", GraSetAttrLine);
  RoutineRegister("GraSetAttrMarker", GraSetAttrMarker);
  RoutineRegister("GraSetAttrArea", GraSetAttrArea);
  RoutineRegister("GraSetAttrString", GraSetAttrString);
  RoutineRegister("GraSetFont", GraSetFont);
  RoutineRegister("GraSegDrawMode", GraSegDrawMode);
  RoutineRegister("GraMakeRGBColor", [](Args a) { return GraMakeRGBColor(a[0]); });
  RoutineRegister("GraIsRGBColor", [](Args a) { return Value(GraIsRGBColor(a[0])); });
  RoutineRegister("GraGetRGBIntensity", [](Args a) { return GraGetRGBIntensity(a[0]); });
  RoutineRegister("GraLine", GraLine);
}

}  // namespace xb
