/*
 * Runs an edit field's text through a hidden Get engine (InvisibleGet) that applies the picture.
 * The field keeps value, original and vorigerWert. setData loads them, getData writes back through
 * the data link, and Undo returns to original. create must come first: it evaluates the data link,
 * builds the engine over a block that reads and writes the field's value, and measures
 * bufferLength from the engine's formatted buffer. While the engine has the focus, EngineModel
 * makes the field show the engine's buffer.
 */
#include "editfield/xbpget.h"

#include "core/callstack.h"
#include "core/errcodes.h"
#include "core/error.h"
#include "core/settings.h"
#include "core/system.h"
#include "db/db.h"
#include "edit/valfuncs.h"
#include "editfield/display_parts.h"
#include "ui/events.h"
#include "ui/editmodel.h"

namespace xb {

namespace {

// Unchecked cast, used by the XbpGet descriptor's lambdas on the object they are called on.
XbpGet& G(Object& o) { return static_cast<XbpGet&>(o); }

// While the engine has the focus its text is what the field shows.
class EngineModel : public EditModel {
 public:
  explicit EngineModel(const XbpGet& field) : field_(field) {}
  // Falls back to the field's own text when the engine lacks the focus or its buffer is not text.
  std::string shownText() const override {
    if (field_.engineHasFocus()) {
      Value b = field_.engine()->buffer();
      if (b.isChar()) return b.str();
    }
    return text();
  }

 private:
  const XbpGet& field_;
};

}  // namespace

// The one popup menu shared by every field, built by initClass.
Value XbpGet::oContextMenu;

// ---- InvisibleGet ----

const ClassDesc& InvisibleGet::staticClass() {
  static const ClassDesc d("InvisibleGet", &xb::Get::staticClass(), [](ClassDesc& c) {
    c.method("init", [](Object& o, Args a) {
       // Takes New's argument order: arguments 3, 4, 5, 7 and 8 are block, name, picture, extra1
       // and extra2. Row, col and the sixth argument are ignored.
       static_cast<InvisibleGet&>(o).init(a[2], a[3], a[4], a[6], a[7]);
       return Value(o.self());
     })
        .method("display", [](Object& o, Args) { return Value(o.self()); })
        .factory([] { return std::make_shared<InvisibleGet>(); });
  });
  return d;
}

const ClassDesc& InvisibleGet::initClass() {
  xb::Get::initClass();
  return staticClass();
}

std::shared_ptr<InvisibleGet> InvisibleGet::New(const Value& row, const Value& col, const Value& block,
                                                const Value& name, const Value& picture, const Value&,
                                                const Value& extra1, const Value& extra2) {
  // Row and col are set before init, which receives only the block, name, picture and extras.
  auto g = std::make_shared<InvisibleGet>();
  g->row = row;
  g->col = col;
  g->init(block, name, picture, extra1, extra2);
  return g;
}

// ---- XbpGet ----

const ClassDesc& XbpGet::staticClass() {
  static const ClassDesc d("XbpGet", &XbpSle::staticClass(), [](ClassDesc& c) {
    c.field("Get", &XbpGet::Get)
        .field("original", &XbpGet::original)
        .field("vorigerWert", &XbpGet::vorigerWert)
        .field("value", &XbpGet::value)
        .field("lIgnoreKillFocus", &XbpGet::lIgnoreKillFocus)
        // The stored picture and the picture property share one name: reading gives the
        // stored picture, assigning runs the property.
        .member(
            "picture", [](Object& o) { return G(o).picture(); },
            [](Object& o, const Value& v) { G(o).setPicture(v); })
        .field("preBlock", &XbpGet::preBlock)
        .field("postBlock", &XbpGet::postBlock);
    backRefMember(c, "controller", &XbpGet::controller);
    c.field("oParent", &XbpGet::oParent)
        .field("IsProtected", &XbpGet::IsProtected)
        .field("ProtectBG", &XbpGet::ProtectBG)
        .field("ProtectFG", &XbpGet::ProtectFG)
        .field("IsDisabled", &XbpGet::IsDisabled)
        .field("DisabledBG", &XbpGet::DisabledBG)
        .field("DisabledFG", &XbpGet::DisabledFG)
        .field("BGColor", &XbpGet::BGColor)
        .field("FGColor", &XbpGet::FGColor)
        .field("SelectedBG", &XbpGet::SelectedBG)
        .field("SelectedFG", &XbpGet::SelectedFG)
        .member("oContextMenu", [](Object&) { return XbpGet::oContextMenu; },
                [](Object&, const Value& v) { XbpGet::oContextMenu = v; })
        .method("GetData", [](Object& o, Args a) { return G(o).getData(a); })
        .method("Undo", [](Object& o, Args) { return G(o).Undo(); })
        .method("SetEditBuffer", [](Object& o, Args a) { return G(o).SetEditBuffer(a[0]); })
        .method("Clear", [](Object& o, Args) { return G(o).clear(); })
        .method("home", [](Object& o, Args) { return G(o).home(); })
        .method("preValidate", [](Object& o, Args) { return G(o).preValidate(); })
        .method("postValidate", [](Object& o, Args) { return G(o).postValidate(); })
        .method("badDate", [](Object& o, Args) { return Value(G(o).badDate()); })
        .method("CutMarked", [](Object& o, Args) { return G(o).CutMarked(); })
        .method("PasteMarked", [](Object& o, Args) { return G(o).PasteMarked(); })
        .method("DeleteMarked", [](Object& o, Args) { return G(o).DeleteMarked(); })
        .method("initClass", [](Object&, Args) {
          XbpGet::initClass();
          return Value();
        })
        .method("enableMenuItems", [](Object& o, Args a) {
          // The field comes from the first argument. When that is not an XbpGet, the receiver is
          // used.
          auto f = a[0].as<XbpGet>();
          XbpGet::enableMenuItems(f ? *f : G(o));
          return Value();
        })
        .factory([] { return std::make_shared<XbpGet>(); });
  });
  return d;
}

void registerEditFieldClasses() {
  registerEditClasses();
  registerUiClasses();
  (void)InvisibleGet::initClass();
  (void)XbpGet::staticClass();
  registerDisplayPartClasses();
}

// Installed at construction, so the shown text follows the engine as soon as one exists.
XbpGet::XbpGet() { setModel(std::make_unique<EngineModel>(*this)); }

// False before create, when there is no engine yet.
bool XbpGet::engineHasFocus() const {
  auto e = engine();
  return e && e->hasFocus();
}

Value XbpGet::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                   const Value& presParam, const Value& visible) {
  XbpSle::init(parent, owner, pos, size, presParam, visible);
  // Lets Tab reach the field; losing the focus starts out as writing the text.
  tabStop = true;
  lIgnoreKillFocus = Value(false);
  return selfValue();
}

