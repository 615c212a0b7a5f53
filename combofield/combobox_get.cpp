/*
 * Builds the combo-box field out of three parts: the edit part that the object itself is, a list
 * box that is a sibling under the same parent, and a push button inside the edit line. staticClass
 * registers the fields, colour members and methods under their names so they can be looked up by
 * name. init makes the parts, and create creates them and wires callbacks that hold the field only
 * weakly. CalcSizes splits CurSize, placed at CurPos, between the parts using SleHeight. The
 * colour setters keep the field's members and the edit part's copies equal, and the list
 * operations are handed straight to the list.
 */
#include "combofield/combobox_get.h"

#include "core/callstack.h"
#include "core/errcodes.h"
#include "core/error.h"
#include "gra/gra.h"
#include "ui/events.h"
#include "ui/presspace.h"

namespace xb {

namespace {

// An unchecked static downcast used by every registered accessor and method below; it relies on
// the object behind the descriptor being a ComboBoxGet.
ComboBoxGet& C(Object& o) { return static_cast<ComboBoxGet&>(o); }

// A member whose assignment from outside runs its setter.
void colorMember(ClassDesc& c, const char* name, Value ComboBoxGet::*ptr, Value (ComboBoxGet::*setter)(const Value&)) {
  // The getter reads the member through the pointer-to-member, but the setter calls the setter
  // method instead of storing, so a colour assigned by name passes setColorMember's number check
  // and also reaches the edit part's copy.
  c.member(
      name, [ptr](Object& o) { return C(o).*ptr; }, [setter](Object& o, const Value& v) { (C(o).*setter)(v); });
}

}  // namespace

// The descriptor is a function-local static, built on first call and shared afterwards, with
// XbpGet's descriptor as parent so inherited members stay reachable.
const ClassDesc& ComboBoxGet::staticClass() {
  static const ClassDesc d("ComboBoxGet", &XbpGet::staticClass(), [](ClassDesc& c) {
    // Plain members are registered with field; the colour members between them use colorMember so
    // that assigning them runs their setters.
    c.field("CurSize", &ComboBoxGet::CurSize)
        .field("CurPos", &ComboBoxGet::CurPos)
        .field("aSLESize", &ComboBoxGet::aSLESize)
        .field("IsVis", &ComboBoxGet::IsVis)
        .field("aButtonSize", &ComboBoxGet::aButtonSize)
        .field("aListSize", &ComboBoxGet::aListSize)
        .field("changed", &ComboBoxGet::changed)
        .field("IsProtected", &ComboBoxGet::IsProtected);
    colorMember(c, "ProtectBG", &ComboBoxGet::ProtectBG, &ComboBoxGet::SetProtectBG);
    colorMember(c, "ProtectFG", &ComboBoxGet::ProtectFG, &ComboBoxGet::SetProtectFG);
    c.field("IsDisabled", &ComboBoxGet::IsDisabled);
    colorMember(c, "DisabledBG", &ComboBoxGet::DisabledBG, &ComboBoxGet::SetDisabledBG);
    colorMember(c, "DisabledFG", &ComboBoxGet::DisabledFG, &ComboBoxGet::SetDisabledFG);
    c.field("XbpListBox", &ComboBoxGet::XbpListBox)
        .field("BGColor", &ComboBoxGet::BGColor)
        .field("FGColor", &ComboBoxGet::FGColor);
    colorMember(c, "SelectedBG", &ComboBoxGet::SelectedBG, &ComboBoxGet::SetSelectedBG);
    colorMember(c, "SelectedFG", &ComboBoxGet::SelectedFG, &ComboBoxGet::SetSelectedFG);
    c.field("LastTabStop", &ComboBoxGet::LastTabStop)
        .field("oPush", &ComboBoxGet::oPush)
        .field("IsListfocus", &ComboBoxGet::IsListfocus)
        .field("SleHeight", &ComboBoxGet::SleHeight)
        .field("Type", &ComboBoxGet::Type)
        .field("ListActivateKey", &ComboBoxGet::ListActivateKey)
        .field("ScrollDownKey", &ComboBoxGet::ScrollDownKey)
        .field("ScrollUpKey", &ComboBoxGet::ScrollUpKey)
        .field("SLEAlignment", &ComboBoxGet::SLEAlignment)
        .method("CalcSizes", [](Object& o, Args a) { return C(o).CalcSizes(a[0]); })
        .method("DrawTick", [](Object& o, Args) { return C(o).DrawTick(); })
        .method("Paint", [](Object& o, Args) { return C(o).Paint(); })
        .method("ListboxFocus", [](Object& o, Args a) { return C(o).ListboxFocus(a[0]); })
        .method("ItemMarked", [](Object& o, Args) { return C(o).ItemMarked(); })
        .method("ItemSelected", [](Object& o, Args) { return C(o).ItemSelected(); })
        .method("KillListInputFocus", [](Object& o, Args) { return C(o).KillListInputFocus(); })
        .method("SetListInputFocus", [](Object& o, Args) { return C(o).SetListInputFocus(); })
        .method("Keyboard", [](Object& o, Args a) { return C(o).keyboard(a[0], a[1]); })
        .method("SetDisabledBG", [](Object& o, Args a) { return C(o).SetDisabledBG(a[0]); })
        .method("SetDisabledFG", [](Object& o, Args a) { return C(o).SetDisabledFG(a[0]); })
        .method("SetProtectBG", [](Object& o, Args a) { return C(o).SetProtectBG(a[0]); })
        .method("SetProtectFG", [](Object& o, Args a) { return C(o).SetProtectFG(a[0]); })
        .method("SetSelectedBG", [](Object& o, Args a) { return C(o).SetSelectedBG(a[0]); })
        .method("SetSelectedFG", [](Object& o, Args a) { return C(o).SetSelectedFG(a[0]); })
        .method("AddItem", [](Object& o, Args a) { return C(o).AddItem(a[0]); })
        .method("clear", [](Object& o, Args) { return C(o).clear(); })
        .method("delItem", [](Object& o, Args a) { return C(o).delItem(a[0]); })
        .method("getItem", [](Object& o, Args a) { return C(o).getItem(a[0]); })
        .method("getItemsHeight", [](Object& o, Args) { return C(o).getItemsHeight(); })
        .method("getTabstops", [](Object& o, Args) { return C(o).getTabstops(); })
        .method("getTopItem", [](Object& o, Args) { return C(o).getTopItem(); })
        .method("getVisibleItems", [](Object& o, Args) { return C(o).getVisibleItems(); })
        .method("InsItem", [](Object& o, Args a) { return C(o).InsItem(a[0], a[1]); })
        .method("numItems", [](Object& o, Args) { return C(o).numItems(); })
        .method("setColumnWidth", [](Object& o, Args a) { return C(o).setColumnWidth(a[0]); })
        .method("setItem", [](Object& o, Args a) { return C(o).setItem(a[0], a[1]); })
        .method("setItemsHeight", [](Object& o, Args a) { return C(o).setItemsHeight(a[0]); })
        .method("setTabstops", [](Object& o, Args a) { return C(o).setTabstops(a[0]); })
        .method("setTopItem", [](Object& o, Args a) { return C(o).setTopItem(a[0]); })
        .method("listboxSize", [](Object& o, Args) { return C(o).listboxSize(); })
        .method("sleSize", [](Object& o, Args) { return C(o).sleSize(); })
        .method("SetSize", [](Object& o, Args a) { return C(o).setSize(a[0]); })
        .method("SetPos", [](Object& o, Args a) { return C(o).setPos(a[0]); })
        .method("SetPosAndSize", [](Object& o, Args a) { return C(o).setPosAndSize(a[0], a[1]); })
        .method("Disable", [](Object& o, Args) { return C(o).disable(); })
        .method("Enable", [](Object& o, Args) { return C(o).enable(); })
        .method("Protect", [](Object& o, Args a) { return C(o).Protect(a[0]); })
        .method("SetColorFG", [](Object& o, Args a) { return C(o).setColorFG(a); })
        .method("SetColorBG", [](Object& o, Args a) { return C(o).setColorBG(a); })
        .method("initClass", [](Object&, Args) {
          // Only forwards to the edit field's class initialisation and answers NIL.
          XbpGet::initClass();
          return Value();
        })
        .factory([] { return std::make_shared<ComboBoxGet>(); });
  });
  return d;
}

// The edit field classes are registered first because this descriptor's parent is XbpGet's; later
// calls find the static descriptor already built.
void registerComboFieldClasses() {
  registerEditFieldClasses();
  (void)ComboBoxGet::staticClass();
}

// The block captures a weak_ptr, so a part's slot does not keep the field alive; once the field is
// gone the block answers NIL instead of calling fn.
Value ComboBoxGet::weakBlock(Value (*fn)(ComboBoxGet&, Args)) {
  std::weak_ptr<Object> weak = self();
  return Value(makeBlock([weak, fn](Args a) XB_BLOCK_FRAME -> Value {
    auto o = weak.lock();
    if (!o) return {};
    return fn(C(*o), a);
  }));
}

// Parentless placeholder parts, replaced in init, so list() and button() never return null.
ComboBoxGet::ComboBoxGet()
    : XbpListBox(Value(std::make_shared<xb::XbpListBox>())), oPush(Value(std::make_shared<XbpPushButton>())) {}

// A non-numeric Type falls back to style 2; a number is truncated, so Type 3.7 counts as style 3.
int ComboBoxGet::type() const { return Type.isNum() ? static_cast<int>(Type.num()) : 2; }

// ---- construction ----

Value ComboBoxGet::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                        const Value& presParam, const Value& visible) {
  // Arguments overwrite the members only when given; the edit part is initialised without position
  // and size because CalcSizes later gives it only the edit line's share.
  if (!visible.isNil()) IsVis = visible;
  if (!size.isNil()) CurSize = size;
  if (!pos.isNil()) CurPos = pos;
  XbpGet::init(parent, owner, Value(), Value(), presParam, Value(true));
  // The list gets the field's parent and starts hidden; the button gets the field itself as
  // parent, so its position is relative to the edit line.
  XbpListBox = Value(newPart<xb::XbpListBox>(parent, owner, Value(), Value(), presParam, Value(false)));
  oPush = Value(newPart<XbpPushButton>(selfValue(), owner, Value(), Value(), presParam, Value(true)));
  // Neither the list nor the button is a stop of its own: Tab goes from field to field, the
  // list is reached with F4 and the button with the mouse.
  XbpListBox.as<xb::XbpListBox>()->tabStop = false;
  oPush.as<XbpPushButton>()->tabStop = false;
  // Records the tab stop the edit part has now, so Protect can restore it later.
  LastTabStop = Value(tabStop);
  return selfValue();
}

