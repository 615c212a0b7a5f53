/*
 * Implements the common window part behind the scripting layer. It registers XbpWindow's slots,
 * fields and methods in a lazily built class descriptor, and runs the init/create/destroy life
 * cycle. It also keeps the weakly linked part tree with z stamps and geometry, and dispatches
 * event codes to per-event methods that end in callback slots. Script calls reach these methods
 * through descriptor lambdas, and most changing methods first check usable() and end with
 * invalidate(). Children of AppDesktop() also report being shown, hidden, moved or destroyed to
 * the backend, and create() must run before the backend or parent repaints take effect.
 */
#include "ui/window.h"

#include <algorithm>

#include "core/error.h"
#include "ui/backend.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/presspace.h"

namespace xb {

namespace {
// Process-wide z counter: the first call returns 1 and each later call one more, so a part raised
// later sorts in front of one raised earlier, and 0 stays free for toBack.
uint64_t nextZ() {
  static uint64_t z = 0;
  return ++z;
}
// Unchecked downcast used by the descriptor lambdas, which are only registered on XbpWindow's
// class and those derived from it.
XbpWindow& W(Object& o) { return static_cast<XbpWindow&>(o); }

// Expands one string per slot event in the same order as the Slot enum, and XB_EVENT_NONE entries
// expand to nothing in both lists.
#define XB_EVENT_SLOT_NAME(Name, name, code) #name,
constexpr const char* kSlotNames[] = {XB_EVENTS(XB_EVENT_SLOT_NAME, XB_EVENT_NONE)};
#undef XB_EVENT_SLOT_NAME
// Keeps the name table and the Slot enum the same length, so kSlotNames[i] names Slot i.
static_assert(std::size(kSlotNames) == static_cast<size_t>(Slot::count));
}  // namespace

// No range check: Slot::count or a cast-in value past it indexes outside the table.
const char* slotName(Slot s) { return kSlotNames[static_cast<size_t>(s)]; }

Value pointValue(double x, double y) { return arrayValue({Value(x), Value(y)}); }

// Accepts any array of at least two numbers and ignores further items: {3, 4, "x"} gives (3, 4),
// while {3} or {"3", 4} gives nullopt.
std::optional<Point> pointOf(const Value& v) {
  if (!v.isArray() || v.array()->size() < 2) return std::nullopt;
  const auto& it = v.array()->items();
  if (!it[0].isNum() || !it[1].isNum()) return std::nullopt;
  return Point{it[0].num(), it[1].num()};
}
// Same shape rule as pointOf; negative sizes pass here and are refused only by setSize.
std::optional<Size> sizeOf(const Value& v) {
  auto p = pointOf(v);
  if (!p) return std::nullopt;
  return Size{p->x, p->y};
}

// An explicit argument wins even when it is NIL; the data link is evaluated only when the call had
// no arguments at all.
std::optional<Value> dataArgument(Args a, const Value& dataLink) {
  if (!a.empty()) return a[0];
  if (dataLink.isNil()) return std::nullopt;
  return Eval(dataLink);
}

// The sub-code is 6000 plus the general code, so a general code of 3 reports 6003; canDefault lets
// the error handler's answer fall back to `fallback`.
Value uiError(int genCode, const std::string& description, const std::string& operation,
              const Value& fallback) {
  auto e = makeError(genCode, description, operation, "XBP");
  e->subCode = 6000 + genCode;
  e->canDefault = true;
  return settleError(e, {}, fallback);
}

// Null both for non-objects and for objects whose class is not derived from XbpWindow.
WindowRef windowOf(const Value& v) {
  if (!v.isObject()) return nullptr;
  return std::dynamic_pointer_cast<XbpWindow>(v.object());
}

// Registers the UI classes before the lookup so a first call by name finds them. An unknown class
// raises a substitutable error whose substitute is returned, and init runs only when the class has
// such a method.
Value newObjectByName(std::string_view className, Args args) {
  registerUiClasses();
  auto d = ClassDesc::find(className);
  if (!d) {
    auto e = makeError(gen::kNoMethod, "Unknown class " + std::string(className),
                       std::string(className));
    e->canSubstitute = true;
    return substituteError(e);
  }
  ObjectRef o = d->create();
  if (d->findMethod("init")) o->call("init", args);
  return Value(o);
}

// ---- class descriptor ----

const ClassDesc& XbpWindow::staticClass() {
  // Built once on first use; the setup lambda fills in members, fields and methods in order.
  static const ClassDesc d("XbpWindow", &Object::staticClass(), [](ClassDesc& c) {
    // One assignable member per slot, named like the event; the getter returns the stored block.
    for (size_t i = 0; i < static_cast<size_t>(Slot::count); ++i) {
      Slot s = static_cast<Slot>(i);
      c.member(
          kSlotNames[i], [s](Object& o) { return W(o).slot(s); },
          [s](Object& o, const Value& v) {
            // A value that is neither NIL nor a block is refused with the member error's answer
            // and the slot keeps its old block.
            if (!v.isNil() && !v.isBlock()) return memberKindError(o, slotName(s), v, "a code block or NIL");
            W(o).setSlot(s, v);
          });
    }
    // clipChildren and clipSiblings are registered with invalidate as an extra argument, and
    // "visible" gets only a getter, so scripts change it through show/hide.
    c.field("cargo", &XbpWindow::cargo)
        .field("tabStop", &XbpWindow::tabStop)
        .field("pointerFocus", &XbpWindow::pointerFocus)
        .field("clipChildren", &XbpWindow::clipChildren, &XbpWindow::invalidate)
        .field("clipSiblings", &XbpWindow::clipSiblings, &XbpWindow::invalidate)
        .field("group", &XbpWindow::group)
        .field("helpLink", &XbpWindow::helpLink)
        .member("visible", [](Object& o) { return Value(W(o).visibleFlag()); });
    // Adapts a six-parameter method to Args by passing a[0] to a[5] positionally.
    auto six = [](auto fn) {
      return [fn](Object& o, Args a) { return fn(W(o), a[0], a[1], a[2], a[3], a[4], a[5]); };
    };
    c.method("init", six([](XbpWindow& w, auto&... v) { return w.init(v...); }))
        .method("create", six([](XbpWindow& w, auto&... v) { return w.create(v...); }))
        .method("destroy", [](Object& o, Args) { return W(o).destroy(); })
        .method("show", [](Object& o, Args) { return W(o).show(); })
        .method("hide", [](Object& o, Args) { return W(o).hide(); })
        .method("isVisible", [](Object& o, Args) {
          // A destroyed part raises the error, and false is what a defaulting handler continues
          // with.
          if (W(o).isDestroyed())
            return uiError(gen::kDestroyed, o.className() + ":isVisible: the part has been destroyed",
                           "isVisible", Value(false));
          return Value(W(o).isVisible());
        })
        .method("toFront", [](Object& o, Args) { return W(o).toFront(); })
        .method("toBack", [](Object& o, Args) { return W(o).toBack(); })
        .method("setParent", [](Object& o, Args a) { return W(o).setParent(a); })
        .method("setOwner", [](Object& o, Args a) { return W(o).setOwner(a); })
        .method("childList", [](Object& o, Args) { return W(o).childList(); })
        .method("setPos", [](Object& o, Args a) { return W(o).setPos(a[0]); })
        .method("setSize", [](Object& o, Args a) { return W(o).setSize(a[0]); })
        .method("setPosAndSize", [](Object& o, Args a) { return W(o).setPosAndSize(a[0], a[1]); })
        .method("currentPos", [](Object& o, Args) { return W(o).currentPos(); })
        .method("currentSize", [](Object& o, Args) { return W(o).currentSize(); })
        .method("configure", [](Object& o, Args) { return W(o).configure(); })
        .method("setColorFG", [](Object& o, Args a) { return W(o).setColorFG(a); })
        .method("setColorBG", [](Object& o, Args a) { return W(o).setColorBG(a); })
        .method("setPresParam", [](Object& o, Args a) { return W(o).setPresParam(a); })
        .method("enable", [](Object& o, Args) { return W(o).enable(); })
        .method("disable", [](Object& o, Args) { return W(o).disable(); })
        .method("isEnabled", [](Object& o, Args) { return Value(W(o).isEnabled()); })
        .method("lockPS", [](Object& o, Args) { return W(o).lockPS(); })
        .method("unlockPS", [](Object& o, Args a) { return W(o).unlockPS(a); })
        .method("presSpace", [](Object& o, Args) { return W(o).presSpace(); })
        .method("invalidateRect", [](Object& o, Args) {
          W(o).invalidate();
          return Value(true);
        })
        .method("hasInputFocus", [](Object& o, Args) { return Value(W(o).hasInputFocus()); })
        .method("hadFocusAtRbDown", [](Object& o, Args) { return Value(W(o).hadFocusAtRbDown()); })
        .method("isDerivedFrom", [](Object& o, Args a) {
          // With an object argument the test uses that object's class name; anything else is taken
          // as a class name string.
          if (a[0].isObject()) return Value(o.classDesc().isDerivedFrom(a[0].object()->className()));
          return Value(o.isDerivedFrom(a[0].str()));
        })
        .method("className", [](Object& o, Args) { return Value(o.className()); })
        .method("status", [](Object& o, Args) {
          // Only a created part reports 1; both initialised and destroyed parts report 0.
          return Value(W(o).status() == PartStatus::created ? 1 : 0);
        })
        .method("handleEvent", [](Object& o, Args a) {
          // The code is truncated to int, so 3.7 dispatches as event 3.
          if (!a[0].isNum()) return uiError(gen::kArgument, "handleEvent: the event code must be a number", "handleEvent");
          return W(o).handleEvent(static_cast<int>(a[0].num()), a[1], a[2]);
        });
// Each event becomes a scriptable method that passes its first two arguments as mp1 and mp2.
#define XB_EVENT_METHOD(Name, name, code) \
  c.method(#name, [](Object& o, Args a) { return W(o).name(a[0], a[1]); });
    XB_EVENTS(XB_EVENT_METHOD, XB_EVENT_NONE)
#undef XB_EVENT_METHOD
    c.factory([] { return std::make_shared<XbpWindow>(); });
  });
  return d;
}

// Adds only a factory, so it inherits every member and method from XbpWindow.
const ClassDesc& XbpIWindow::staticClass() {
  static const ClassDesc d("XbpIWindow", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.factory([] { return std::make_shared<XbpIWindow>(); });
  });
  return d;
}

// ---- life cycle ----

XbpWindow::XbpWindow() = default;
XbpWindow::~XbpWindow() = default;

// Returns false after raising the error whatever the error handler answers.
bool XbpWindow::usable(const char* method) {
  if (status_ != PartStatus::destroyed) return true;
  uiError(gen::kDestroyed, className() + ":" + method + ": the part has been destroyed", method);
  return false;
}

// Gives "XbpSle" without a label, or "XbpPushButton 'OK'" with one.
std::string XbpWindow::describe() const {
  std::string l = labelText();
  return l.empty() ? className() : className() + " '" + l + "'";
}

Value XbpWindow::init(const Value& parent, const Value& owner, const Value& pos,
                      const Value& size, const Value& presParam, const Value& visible) {
  if (!usable("init")) return Value();
  applyPartArgs("init", parent, owner, pos, size, presParam, visible);
  return selfValue();
}

// Each NIL argument leaves the stored value. A parent, position or size that does not fit raises
// an error, keeps the old value and goes on with the remaining arguments.
void XbpWindow::applyPartArgs(const char* method, const Value& parent, const Value& owner,
                              const Value& pos, const Value& size, const Value& presParam,
                              const Value& visible) {
  std::string where = className() + ":" + method;
  if (!parent.isNil()) {
    auto p = windowOf(parent);
    if (!p) uiError(gen::kArgument, where + ": the parent is not a window part", method);
    else parent_ = p;
  }
  if (!owner.isNil()) {
    // An owner that is not a window part is ignored without an error.
    if (auto o = windowOf(owner)) owner_ = o;
  }
  if (!pos.isNil()) {
    if (auto p = pointOf(pos)) {
      pos_ = *p;
      posGiven_ = true;
    } else {
      uiError(gen::kArgument, where + ": the position must be {x, y}", method);
    }
  }
  if (!size.isNil()) {
    if (auto s = sizeOf(size)) {
      size_ = *s;
      sizeGiven_ = true;
    } else {
      uiError(gen::kArgument, where + ": the size must be {width, height}", method);
    }
  }
  // presParam and visible are taken only when they have the right kind; other values are skipped
  // silently.
  if (presParam.isArray()) setPresParam({presParam});
  if (visible.isLogical()) visible_ = visible.logical();
}

Value XbpWindow::create(const Value& parent, const Value& owner, const Value& pos,
                        const Value& size, const Value& presParam, const Value& visible) {
  if (!usable("create")) return Value();
  applyPartArgs("create", parent, owner, pos, size, presParam, visible);
  // The stored parent is weak and may have expired since init.
  WindowRef p = parent_.lock();
  if (!p && isTopLevelKind()) p = AppDesktop();
  if (!p) {
    uiError(gen::kNoParent, className() + ":create: the part has no parent", "create");
    return selfValue();
  }
  if (p->isDestroyed()) {
    uiError(gen::kDestroyed, className() + ":create: the parent " + p->describe() +
                                 " has been destroyed", "create");
    return selfValue();
  }
  // The default size applies only when neither init, create nor setSize gave one.
  if (!sizeGiven_) size_ = defaultSize();
  // The order matters: the part joins the tree, becomes created so invalidate reaches the backend,
  // takes a z stamp in front of its siblings, and only then runs the subclass hook.
  attachTo(p);
  status_ = PartStatus::created;
  raiseZ();
  created();
  // Only a visible child of the desktop is announced to the backend as shown.
  if (p == AppDesktop() && visible_) backend().topLevelShown(*this);
  invalidate();
  return selfValue();
}

Value XbpWindow::destroy() {
  if (!usable("destroy")) return Value();
  // Holds a strong reference so the part outlives its removal from the parent's child list.
  auto keep = selfRef();
  // Iterates a copy because each child's destroy detaches it and so erases from this vector.
  auto kids = children_;
  for (auto& k : kids)
    if (!k->isDestroyed()) k->destroy();
  children_.clear();
  // Decided before detach, while the parent link is still read.
  bool topLevel = parent_.lock() == AppDesktop();
  if (topLevel) windowGoesAway(keep, true);
  if (status_ == PartStatus::created && topLevel) backend().topLevelDestroyed(*this);
  // The parent repaints the area the part covered only when the part had been created.
  if (status_ == PartStatus::created) {
    if (auto p = parent_.lock()) p->invalidate();
  }
  // The status changes before detach; parent_ is not cleared, so later parent() calls still return
  // the former parent while it lives.
  status_ = PartStatus::destroyed;
  detach();
  // Dropping the blocks releases any callback that captures the part.
  for (auto& s : slots_) s = Value();
  ps_.reset();
  return Value(keep);
}

// ---- tree and geometry ----

void XbpWindow::attachTo(const WindowRef& newParent) {
  // Leaves a different old parent first; the find keeps a repeated attach to the same parent from
  // adding a second entry.
  auto old = parent_.lock();
  if (old && old != newParent) detach();
  parent_ = newParent;
  auto& kids = newParent->children_;
  if (std::find(kids.begin(), kids.end(), selfRef()) == kids.end()) kids.push_back(selfRef());
}

// Matches by raw pointer, so it works without a shared reference to this part.
void XbpWindow::detach() {
  if (auto p = parent_.lock()) {
    auto& kids = p->children_;
    auto me = this;
    kids.erase(std::remove_if(kids.begin(), kids.end(), [me](const WindowRef& k) { return k.get() == me; }),
               kids.end());
  }
}

void XbpWindow::raiseZ() { z_ = nextZ(); }

// Before create only the flag changes, and create reads it; afterwards the backend and repaint
// react only to a hidden-to-shown change.
Value XbpWindow::show() {
  if (!usable("show")) return Value(false);
  bool was = visible_;
  visible_ = true;
  if (!was && isCreated()) {
    if (parent_.lock() == AppDesktop()) backend().topLevelShown(*this);
    invalidate();
  }
  return Value(true);
}

// A top-level part leaves through windowGoesAway and the backend, and a nested part through
// partGoesOutOfSight; the parent repaints the uncovered area.
Value XbpWindow::hide() {
  if (!usable("hide")) return Value(false);
  bool was = visible_;
  visible_ = false;
  if (was && isCreated()) {
    if (parent_.lock() == AppDesktop()) {
      windowGoesAway(selfRef());
      backend().topLevelHidden(*this);
    } else {
      partGoesOutOfSight(selfRef());
    }
    if (auto p = parent_.lock()) p->invalidate();
    invalidate();
  }
  return Value(true);
}

// Walks up to the desktop: any hidden or not-created part on the way, or an ancestor whose
// showsChildren is false such as a background tab page, gives false. A chain that ends without
// reaching the desktop also gives false.
bool XbpWindow::isVisible() const {
  const XbpWindow* w = this;
  auto desk = AppDesktop();
  while (w) {
    if (w == desk.get()) return true;
    if (!w->visible_ || w->status_ != PartStatus::created) return false;
    auto p = w->parent_.lock();
    if (p && !p->showsChildren()) return false;
    w = p.get();
  }
  return false;
}

// The stamp changes even before create, so the created part keeps its new order; a visible
// top-level part is also activated.
Value XbpWindow::toFront() {
  if (!usable("toFront")) return Value(false);
  raiseZ();
  if (isCreated()) {
    auto p = parent_.lock();
    if (p == AppDesktop()) {
      backend().topLevelChanged(*this);
      if (visible_) activateWindow(selfRef());
    }
    invalidate();
  }
  return Value(true);
}

Value XbpWindow::toBack() {
  if (!usable("toBack")) return Value(false);
  z_ = 0;  // every other part has a positive stamp
  if (auto p = parent_.lock()) p->invalidate();
  return Value(true);
}

// Returns the previous parent or NIL; with no argument or NIL it only reports the parent.
Value XbpWindow::setParent(Args a) {
  if (!usable("setParent")) return Value();
  Value old = parent_.lock() ? Value(parent_.lock()) : Value();
  if (a.empty() || a[0].isNil()) return old;
  auto p = windowOf(a[0]);
  if (!p) return uiError(gen::kArgument, className() + ":setParent: the parent is not a window part", "setParent", old);
  if (p->isDestroyed())
    return uiError(gen::kDestroyed, className() + ":setParent: the new parent has been destroyed", "setParent", old);
  // Walks up from the new parent: moving A under its grandchild C visits C, B, then A, which is
  // refused.
  for (auto q = p; q; q = q->parent()) {
    if (q.get() == this)
      return uiError(gen::kArgument, className() + ":setParent: a part cannot be its own ancestor", "setParent", old);
  }
  // A created part moves in the tree at once and the old parent repaints; an uncreated one only
  // records the parent, which create attaches to.
  if (isCreated()) {
    if (auto op = parent_.lock()) op->invalidate();
    attachTo(p);
    invalidate();
  } else {
    parent_ = p;
  }
  return old;
}

// Runs without the destroyed check; a non-window argument leaves the owner unchanged.
Value XbpWindow::setOwner(Args a) {
  Value old = owner_.lock() ? Value(owner_.lock()) : Value();
  if (!a.empty() && !a[0].isNil()) {
    if (auto o = windowOf(a[0])) owner_ = o;
  }
  return old;
}

// Skips destroyed children; on a destroyed part the error is raised but the array is still
// returned.
Value XbpWindow::childList() const {
  std::vector<Value> out;
  for (auto& k : children_)
    if (!k->isDestroyed()) out.emplace_back(k);
  if (status_ == PartStatus::destroyed) {
    const_cast<XbpWindow*>(this)->usable("childList");
  }
  return Value(makeArray(std::move(out)));
}

// Highest stamp first; stable_sort keeps creation order among equal stamps, such as several parts
// sent back to 0.
std::vector<WindowRef> XbpWindow::childrenFrontFirst() const {
  auto v = children_;
  std::stable_sort(v.begin(), v.end(), [](const WindowRef& a, const WindowRef& b) { return a->z_ > b->z_; });
  return v;
}

// The parent repaints before the move so the old area clears, and the part repaints after it.
Value XbpWindow::setPos(const Value& pos) {
  if (!usable("setPos")) return Value(false);
  auto p = pointOf(pos);
  if (!p) return uiError(gen::kArgument, className() + ":setPos: the position must be {x, y}", "setPos", Value(false));
  if (auto par = parent_.lock(); par && isCreated()) par->invalidate();
  pos_ = *p;
  posGiven_ = true;
  if (isCreated() && parent_.lock() == AppDesktop()) backend().topLevelChanged(*this);
  invalidate();
  return Value(true);
}

Value XbpWindow::setSize(const Value& size) {
  if (!usable("setSize")) return Value(false);
  auto s = sizeOf(size);
  // Zero width or height is allowed; only negative values are refused.
  if (!s || s->w < 0 || s->h < 0)
    return uiError(gen::kArgument, className() + ":setSize: the size must be {width, height}", "setSize", Value(false));
  if (auto par = parent_.lock(); par && isCreated()) par->invalidate();
  size_ = *s;
  sizeGiven_ = true;
  if (isCreated() && parent_.lock() == AppDesktop()) backend().topLevelChanged(*this);
  invalidate();
  return Value(true);
}

// Both setters run even when the first fails; the result is true only when both succeed.
Value XbpWindow::setPosAndSize(const Value& pos, const Value& size) {
  Value a = setPos(pos);
  Value b = setSize(size);
  return Value(a.isTrue() && b.isTrue());
}

Value XbpWindow::currentPos() const { return pointValue(pos_.x, pos_.y); }
Value XbpWindow::currentSize() const { return pointValue(size_.w, size_.h); }

// Adds each ancestor's position and client origin, stopping below the desktop. A part at (5, 5) in
// a top-level part at (100, 50) with client origin (2, 3) ends at (107, 58).
Rect XbpWindow::absoluteRect() const {
  Rect r{pos_.x, pos_.y, size_.w, size_.h};
  auto desk = AppDesktop();
  if (this == desk.get()) return {0, 0, size_.w, size_.h};
  for (auto p = parent_.lock(); p && p != desk; p = p->parent_.lock()) {
    Rect c = p->clientRect();
    r.x += p->pos_.x + c.x;
    r.y += p->pos_.y + c.y;
  }
  return r;
}

Point XbpWindow::toLocal(Point desktop) const {
  Rect r = absoluteRect();
  return {desktop.x - r.x, desktop.y - r.y};
}

// Returns the part just below the desktop, or the root of a chain that never reaches it.
WindowRef XbpWindow::topLevel() {
  auto desk = AppDesktop();
  WindowRef w = selfRef();
  for (;;) {
    auto p = w->parent_.lock();
    if (!p || p == desk) return w;
    w = p;
  }
}

// Takes the point in this part's own coordinates. A point in the frame outside the client room
// hits the part itself. For children tested front first, (30, 40) with client origin (2, 3) and a
// child at (10, 10) becomes (18, 27).
WindowRef XbpWindow::hitTest(Point local) {
  if (!visible_ || status_ != PartStatus::created) return nullptr;
  if (!(Rect{0, 0, size_.w, size_.h}.contains(local)) || !hitsAt(local)) return nullptr;
  if (!showsChildren()) return selfRef();
  Rect c = clientRect();
  if (!c.contains(local)) return selfRef();
  for (auto& k : childrenFrontFirst()) {
    if (auto r = k->hitTest({local.x - c.x - k->pos_.x, local.y - c.y - k->pos_.y})) return r;
  }
  return selfRef();
}

// ---- colours ----

Value XbpWindow::presParam(int id) const {
  auto it = presParams_.find(id);
  return it == presParams_.end() ? Value() : it->second;
}

// Only a character value counts as a font; anything else gives an empty name.
std::string XbpWindow::font() const {
  Value f = presParam(pp::kFont);
  return f.isChar() ? f.str() : std::string();
}

// With no argument or NIL nothing changes and the call just reports the current colour.
Value XbpWindow::setColorFG(Args a) {
  if (!usable("setColorFG")) return Value();
  Value old = presParam(pp::kFgColor);
  // Any number is taken (one that is no colour leaves the look's default); anything else
  // is refused and changes nothing.
  if (!a.empty() && !a[0].isNil() && !a[0].isNum()) {
    uiError(gen::kArgument, className() + ":setColorFG: a colour must be a number", "setColorFG");
    return old;
  }
  if (!a.empty() && !a[0].isNil()) {
    presParams_[pp::kFgColor] = a[0];
    invalidate();
  }
  return old;
}

Value XbpWindow::setColorBG(Args a) {
  if (!usable("setColorBG")) return Value();
  Value old = presParam(pp::kBgColor);
  // Any number is taken (one that is no colour leaves the look's default); anything else
  // is refused and changes nothing.
  if (!a.empty() && !a[0].isNil() && !a[0].isNum()) {
    uiError(gen::kArgument, className() + ":setColorBG: a colour must be a number", "setColorBG");
    return old;
  }
  if (!a.empty() && !a[0].isNil()) {
    presParams_[pp::kBgColor] = a[0];
    invalidate();
  }
  return old;
}

// The returned snapshot is built before any change, in ascending id order since the map is sorted.
Value XbpWindow::setPresParam(Args a) {
  if (!usable("setPresParam")) return Value();
  std::vector<Value> old;
  for (auto& [id, v] : presParams_) old.push_back(arrayValue({Value(id), v}));
  Value oldArray(makeArray(std::move(old)));
  if (a.empty()) return oldArray;
  if (a[0].isArray()) {
    for (auto& pair : a[0].array()->items()) {
      // Entries before a bad one stay applied; ids are truncated to int.
      if (!pair.isArray() || pair.array()->size() < 2 || !pair.array()->items()[0].isNum()) {
        return uiError(gen::kArgument, className() + ":setPresParam: each entry must be {id, value}",
                       "setPresParam", oldArray);
      }
      presParams_[static_cast<int>(pair.array()->items()[0].num())] = pair.array()->items()[1];
    }
  } else if (a[0].isNum() && a.size() >= 2) {
    presParams_[static_cast<int>(a[0].num())] = a[1];
  } else {
    return uiError(gen::kArgument, className() + ":setPresParam: expects {{id, value}, ...} or id, value",
                   "setPresParam", oldArray);
  }
  invalidate();
  return oldArray;
}

// Only a real change of the flag repaints; enable and disable return true either way.
Value XbpWindow::enable() {
  if (!usable("enable")) return Value(false);
  if (!enabled_) {
    enabled_ = true;
    invalidate();
  }
  return Value(true);
}

Value XbpWindow::disable() {
  if (!usable("disable")) return Value(false);
  if (enabled_) {
    enabled_ = false;
    invalidate();
  }
  return Value(true);
}

// Ancestors whose disablesChildren is false are skipped, so a disabled control does not disable
// the parts inside it.
bool XbpWindow::isEnabled() const {
  if (!enabled_) return false;
  for (auto p = parent_.lock(); p; p = p->parent_.lock())
    if (!p->enabled_ && p->disablesChildren()) return false;
  return true;
}

// ---- drawing ----

std::shared_ptr<XbpPresSpace> XbpWindow::ps() {
  // Made on first request and dropped by destroy, so a later request makes a fresh one.
  if (!ps_) ps_ = std::make_shared<XbpPresSpace>(selfRef());
  return ps_;
}

Value XbpWindow::lockPS() {
  if (!usable("lockPS")) return Value();
  // Counts nested locks; unlockPS never takes the count below zero.
  ++psLocks_;
  return Value(ps());
}

Value XbpWindow::unlockPS(Args) {
  if (!usable("unlockPS")) return Value(false);
  if (psLocks_ > 0) --psLocks_;
  return Value(true);
}

Value XbpWindow::presSpace() {
  if (!usable("presSpace")) return Value();
  return Value(ps());
}

void XbpWindow::invalidate() {
  // The serial grows even before create, so a reader can tell that something changed; the backend
  // is asked only for created parts.
  ++paintSerial_;
  if (status_ == PartStatus::created) backend().invalidate(*this);
}

// ---- events ----

bool XbpWindow::hasInputFocus() const { return focusHolder().get() == this; }

WindowRef XbpWindow::focusTargetOnClick() {
  // Follows the proxy chain to its end; a destroyed proxy is ignored and the part decides for
  // itself, and null means no part takes the focus.
  if (auto proxy = focusProxy_.lock(); proxy && !proxy->isDestroyed()) return proxy->focusTargetOnClick();
  if (takesFocusOnClick() && pointerFocus) return selfRef();
  return nullptr;
}

Value XbpWindow::callSlot(Slot s, const Value& mp1, const Value& mp2) {
  Value block = slot(s);  // a copy: the callback may replace the slot
  if (block.isNil()) return Value();
  Value r = Eval(block, {mp1, mp2, selfValue()});
  // Records the keyboard callback's answer for keyEvent's Alt+F4 walk.
  if (s == Slot::keyboard) keyTaken_ = r.isTrue();
  return r;
}

// Only Alt+F4 goes up: it is the one key the window around a part gives a meaning (closing
// it); any other key means something only to the part it was typed into.
Value XbpWindow::keyEvent(const Value& mp1, const Value& mp2) {
  // Cleared first so an empty keyboard slot does not leave a stale answer.
  keyTaken_ = false;
  Value r = keyboard(mp1, mp2);
  if (!mp1.isNum() || static_cast<int>(mp1.num()) != key::kAltF4 || keyTaken_) return r;
  WindowRef top = topLevel();
  if (!top) return r;
  // Runs the keyboard method of each ancestor up to and including the top-level part, stopping
  // once one takes the key; for a top-level part itself the loop is skipped.
  for (WindowRef p = selfRef(); p != top;) {
    p = p->parent();
    if (!p || p->isDestroyed()) return r;
    p->keyTaken_ = false;
    p->keyboard(mp1, mp2);
    if (p->keyTaken_) return r;
  }
  // The close is posted to the event queue, not handled here, and only for dialog or CRT windows.
  if (!top->isDestroyed() && (top->isDerivedFrom("XbpDialog") || top->isDerivedFrom("XbpCrt")))
    PostAppEvent(ev::kClose, Value(), Value(), Value(top));
  return r;
}

Value XbpWindow::handleEvent(int code, const Value& mp1, const Value& mp2) {
  if (!usable("handleEvent")) return Value();
  // A key event goes the way the system delivers it (Alt+F4 up to the window).
  if (code == ev::kKeyboard) return keyEvent(mp1, mp2);
  // A right press may move the focus (a field focuses itself and opens its menu only at
  // the next right click), so the release needs the state from before the press.
  if (code == ev::kRbDown) focusAtRbDown_ = hasInputFocus();
  // Cleared after the release, so hadFocusAtRbDown is false between right clicks.
  if (code == ev::kRbUp) {
    Value r = rbUp(mp1, mp2);
    focusAtRbDown_ = false;
    return r;
  }
  // Codes with no event method, such as the application's own, give NIL.
  switch (code) {
#define XB_EVENT_CASE(Name, name, c) \
  case ev::k##Name: return name(mp1, mp2);
    XB_EVENTS(XB_EVENT_CASE, XB_EVENT_NONE)
#undef XB_EVENT_CASE
    default: return Value();
  }
}

// The base event methods: the callback, then self. A change of the input focus changes
// how the part looks.
#define XB_EVENT_BASE(Name, name, code)                                                  \
  Value XbpWindow::name(const Value& a, const Value& b) {                                \
    if (Slot::name == Slot::setInputFocus || Slot::name == Slot::killInputFocus) invalidate(); \
    return runSlot(Slot::name, a, b);                                                     \
  }
// Each event method repaints on a focus change, then runs the slot and returns self whatever the
// callback answers.
XB_EVENTS(XB_EVENT_BASE, XB_EVENT_NONE)
#undef XB_EVENT_BASE

}  // namespace xb