Value XbpGet::engineBlock() {
  // The block holds the field weakly, so the engine never keeps the field alive; once the field is
  // gone, the block returns NIL.
  std::weak_ptr<Object> weak = self();
  // NIL reads, like no argument: the engine writes NIL only by mistake.
  return Value(makeBlock([weak](Args a) XB_BLOCK_FRAME -> Value {
    auto o = weak.lock();
    if (!o) return {};
    XbpGet& f = G(*o);
    // A call with "A" sets value to "A" and returns "A"; a call with no argument returns the
    // current value unchanged.
    if (a.size() >= 1 && !a[0].isNil()) f.value = a[0];
    return f.value;
  }));
}

Value XbpGet::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                     const Value& presParam, const Value& visible) {
  if (!usable("Create")) return selfValue();
  Value block = engineBlock();
  // A field without a data link fails here, through the error block.
  Value first = Eval(dataLink);
  // All three start from the same first data-link value.
  original = vorigerWert = value = first;
  // No row or col, and an empty name; the engine gets the stored picture.
  auto e = InvisibleGet::New(Value(), Value(), block, Value(""), Picture);
  Get = Value(e);
  // Giving the engine the focus once builds its formatted text, whose length is the most
  // the visible text may hold.
  e->setFocus();
  Value b = e->buffer();
  // A buffer that is not text gives 0; a 6-character buffer gives 6.
  bufferLength = b.isChar() ? static_cast<int>(b.str().size()) : 0;
  // The focus is taken away and the engine reset, so it starts out unfocused; it rebuilds its text
  // on its next focus.
  e->killFocus();
  e->reset();
  return XbpSle::create(parent, owner, pos, size, presParam, visible);
}