Value ComboBoxGet::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                          const Value& presParam, const Value& visible) {
  if (!usable("Create")) return selfValue();
  if (!visible.isNil()) IsVis = visible;
  if (!size.isNil()) CurSize = size;
  if (!pos.isNil()) CurPos = pos;
  clipChildren = true;  // the button, a child of the edit line, is not painted over
  XbpGet::create(parent, owner, Value(), Value(), presParam, Value(true));
  if (!isCreated()) return selfValue();  // no parent: the edit line's error said so
  auto lst = list();
  auto btn = button();
  // The list is created hidden under the same parent; it is shown only by the style 1 branch below
  // or by the toggle.
  lst->create(parent, owner, Value(), Value(), presParam, Value(false));

  // The button's activate slot holds the toggle; the list's keyboard callback below runs that same
  // block.
  btn->setSlot(Slot::activate, listToggle());
  btn->pointerFocus = false;  // a click on the button leaves the focus in the edit part
  btn->setSlot(Slot::paint, weakBlock([](ComboBoxGet& f, Args) { return f.DrawTick(); }));
  btn->create(selfValue(), Value(), Value(), Value(), Value(), Value(true));

  // The open list handles only the activate key: F4 there runs the button's activate block again,
  // which closes the list. Disabled fields and style 1 ignore it, and every key answers NIL.
  lst->setSlot(Slot::keyboard, weakBlock([](ComboBoxGet& f, Args a) -> Value {
    if (exactlyEqual(a[0], f.ListActivateKey) && !f.isDisabled() && f.type() != 1)
      Eval(f.button()->slot(Slot::activate));
    return Value();
  }));
  // Runs after the button and list are created, so their setSize and setPos calls reach created
  // parts.
  CalcSizes(CurSize);
  setSlot(Slot::setInputFocus, weakBlock([](ComboBoxGet& f, Args) { return f.DrawTick(); }));
  DrawTick();

  lst->setSlot(Slot::itemMarked, weakBlock([](ComboBoxGet& f, Args) { return f.ItemMarked(); }));
  lst->setSlot(Slot::itemSelected, weakBlock([](ComboBoxGet& f, Args) { return f.ItemSelected(); }));
  lst->setSlot(Slot::killInputFocus, weakBlock([](ComboBoxGet& f, Args) { return f.KillListInputFocus(); }));
  // While the list has the focus it is drawn in the selected colours.
  lst->setSlot(Slot::setInputFocus, weakBlock([](ComboBoxGet& f, Args) -> Value {
    auto l = f.list();
    l->setColorBG(Args{f.SelectedBG});
    l->setColorFG(Args{f.SelectedFG});
    return Value();
  }));

  // XbpGet:: is named to skip this class's override, which would also overwrite SelectedBG and
  // SelectedFG with the normal colours.
  lst->setColorBG(Args{BGColor});
  lst->setColorFG(Args{FGColor});
  XbpGet::setColorBG(Args{BGColor});
  XbpGet::setColorFG(Args{FGColor});

  // A field never given a visibility is shown; one created invisible shows none of its parts here.
  // Style 1 keeps the list shown and marked as focused, with no button.
  if (IsVis.isNil()) IsVis = Value(true);
  if (IsVis.isTrue()) {
    XbpGet::show();
    if (type() != 1) {
      lst->hide();
      btn->show();
    } else {
      IsListfocus = Value(true);
      lst->show();
      lst->configure();
      btn->hide();
    }
  }
  // Style 3 disables only the edit part, drawn in the selected colours; the button and the list
  // stay enabled and IsDisabled stays false, so F4 and the button still open the list.
  if (type() == 3) {
    XbpGet::DisabledBG = SelectedBG;
    XbpGet::DisabledFG = SelectedFG;
    XbpGet::disable();
  }
  return selfValue();
}

