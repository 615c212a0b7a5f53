/*
 * Holds a part's drawing state: four attribute arrays for lines, areas, markers and strings, plus
 * a font, a draw mode and a current point. It turns Gra* calls into DrawOp records. The attribute
 * setters merge new values in and return the previous ones as a copy. Each drawing call checks its
 * points, copies the current attributes into its op and hands it to the sink when there is one;
 * otherwise it queues the op in a bounded ops_ list. lastError_ holds the outcome of the last
 * checking setter or drawing call, with 0 for success; setFont and drawMode leave it alone.
 */
#include "ui/presspace.h"

#include <cmath>

#include "core/error.h"

namespace xb {

namespace {
// An unchecked cast, valid only because the descriptor's lambdas receive XbpPresSpace objects.
XbpPresSpace& P(Object& o) { return static_cast<XbpPresSpace&>(o); }
}  // namespace

const ClassDesc& XbpPresSpace::staticClass() {
  static const ClassDesc d("XbpPresSpace", &Object::staticClass(), [](ClassDesc& c) {
    c.method("setAttrLine", [](Object& o, Args a) { return P(o).setAttrLine(a); })
        .method("setAttrArea", [](Object& o, Args a) { return P(o).setAttrArea(a); })
        .method("setAttrMarker", [](Object& o, Args a) { return P(o).setAttrMarker(a); })
        .method("setAttrString", [](Object& o, Args a) { return P(o).setAttrString(a); })
        .method("setColor", [](Object& o, Args a) { return P(o).setColor(a); })
        .method("setFont", [](Object& o, Args a) { return P(o).setFont(a); })
        .method("drawMode", [](Object& o, Args a) { return P(o).drawMode(a); })
        .method("lastError", [](Object& o, Args) { return P(o).lastError(); })
        .factory([] { return std::make_shared<XbpPresSpace>(); });
  });
  return d;
}

bool XbpPresSpace::argError(const std::string& text, const char* fn) {
  lastError_ = gen::kArgument;
  uiError(gen::kArgument, std::string(fn) + ": " + text, fn);
  // Returns false so callers can hand back Value(argError(...)) directly.
  return false;
}

Value XbpPresSpace::mergeAttrs(Value& attrs, Args a, const char* fn) {
  // The previous attributes go back as a copy, so the caller can put them back later.
  Value old(makeArray(attrs.array()->items()));
  // No argument or NIL is a pure query and leaves lastError_ as it was.
  if (a.empty() || a[0].isNil()) return old;
  if (!a[0].isArray()) {
    argError("the attributes must be an array", fn);
    return old;
  }
  auto& dst = attrs.array()->items();
  const auto& src = a[0].array()->items();
  if (src.size() > dst.size()) {
    argError("at most " + std::to_string(dst.size()) + " attributes, got " + std::to_string(src.size()), fn);
    return old;
  }
  // Every entry is checked before any is written, so a bad entry changes nothing. Non-finite
  // numbers count as bad.
  for (size_t i = 0; i < src.size(); ++i)
    if (!src[i].isNil() && !(src[i].isNum() && std::isfinite(src[i].num()))) {
      argError("attribute " + std::to_string(i + 1) + " must be a number or NIL", fn);
      return old;
    }
  for (size_t i = 0; i < src.size(); ++i)
    if (!src[i].isNil()) dst[i] = src[i];
  lastError_ = 0;
  return old;
}

Value XbpPresSpace::setAttrLine(Args a) { return mergeAttrs(line_, a, "setAttrLine"); }
Value XbpPresSpace::setAttrArea(Args a) { return mergeAttrs(area_, a, "setAttrArea"); }
Value XbpPresSpace::setAttrMarker(Args a) { return mergeAttrs(marker_, a, "setAttrMarker"); }
Value XbpPresSpace::setAttrString(Args a) { return mergeAttrs(string_, a, "setAttrString"); }

Value XbpPresSpace::setColor(Args a) {
  auto item = [](Value& attrs, size_t i) -> Value& { return attrs.array()->items()[i]; };
  // The old value is {line colour, area's element 1}.
  Value old = arrayValue({item(line_, 0), item(area_, 1)});
  for (size_t i = 0; i < 2 && i < a.size(); ++i)
    if (!a[i].isNil() && !(a[i].isNum() && std::isfinite(a[i].num()))) {
      argError("a colour must be a number or NIL", "setColor");
      return old;
    }
  if (a.size() >= 1 && !a[0].isNil())
    for (Value* attrs : {&line_, &area_, &string_, &marker_}) item(*attrs, 0) = a[0];
  if (a.size() >= 2 && !a[1].isNil())
    for (Value* attrs : {&area_, &string_, &marker_}) item(*attrs, 1) = a[1];
  lastError_ = 0;
  return old;
}

Value XbpPresSpace::setFont(Args a) {
  Value old = font_;
  // Any value is taken, unchecked.
  if (!a.empty()) font_ = a[0];
  return old;
}

Value XbpPresSpace::drawMode(Args a) {
  Value old = mode_;
  // Non-numbers are ignored without an error.
  if (!a.empty() && a[0].isNum()) mode_ = a[0];
  return old;
}

bool XbpPresSpace::emit(DrawOp op, const char* fn) {
  WindowRef p = part_.lock();
  if (!p || p->isDestroyed()) {
    lastError_ = gen::kDestroyed;
    uiError(gen::kDestroyed, std::string(fn) + ": the part of the presentation space has been destroyed", fn);
    return false;
  }
  // Copies, so setter calls made later do not change an op already queued or drawn.
  op.lineAttrs = Value(makeArray(line_.array()->items()));
  op.areaAttrs = Value(makeArray(area_.array()->items()));
  op.stringAttrs = Value(makeArray(string_.array()->items()));
  op.markerAttrs = Value(makeArray(marker_.array()->items()));
  lastError_ = 0;
  if (sink_) {
    sink_->draw(*this, op);
    return true;
  }
  // Kept for whoever reads them later (a renderer taking over, a test); bounded, so a part
  // drawn on for a long time without a renderer does not grow without end.
  if (ops_.size() >= 10000) ops_.erase(ops_.begin(), ops_.begin() + 5000);
  ops_.push_back(std::move(op));
  return true;
}

Value XbpPresSpace::line(const Value& from, const Value& to) {
  auto t = pointOf(to);
  // A NIL start point draws from the current point.
  auto f = from.isNil() ? std::optional<Point>(cur_) : pointOf(from);
  if (!t || !f) {
    lastError_ = gen::kArgument;
    auto e = makeError(gen::kArgument, "GraLine: the points must be {x, y}", "GraLine", "XBP");
    // The error is marked so it can be defaulted; the call still returns false.
    e->canDefault = true;
    settleError(e, {}, {});
    return Value(false);
  }
  DrawOp op;
  op.kind = DrawOp::line;
  op.from = *f;
  op.to = *t;
  if (!emit(op, "GraLine")) return Value(false);
  // The current point moves only after a successful draw, to the end point.
  cur_ = *t;
  return Value(true);
}

Value XbpPresSpace::box(const Value& from, const Value& to, const Value& fill) {
  auto t = pointOf(to);
  auto f = from.isNil() ? std::optional<Point>(cur_) : pointOf(from);
  if (!t || !f) {
    lastError_ = gen::kArgument;
    auto e = makeError(gen::kArgument, "GraBox: the points must be {x, y}", "GraBox", "XBP");
    e->canDefault = true;
    settleError(e, {}, {});
    return Value(false);
  }
  DrawOp op;
  op.kind = DrawOp::box;
  op.from = *f;
  op.to = *t;
  op.fill = fill;
  if (!emit(op, "GraBox")) return Value(false);
  cur_ = *t;
  return Value(true);
}

// Text does not move the current point.
Value XbpPresSpace::string(const Value& at, const Value& text) {
  auto p = at.isNil() ? std::optional<Point>(cur_) : pointOf(at);
  if (!p || !text.isChar()) {
    lastError_ = gen::kArgument;
    auto e = makeError(gen::kArgument, "GraStringAt: needs a point {x, y} and a text", "GraStringAt", "XBP");
    e->canDefault = true;
    settleError(e, {}, {});
    return Value(false);
  }
  DrawOp op;
  op.kind = DrawOp::string;
  op.from = *p;
  op.to = *p;
  op.text = text.str();
  return Value(emit(op, "GraStringAt"));
}

Value XbpPresSpace::marker(const Value& at) {
  auto p = at.isNil() ? std::optional<Point>(cur_) : pointOf(at);
  // Unlike line, box and string, a bad point is reported through argError.
  if (!p) return Value(argError("the point must be {x, y}", "GraMarker"));
  DrawOp op;
  op.kind = DrawOp::marker;
  op.from = *p;
  op.to = *p;
  if (!emit(op, "GraMarker")) return Value(false);
  cur_ = *p;
  return Value(true);
}

}  // namespace xb