std::string XbpGet::formatted(const Value& v) const {
  auto e = engine();
  // Prefers the engine's picture. Before create, the stored one is used; a picture that is not
  // text formats with an empty picture.
  const Value p = e ? e->picture() : Picture;
  return Transform(v, p.isChar() ? p.str() : std::string());
}

void XbpGet::markEngineCaret() {
  auto e = engine();
  if (!e) return;
  const int p = e->pos();
  const bool insert = Set(set::kInsert).isTrue();
  // In insert mode the marking is empty at the caret; otherwise one character is marked, so caret
  // 3 gives {3, 4}.
  setMarked(arrayValue({Value(p), Value(insert ? p : p + 1)}));
}

Value XbpGet::setData(Args a) {
  if (!usable("SetData")) return selfValue();
  // Exactly one argument, even NIL, is loaded as given; otherwise the data link is read again.
  value = a.size() == 1 ? a[0] : Eval(dataLink);
  original = value;
  // A freshly loaded value counts as unchanged and becomes Undo's target.
  changed = false;
  const std::string text = formatted(value);
  SetEditBuffer(Value(text));
  // Asterisks: a number too large for its picture stands out, a negative one differently.
  if (!text.empty() && text[0] == '*') {
    // Foreground 1 either way; background 3 when the text after the first character reads as
    // negative, else 5.
    const bool negative = Val(Value(text.substr(1))).num() < 0;
    setPresParam(Args{Value(pp::kFgColor), Value(1)});
    setPresParam(Args{Value(pp::kBgColor), Value(negative ? 3 : 5)});
  }
  // A focused field refreshes the engine's buffer and caret marking, so the loaded value shows at
  // once.
  if (engineHasFocus()) {
    engine()->UpdateBuffer();
    markEngineCaret();
  }
  return selfValue();
}

bool XbpGet::writesToTable() const {
  // SET EXCLUSIVE on means no table write. Otherwise a cargo that is a field variable, or text
  // starting with '&' such as "&X", counts.
  if (Set(set::kExclusive).isTrue()) return false;
  if (IsFieldVar(cargo)) return true;
  return cargo.isChar() && !cargo.str().empty() && cargo.str()[0] == '&';
}

Value XbpGet::getData(Args a) {
  if (!usable("GetData")) return value;
  // Only an explicit false keeps original and changed, so a later Undo still returns to the older
  // value.
  const bool reset = a.size() == 0 || a[0].isNil() || a[0].isTrue();
  if (engineHasFocus()) {
    // The engine first assigns its edited buffer to value through the block; its caret then
    // follows the field's current marking.
    engine()->_assign();
    Value marked = queryMarked();
    engine()->setPos(marked.array()->at(1));
  }
  if (writesToTable()) {
    // The application's hook before a record is written; oCB may not exist.
    Value cb = MemVarGetOrNil("oCB");
    RoutineCall("SATZSP", {cb});
  }
  value = Eval(dataLink, {value});
  // The record lock is released only when some lock is held.
  if (writesToTable() && Len(DbRLockList()) > 0) DbRUnlock(RecNo());
  if (reset) {
    original = value;
    changed = false;
  }
  return value;
}

Value XbpGet::Undo() {
  if (!usable("Undo")) return selfValue();
  value = original;
  changed = false;
  Value text;
  if (engineHasFocus()) {
    // The reset reads value back through the engine block, which now gives original.
    engine()->reset();
    text = engine()->buffer();
  } else {
    text = Value(formatted(value));
  }
  return SetEditBuffer(text);
}

Value XbpGet::SetEditBuffer(const Value& text) {
  // NIL leaves the visible text as it is.
  if (!text.isNil()) XbpSle::setData(Args{text});
  return selfValue();
}

Value XbpGet::clear() {
  if (!usable("Clear")) return Value(false);
  // Both the engine and the window text are cleared. Returns false only when the field is not
  // usable.
  if (auto e = engine()) e->setClear(Value(true));
  XbpSle::clear();
  return Value(true);
}

Value XbpGet::setPicture(const Value& pic) {
  // A picture that is not text is ignored. The stored picture is returned either way, and a reset
  // engine rebuilds its text with the new one.
  if (pic.isChar()) {
    Picture = pic;
    if (auto e = engine()) {
      e->setPicture(pic);
      e->reset();
    }
  }
  return Picture;
}

}  // namespace xb