Value ComboBoxGet::destroy() {
  if (!usable("destroy")) return Value();
  // Keeps the field alive to the end, even if destroying a part releases other references to it;
  // parts already destroyed are skipped.
  auto keep = selfRef();
  if (auto l = list(); l && !l->isDestroyed()) l->destroy();
  if (auto b = button(); b && !b->isDestroyed()) b->destroy();
  XbpGet::destroy();
  return selfValue();
}

// ---- geometry ----

Value ComboBoxGet::CalcSizes(const Value& size) {
  if (!usable("CalcSizes")) return selfValue();
  auto sz = sizeOf(size);
  auto at = pointOf(CurPos);
  // The first missing input is named in an argument error and no part is moved.
  if (!sz || !at || !SleHeight.isNum()) {
    const char* what = !sz ? "a size {width, height}" : !at ? "a position {x, y} (CurPos)" : "a numeric SleHeight";
    uiError(gen::kArgument, "ComboBoxGet:CalcSizes: the field needs " + std::string(what) + " to place its parts",
            "CalcSizes");
    return selfValue();
  }
  // Example: W=200, H=120, X=10, Y=50, S=20, SLEAlignment false: the edit line is 200×20 at
  // (10,150), the list is 200×100 at (10,50), and the button is 10×20 at (186,0). With
  // SLEAlignment true, the edit line is at (10,50) and the list at (10,-50).
  const double W = sz->w, H = sz->h, X = at->x, Y = at->y, S = SleHeight.num();
  const bool below = SLEAlignment.isTrue();
  aSLESize = pointValue(W, S);
  XbpGet::setSize(aSLESize);
  XbpGet::setPos(below ? pointValue(X, Y) : pointValue(X, Y + H - S));
  // The button is half as wide as the edit line is high and sits 4 pixels in from its right edge,
  // in the edit line's own coordinates.
  aButtonSize = pointValue(S / 2, S);
  auto btn = button();
  btn->setSize(aButtonSize);
  btn->setPos(pointValue(W - S / 2 - 4, 0));
  aListSize = pointValue(W, H - S);
  auto lst = list();
  lst->setSize(aListSize);  // a SleHeight above the height is refused here, with the error
  lst->setPos(below ? pointValue(X, Y - (H - S)) : pointValue(X, Y));
  return selfValue();
}

Value ComboBoxGet::setSize(const Value& size) {
  // CurSize is stored first so a later setPos reuses it; the answer is true even when CalcSizes
  // reported an error.
  CurSize = size;
  CalcSizes(size);
  return Value(true);
}

Value ComboBoxGet::setPos(const Value& pos) {
  CurPos = pos;
  CalcSizes(CurSize);
  return Value(true);
}

Value ComboBoxGet::setPosAndSize(const Value& pos, const Value& size) {
  // Size, then position; each runs CalcSizes, so the parts are placed twice, the second time with
  // both new values.
  setSize(size);
  setPos(pos);
  return Value(true);
}

Value ComboBoxGet::listboxSize() { return list()->currentSize(); }
Value ComboBoxGet::sleSize() { return XbpGet::currentSize(); }

// ---- drawing ----

Value ComboBoxGet::DrawTick() {
  auto btn = button();
  Value ps = btn->lockPS();
  if (!ps.as<XbpPresSpace>()) return selfValue();  // the button is gone; lockPS said so
  // Line colour 1; the NIL elements leave the other line attributes as they are.
  GraSetAttrLine({ps, arrayValue({Value(1), Value(), Value(), Value()})});
  // The size is read again for each use. The first line runs from (w/2, h/2-2) to (w/2+2, h/2-1);
  // the next two have no start point and continue from where the last ended, closing the triangle.
  // For example, a 10×20 button gives (5,8)→(7,9)→(3,9)→(5,8).
  auto size = [&btn] { return *sizeOf(btn->currentSize()); };
  GraLine({ps, pointValue(size().w / 2, size().h / 2 - 2), pointValue(size().w / 2 + 2, size().h / 2 - 1)});
  GraLine({ps, Value(), pointValue(size().w / 2 - 2, size().h / 2 - 1)});
  GraLine({ps, Value(), pointValue(size().w / 2, size().h / 2 - 2)});
  // Releases the presentation space taken above; the early return happens only when none was
  // obtained.
  btn->unlockPS();
  return selfValue();
}

Value ComboBoxGet::Paint() {
  DrawTick();
  return selfValue();
}

// ---- states ----

Value ComboBoxGet::disable() {
  // Also records IsDisabled, which the list's keyboard callback checks before handling F4.
  list()->disable();
  XbpGet::disable();
  button()->disable();
  IsDisabled = Value(true);
  return selfValue();
}

Value ComboBoxGet::enable() {
  list()->enable();
  XbpGet::enable();
  button()->enable();
  IsDisabled = Value(false);
  return selfValue();
}

Value ComboBoxGet::Protect(const Value& given) {
  // .T. always protects; anything else switches the state. For example, Protect(.F.) on an
  // unprotected field protects it, and on a protected one unprotects it.
  const bool flag = given.isTrue() ? true : !IsProtected.isTrue();
  const bool was = IsProtected.isTrue();
  IsProtected = Value(flag);
  if (flag) {
    // Protected again, the field keeps the tabStop saved when it was first protected (its
    // own is false by now), so unprotecting still restores it.
    if (!was) LastTabStop = Value(tabStop);
    tabStop = false;
  } else {
    tabStop = LastTabStop.isTrue();
  }
  // The edit part's protection: read-only while protected.
  XbpGet::IsProtected = Value(flag);
  // Sets the edit part's own read-only flag and its IsProtected copy; the button follows the
  // protection so the list cannot be opened with the mouse.
  editable = !flag;
  if (flag) button()->disable();
  else button()->enable();
  return selfValue();
}

// ---- colours ----

Value ComboBoxGet::setColorMember(Value ComboBoxGet::*mine, Value XbpGet::*editField, const Value& color,
                                  const char* method) {
  // Always answers the previous colour: NIL only queries it, and a non-number raises an argument
  // error, answers the old colour and leaves both copies unchanged.
  Value old = this->*mine;
  if (color.isNil()) return old;
  if (!color.isNum())
    return uiError(gen::kArgument,
                   std::string("ComboBoxGet:") + method + ": a colour is a number, not of type " + ValType(color),
                   method, old);
  this->*mine = color;
  this->*editField = color;
  return old;
}

Value ComboBoxGet::SetDisabledBG(const Value& c) {
  return setColorMember(&ComboBoxGet::DisabledBG, &XbpGet::DisabledBG, c, "SetDisabledBG");
}
Value ComboBoxGet::SetDisabledFG(const Value& c) {
  return setColorMember(&ComboBoxGet::DisabledFG, &XbpGet::DisabledFG, c, "SetDisabledFG");
}
Value ComboBoxGet::SetProtectBG(const Value& c) {
  return setColorMember(&ComboBoxGet::ProtectBG, &XbpGet::ProtectBG, c, "SetProtectBG");
}
Value ComboBoxGet::SetProtectFG(const Value& c) {
  return setColorMember(&ComboBoxGet::ProtectFG, &XbpGet::ProtectFG, c, "SetProtectFG");
}
Value ComboBoxGet::SetSelectedBG(const Value& c) {
  return setColorMember(&ComboBoxGet::SelectedBG, &XbpGet::SelectedBG, c, "SetSelectedBG");
}
Value ComboBoxGet::SetSelectedFG(const Value& c) {
  return setColorMember(&ComboBoxGet::SelectedFG, &XbpGet::SelectedFG, c, "SetSelectedFG");
}

// No argument counts as NIL and only answers the current colour. A new normal colour also becomes
// the selected colour, which the list takes when it gets the focus, so the focused list keeps the
// normal look.
Value ComboBoxGet::setNormalColor(Args a, bool fg) {
  Value& normal = fg ? FGColor : BGColor;
  Value old = normal;
  const Value color = a.empty() ? Value() : a[0];
  if (color.isNil()) return old;
  const char* method = fg ? "SetColorFG" : "SetColorBG";
  if (!color.isNum())
    return uiError(gen::kArgument,
                   std::string("ComboBoxGet:") + method + ": a colour is a number, not of type " + ValType(color),
                   method, old);
  // The type is checked before usability, so a wrong kind of colour is reported even on a field
  // that cannot be used.
  if (!usable(method)) return old;
  normal = color;
  if (fg) {
    SetSelectedFG(color);
    list()->setColorFG(Args{color});
    XbpGet::setColorFG(Args{color});
  } else {
    SetSelectedBG(color);
    list()->setColorBG(Args{color});
    XbpGet::setColorBG(Args{color});
  }
  return old;
}

Value ComboBoxGet::setColorFG(Args a) { return setNormalColor(a, true); }
Value ComboBoxGet::setColorBG(Args a) { return setNormalColor(a, false); }

// ---- passed to the list ----

Value ComboBoxGet::AddItem(const Value& text) { return list()->addItem(text); }
// Empties only the list; the edit text and the bound variable stay as they are.
Value ComboBoxGet::clear() { return list()->clear(); }
Value ComboBoxGet::delItem(const Value& n) { return list()->delItem(n); }
Value ComboBoxGet::getItem(const Value& n) { return list()->getItem(n); }
Value ComboBoxGet::getItemsHeight() { return list()->getItemsHeight(); }
Value ComboBoxGet::getTabstops() { return list()->getTabStops(); }
Value ComboBoxGet::getTopItem() { return list()->getTopItem(); }
Value ComboBoxGet::getVisibleItems() { return list()->getVisibleItems(); }
Value ComboBoxGet::InsItem(const Value& n, const Value& text) { return list()->insItem(n, text); }
Value ComboBoxGet::numItems() { return list()->numItems(); }
Value ComboBoxGet::setColumnWidth(const Value& w) { return list()->setColumnWidth(w); }
Value ComboBoxGet::setItem(const Value& n, const Value& text) { return list()->setItem(n, text); }
Value ComboBoxGet::setItemsHeight(const Value& h) { return list()->setItemsHeight(h); }
Value ComboBoxGet::setTabstops(const Value& stops) { return list()->setTabStops(stops); }
Value ComboBoxGet::setTopItem(const Value& n) { return list()->setTopItem(n); }

}  // namespace xb
