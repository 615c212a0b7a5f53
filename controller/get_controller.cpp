/*
 * Drives focus movement and field validation across the parts of one dialog. create walks the
 * dialog's tree through collect, which sorts parts into edit, display and static lists, puts
 * tab-stop parts in tree order into the focus list aControls, and swaps the dialog's, tab pages'
 * and focus parts' callback slots for blocks that call back into this controller, recording each
 * previous callback in aCallback. Those blocks route close, focus, keyboard and tab events here,
 * where nCurrent moves through aControls and the parts' preValidate and postValidate hooks run,
 * with exitState, thisXbp and lastXbp carrying the state between calls. read shows the dialog and,
 * when modal, dispatches events until close sets readExit, and destroy puts the saved callbacks
 * back.
 */
#include "controller/get_controller.h"

#include <array>
#include <unordered_map>

#include "core/callstack.h"
#include "core/errcodes.h"
#include "core/error.h"
#include "edit/valfuncs.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/msgbox.h"

namespace xb {

namespace {

// Unchecked downcast for the method table; the object given is taken to be a controller.
XbpGetController& C(Object& o) { return static_cast<XbpGetController&>(o); }

bool derivedFrom(const Value& v, std::string_view cls) { return v.isObject() && v.object()->isDerivedFrom(cls); }

// A NIL or other non-array list counts as empty, so lists not yet made by create act like empty
// ones.
size_t lenOf(const Value& list) { return list.isArray() ? list.array()->size() : 0; }

// Positions are 1-based: pos 0, a pos past the end (3 in a list of 2) or a non-array list gives
// NIL.
Value itemOf(const Value& list, size_t pos) {
  if (!list.isArray() || pos < 1 || pos > list.array()->size()) return {};
  return list.array()->items()[pos - 1];
}

// Returns the 1-based position of the first exact match, or 0 when the part is NIL, absent or the
// list is not an array.
size_t positionIn(const Value& list, const Value& part) {
  if (!list.isArray() || part.isNil()) return 0;
  const auto& items = list.array()->items();
  for (size_t i = 0; i < items.size(); ++i)
    if (exactlyEqual(items[i], part)) return i + 1;
  return 0;
}

// Only the last item is compared: collect uses it to skip a part that add…Control has just
// appended.
bool isLastOf(const Value& list, const Value& part) {
  return lenOf(list) > 0 && exactlyEqual(list.array()->items().back(), part);
}

// A non-array list is replaced by a new empty array before the add.
void append(Value& list, const Value& item) {
  if (!list.isArray()) list = Value(makeArray());
  list.array()->add(item);
}

// The six slots, in the order of aGetSet.
struct SlotInfo {
  Slot slot;
  const char* name;
};
// Position i here becomes the 1-based index i+1 that create uses for both aGetSet and aNewCB, so
// this order must match the order the k…Slot constants select.
constexpr std::array<SlotInfo, 6> kSlots{{{Slot::close, "close"},
                                          {Slot::setInputFocus, "setInputFocus"},
                                          {Slot::setDisplayFocus, "setDisplayFocus"},
                                          {Slot::killDisplayFocus, "killDisplayFocus"},
                                          {Slot::keyboard, "keyboard"},
                                          {Slot::tabActivate, "tabActivate"}}};

// Reads a slot with the part alone, writes it with the part and a callback (a NIL
// callback empties it): the number of arguments decides, not their values.
Value makeAccessor(const SlotInfo& s) {
  return Value(makeBlock([s](Args a) XB_BLOCK_FRAME -> Value {
    // A part with a window has its slot read or written directly; any other part uses the member
    // named in the table.
    WindowRef w = windowOf(a[0]);
    if (a.size() >= 2) {
      if (w) w->setSlot(s.slot, a[1]);
      else SetMember(a[0], s.name, a[1]);
      return a[1];
    }
    return w ? w->slot(s.slot) : GetMember(a[0], s.name);
  }));
}

// What the walk asks of a part's class, answered once per class and walk.
struct Kind {
  // Flags collect and addFocusControl read; ignored parts are skipped together with their
  // children.
  bool ignored, dialogOrCrt, dialog, dispData, staticData, dataLink, tabStop, tabPage, controller, get;
};

Kind kindOf(const Object& o) {
  const ClassDesc& d = o.classDesc();
  auto has = [&](std::string_view m) { return d.findMember(m) != nullptr; };
  // Member tests use findMember on the class, kinship tests use isDerivedFrom; dialogOrCrt
  // includes dialogs.
  Kind k{};
  k.ignored = d.isDerivedFrom("XbpScrollBar") || d.isDerivedFrom("XbpGetColumn");
  k.dialog = d.isDerivedFrom("XbpDialog");
  k.dialogOrCrt = k.dialog || d.isDerivedFrom("XbpCrt");
  k.dispData = has("dispData");
  k.staticData = has("staticData");
  k.dataLink = has("dataLink");
  k.tabStop = has("tabStop");
  k.tabPage = d.isDerivedFrom("XbpTabpage");
  k.controller = has("Controller");
  k.get = d.isDerivedFrom("XbpGet");
  return k;
}

// Classes of one walk; descriptors do not change while it runs.
thread_local std::unordered_map<const ClassDesc*, Kind>* walkKinds = nullptr;

const Kind& cachedKind(const Object& o) {
  static thread_local Kind scratch;
  // Outside a walk the answer lands in a per-thread scratch, so the reference holds only until the
  // next call on the same thread.
  if (!walkKinds) return scratch = kindOf(o);
  auto it = walkKinds->find(&o.classDesc());
  // Inside a walk the flags are computed once per class descriptor and reused for every part of
  // that class.
  if (it == walkKinds->end()) it = walkKinds->emplace(&o.classDesc(), kindOf(o)).first;
  return it->second;
}

// Only a logical true counts; 1 or a non-empty string do not.
bool isTrueValue(const Value& v) { return v.isLogical() && v.logical(); }

// A part destroyed while it is in the focus list counts as not visible.
bool visiblePart(const Value& part) {
  // Windowed parts are asked directly; others through their isVisible method, where any answer but
  // logical true means hidden.
  if (auto w = windowOf(part)) return !w->isDestroyed() && w->isVisible();
  return isTrueValue(Send(part, "isVisible"));
}

bool isMinimised(const Value& dialog) {
  // A part without getFrameState never counts as minimised.
  return IsMethod(dialog, "getFrameState") && Send(dialog, "getFrameState").num() == 1;
}

}  // namespace

const ClassDesc& XbpGetController::staticClass() {
  // Built once on first call; fields are exposed by name and each method forwards its arguments to
  // the member function of the same name.
  static const ClassDesc d("XbpGetController", &Object::staticClass(), [](ClassDesc& c) {
    c.field("aCallback", &XbpGetController::aCallback)
        .field("aGetSet", &XbpGetController::aGetSet)
        .field("aNewCB", &XbpGetController::aNewCB)
        .field("oWindow", &XbpGetController::oWindow)
        .field("aControls", &XbpGetController::aControls)
        .field("nCurrent", &XbpGetController::nCurrent)
        .field("lChangePos", &XbpGetController::lChangePos)
        .field("nStartPos", &XbpGetController::nStartPos)
        .field("thisXbp", &XbpGetController::thisXbp)
        .field("lastXbp", &XbpGetController::lastXbp)
        .field("readExit", &XbpGetController::readExit)
        .field("aGetList", &XbpGetController::aGetList)
        .field("aDispList", &XbpGetController::aDispList)
        .field("aStaticList", &XbpGetController::aStaticList)
        .field("doPostValidate", &XbpGetController::doPostValidate)
        .field("exitState", &XbpGetController::exitState)
        .field("setHome", &XbpGetController::setHome)
        .field("oPageGets", &XbpGetController::oPageGets)
        .field("oThisMulti", &XbpGetController::oThisMulti)
        .method("collect", [](Object& o, Args a) { return C(o).collect(a[0]); })
        .method("saveCallBack", [](Object& o, Args a) { return C(o).saveCallBack(a[0], a[1], a[2]); })
        .method("getCallback", [](Object& o, Args a) { return C(o).getCallback(a[0], a[1]); })
        .method("restCallBack", [](Object& o, Args) { return C(o).restCallBack(); })
        .method("init", [](Object& o, Args a) { return C(o).init(a[0]); })
        .method("create", [](Object& o, Args a) { return C(o).create(a); })
        .method("destroy", [](Object& o, Args) { return C(o).destroy(); })
        .method("setDisplayFocus", [](Object& o, Args a) { return C(o).setDisplayFocus(a[0], a[1], a[2]); })
        .method("killDisplayFocus", [](Object& o, Args a) { return C(o).killDisplayFocus(a[0], a[1], a[2]); })
        .method("setInputFocus", [](Object& o, Args a) { return C(o).setInputFocus(a[0], a[1], a[2]); })
        .method("close", [](Object& o, Args a) { return C(o).close(a[0], a[1], a[2]); })
        .method("activate", [](Object& o, Args) { return C(o).activate(); })
        .method("addEditControl", [](Object& o, Args a) { return C(o).addEditControl(a[0]); })
        .method("addDispControl", [](Object& o, Args a) { return C(o).addDispControl(a[0]); })
        .method("addStaticControl", [](Object& o, Args a) { return C(o).addStaticControl(a[0]); })
        .method("addFocusControl", [](Object& o, Args a) { return C(o).addFocusControl(a[0]); })
        .method("tabActivate", [](Object& o, Args a) { return C(o).tabActivate(a[0], a[1], a[2]); })
        .method("keyboard", [](Object& o, Args a) { return C(o).keyboard(a[0], a[1], a[2]); })
        .method("first", [](Object& o, Args) { return C(o).first(); })
        .method("last", [](Object& o, Args) { return C(o).last(); })
        .method("up", [](Object& o, Args) { return C(o).up(); })
        .method("down", [](Object& o, Args) { return C(o).down(); })
        .method("preValidate", [](Object& o, Args a) { return C(o).preValidate(a[0]); })
        .method("postValidate", [](Object& o, Args a) { return C(o).postValidate(a[0]); })
        .method("clearEventLoop", [](Object& o, Args) { return C(o).clearEventLoop(); })
        .method("read", [](Object& o, Args a) { return C(o).read(a[0], a[1]); })
        .method("killRead", [](Object& o, Args) { return C(o).killRead(); })
        .method("getActive", [](Object& o, Args a) { return C(o).getActive(a[0]); })
        .method("getList", [](Object& o, Args) { return C(o).getList(); })
        .method("setData", [](Object& o, Args) { return C(o).setData(); })
        .method("getData", [](Object& o, Args) { return C(o).getData(); })
        .method("setExitState", [](Object& o, Args a) { return C(o).setExitState(a[0]); })
        .method("WINDOW", [](Object& o, Args) { return C(o).WINDOW(); })
        .method("currXbp", [](Object& o, Args) { return C(o).currXbp(); })
        .factory([] { return std::make_shared<XbpGetController>(); });
  });
  return d;
}

void registerControllerClasses() {
  registerUiClasses();
  (void)XbpGetController::staticClass();
}

std::shared_ptr<XbpGetController> XbpGetController::make(const Value& dialog) {
  // Only init runs here; no parts are collected until create.
  auto c = std::make_shared<XbpGetController>();
  c->init(dialog);
  return c;
}

// ---- state helpers ----

bool XbpGetController::collected(const char* method) const {
  // aCallback is an array only between create and destroy, so it marks a usable controller.
  if (aCallback.isArray()) return true;
  // destroy clears oWindow and aGetSet but leaves nCurrent, which create set to 1; that
  // combination tells a destroyed controller from one never created.
  uiError(gen::kDestroyed,
          std::string("XbpGetController:") + method +
              (oWindow.isNil() && !aGetSet.isArray() && !nCurrent.isNil() ? ": the controller has been destroyed"
                                                                          : ": the controller has not been created"),
          method);
  // Callers stop on false and return their neutral value.
  return false;
}

// A non-number exit state never matches any state.
bool XbpGetController::exitStateIs(int state) const { return exitState.isNum() && exitState.num() == state; }

// A non-number current position reads as 0, which activate treats as out of range and resets to 1.
int XbpGetController::current() const { return nCurrent.isNum() ? static_cast<int>(nCurrent.num()) : 0; }
int XbpGetController::focusCount() const { return static_cast<int>(lenOf(aControls)); }
Value XbpGetController::focusPart(int pos) const { return itemOf(aControls, static_cast<size_t>(pos)); }
int XbpGetController::focusPosition(const Value& part) const { return static_cast<int>(positionIn(aControls, part)); }

Value XbpGetController::accessor(int index) const { return itemOf(aGetSet, static_cast<size_t>(index)); }
Value XbpGetController::redirect(int index) const { return itemOf(aNewCB, static_cast<size_t>(index)); }

// ---- construction and collection ----

Value XbpGetController::init(const Value& dialog) {
  // nStartPos 2 takes effect only when read finds lChangePos true.
  oWindow = dialog;
  doPostValidate = Value(true);
  setHome = Value(false);
  lChangePos = Value(false);
  nStartPos = Value(2);
  return Value(self());
}

Value XbpGetController::create(Args a) {
  // collect calls into parts, which could call create again; a nested create would replace the
  // lists being filled.
  if (collecting_) {
    uiError(gen::kUnsupported, "XbpGetController:create: called while the controller collects", "create");
    return Value(self());
  }
  // A second create gives back what the first took over before walking again.
  if (aCallback.isArray()) {
    // destroy clears oWindow, so the dialog is kept and put back for the walk that follows.
    const Value dialog = oWindow;
    destroy();
    oWindow = dialog;
  }
  // An object argument replaces the dialog given to init.
  if (a.size() >= 1 && a[0].isObject()) oWindow = a[0];
  if (!windowOf(oWindow)) {
    uiError(gen::kArgument, "XbpGetController:create: there is no dialog to collect (" + ValType(oWindow) + ")",
            "create");
    return Value(self());
  }
  aControls = Value(makeArray());
  aGetList = Value(makeArray());
  aCallback = Value(makeArray());
  // Navigation starts at the first focus part.
  nCurrent = Value(1);
  aStaticList = Value(makeArray());
  aDispList = Value(makeArray());

  std::vector<Value> accessors, redirects;
  // The blocks stored in parts' slots hold only a weak reference, so they do not keep the
  // controller alive; once it is gone they answer NIL.
  std::weak_ptr<XbpGetController> weak = std::static_pointer_cast<XbpGetController>(self());
  for (size_t i = 0; i < kSlots.size(); ++i) {
    accessors.push_back(makeAccessor(kSlots[i]));
    const int index = static_cast<int>(i) + 1;
    redirects.push_back(Value(makeBlock([weak, index](Args a) XB_BLOCK_FRAME -> Value {
      auto c = weak.lock();
      if (!c) return {};
      // index is the 1-based slot position, so each redirect calls the controller method of its
      // slot.
      switch (index) {
        case kCloseSlot: return c->close(a[0], a[1], a[2]);
        case kSetInputFocusSlot: return c->setInputFocus(a[0], a[1], a[2]);
        case kSetDisplayFocusSlot: return c->setDisplayFocus(a[0], a[1], a[2]);
        case kKillDisplayFocusSlot: return c->killDisplayFocus(a[0], a[1], a[2]);
        case kKeyboardSlot: return c->keyboard(a[0], a[1], a[2]);
        default: return c->tabActivate(a[0], a[1], a[2]);
      }
    })));
  }
  aGetSet = Value(makeArray(std::move(accessors)));
  aNewCB = Value(makeArray(std::move(redirects)));

  // Class flags are shared for this walk only and discarded when it ends.
  std::unordered_map<const ClassDesc*, Kind> kinds;
  walkKinds = &kinds;
  collecting_ = true;
  // The guard clears the flag and the cache pointer even when collect leaves by an exception.
  struct Done {
    bool& flag;
    ~Done() {
      flag = false;
      walkKinds = nullptr;
    }
  } done{collecting_};
  // addOnce's indexes need no reset: the fresh arrays above differ from the ones they were built
  // for.
  collect(oWindow);
  return Value(self());
}

Value XbpGetController::collect(const Value& part) {
  // Called before create or after destroy, it only reports the error.
  if (!aCallback.isArray()) {
    collected("collect");
    return Value(self());
  }
  if (!part.isObject()) return Value(self());
  const Kind k = cachedKind(*part.object());
  if (k.ignored) return Value(self());
  // Dialogs and crt windows get four slots redirected; their keyboard and tab slots stay as they
  // were.
  if (k.dialogOrCrt) {
    saveCallBack(part, accessor(kCloseSlot), redirect(kCloseSlot));
    saveCallBack(part, accessor(kSetInputFocusSlot), redirect(kSetInputFocusSlot));
    saveCallBack(part, accessor(kKillDisplayFocusSlot), redirect(kKillDisplayFocusSlot));
    saveCallBack(part, accessor(kSetDisplayFocusSlot), redirect(kSetDisplayFocusSlot));
  }
  // A dialog's walk goes on into its drawing area and returns from there, so the dialog itself
  // never enters any of the lists below.
  if (k.dialog) {
    auto dlg = part.as<XbpDialog>();
    return collect(dlg ? Value(dlg->drawingArea()) : Send(part, "drawingArea"));
  }
  // The first matching kind wins, in the order display, static, edit; parts of these kinds are not
  // walked into.
  if (k.dispData) {
    addDispControl(part);
  } else if (k.staticData) {
    addStaticControl(part);
  } else if (k.dataLink) {
    addEditControl(part);
    if (k.tabStop) addFocusControl(part);
  } else {
    // A tab page is not added to the focus list even if it has tabStop.
    if (k.tabPage) saveCallBack(part, accessor(kTabActivateSlot), redirect(kTabActivateSlot));
    else if (k.tabStop) addFocusControl(part);
    if (auto w = windowOf(part)) {
      // Children are walked depth-first in their order, which gives aControls its Tab order.
      for (const WindowRef& child : w->children()) collect(Value(child));
    } else {
      const Value children = Send(part, "childList");
      if (children.isArray()) {
        // The child list is copied so a child that changes it during the walk does not disturb the
        // loop.
        const std::vector<Value> copy = children.array()->items();
        for (const Value& child : copy) collect(child);
      }
    }
  }
  const Value me(self());
  if (k.controller) {
    SetMember(part, "controller", me);
    // A data part with a Controller member is already last in aGetList from addEditControl; a
    // container is appended after its children.
    if (!isLastOf(aGetList, part)) append(aGetList, part);
  }
  if (k.dispData) {
    SetMember(part, "dispData", me);
    if (!isLastOf(aDispList, part)) append(aDispList, part);
  }
  if (k.staticData) {
    SetMember(part, "staticData", me);
    if (!isLastOf(aStaticList, part)) append(aStaticList, part);
  }
  return Value(self());
}

Value XbpGetController::saveCallBack(const Value& part, const Value& acc, const Value& callback) {
  // Reads the slot's current callback, stores the new one, then records accessor, part and
  // previous callback so the slot can be restored.
  Value previous = Eval(acc, {part});
  Eval(acc, {part, callback});
  append(aCallback, arrayValue({acc, part, previous}));
  return Value(self());
}

Value XbpGetController::getCallback(const Value& part, const Value& acc) const {
  if (!aCallback.isArray()) return {};
  // Returns the first matching record's previous callback, the one found before the redirect.
  for (const Value& rec : aCallback.array()->items()) {
    const auto& r = rec.array()->items();
    // Matching is against the accessor blocks in aGetSet, so only records made by this
    // controller's create are found.
    if (exactlyEqual(r[1], part) && exactlyEqual(r[0], acc)) return r[2];
  }
  return {};
}

Value XbpGetController::restCallBack() {
  if (!aCallback.isArray()) return Value(self());
  // The records are copied so a restored callback that runs and alters aCallback cannot disturb
  // the loop.
  const std::vector<Value> records = aCallback.array()->items();
  for (const Value& rec : records) {
    const auto& r = rec.array()->items();
    // A part destroyed meanwhile has nothing left to restore.
    if (auto w = windowOf(r[1]); w && w->isDestroyed()) continue;
    // The accessor is called with part and previous callback, writing it back.
    Eval(r[0], {r[1], r[2]});
  }
  return Value(self());
}

Value XbpGetController::destroy() {
  // Empties one member on every listed part; with test set, only on parts that have that member.
  auto clear = [](const Value& list, const char* member, bool test) {
    if (!list.isArray()) return;
    for (const Value& part : list.array()->items())
      if (!test || IsMemberVar(part, member)) SetMember(part, member, Value());
  };
  clear(aGetList, "controller", true);
  clear(aDispList, "dispData", false);
  clear(aStaticList, "staticData", false);
  // Callbacks go back after the members are cleared, before the lists that find them are dropped.
  restCallBack();
  aCallback = aControls = aGetList = aDispList = aStaticList = aGetSet = aNewCB = Value();
  // nCurrent is left as it is, which collected uses to report a destroyed controller.
  thisXbp = lastXbp = oWindow = Value();
  return Value(self());
}

void XbpGetController::addOnce(Value& list, ListIndex& index, const Value& part) {
  if (!list.isArray()) list = Value(makeArray());
  const Array* arr = list.array().get();
  // The set of object identities is rebuilt when the list is another array or its size changed
  // behind it, as when collect appends to aGetList directly. Example: index built at size 3,
  // append makes 4, the next call rebuilds.
  if (index.array != arr || index.size != arr->size()) {
    index.array = arr;
    index.parts.clear();
    for (const Value& v : arr->items())
      if (v.isObject()) index.parts.insert(v.object().get());
  }
  const void* key = part.isObject() ? static_cast<const void*>(part.object().get()) : nullptr;
  // Objects are found through the set; other values fall back to a linear search.
  if (key ? index.parts.count(key) : positionIn(list, part) != 0) return;
  list.array()->add(part);
  if (key) index.parts.insert(key);
  // The size is recorded after the add so the next call sees the index as current.
  index.size = arr->size();
}

Value XbpGetController::addEditControl(const Value& part) {
  addOnce(aGetList, editIndex_, part);
  return Value(self());
}
Value XbpGetController::addDispControl(const Value& part) {
  addOnce(aDispList, dispIndex_, part);
  return Value(self());
}
Value XbpGetController::addStaticControl(const Value& part) {
  addOnce(aStaticList, staticIndex_, part);
  return Value(self());
}

Value XbpGetController::addFocusControl(const Value& part) {
  // Requires create, since it records the slot it replaces in aCallback.
  if (!collected("addFocusControl")) return Value(self());
  const WindowRef w = windowOf(part);
  // tabStop is read from the window when there is one, otherwise from the member, where only
  // logical true counts.
  if (w ? w->tabStop : isTrueValue(GetMember(part, "tabStop"))) {
    append(aControls, part);
    // An edit field hands its keys to the controller itself.
    const bool get = cachedKind(*part.object()).get;
    saveCallBack(part, accessor(kKeyboardSlot), get ? Value() : redirect(kKeyboardSlot));
  }
  return Value(self());
}

// ---- navigation ----

Value XbpGetController::moveFocusTo(const Value& part) {
  // A NIL part leaves the focus where it is.
  if (!part.isNil()) SetAppFocus(part);
  return part;
}

Value XbpGetController::activate() {
  if (!collected("activate")) return thisXbp;
  if (focusCount() > 0) {
    // Example: nCurrent 5 with 3 focus parts resets to 1. Visibility is not checked here.
    if (current() < 1 || current() > focusCount()) setCurrent(1);
    thisXbp = focusPart(current());
    moveFocusTo(thisXbp);
  }
  return thisXbp;
}

Value XbpGetController::down() {
  if (!collected("down")) return thisXbp;
  const int n = focusCount();
  if (n == 0) return thisXbp;
  const int start = current();
  int pos = start;
  // One pass round the list at most: a list with nothing visible changes nothing.
  for (int steps = 0; steps <= n; ++steps) {
    ++pos;
    if (pos > n) {
      pos = 1;
      // Wrapping past the last part asks the first part's preValidate with it already made
      // current; a refusal goes straight to part 2 without activating part 1.
      Value firstPart = focusPart(1);
      if (IsMethod(firstPart, "preValidate")) {
        thisXbp = firstPart;
        setCurrent(pos);
        if (!askPart(firstPart, "preValidate", "down")) continue;
      }
    }
    Value p = focusPart(pos);
    if (visiblePart(p)) {
      setCurrent(pos);
      return activate();
    }
  }
  // Nothing visible found: the position goes back to where it was.
  setCurrent(start);
  return thisXbp;
}

Value XbpGetController::up() {
  if (!collected("up")) return thisXbp;
  const int n = focusCount();
  if (n == 0) return thisXbp;
  int pos = current();
  // n steps downward with wrap from 1 to n, the start tried last; unlike down, no preValidate is
  // asked on wrapping.
  for (int steps = 0; steps < n; ++steps) {
    if (--pos < 1) pos = n;
    if (visiblePart(focusPart(pos))) {
      setCurrent(pos);
      return activate();
    }
  }
  return thisXbp;
}

Value XbpGetController::first() {
  if (!collected("first")) return thisXbp;
  if (focusCount() == 0) return thisXbp;
  setCurrent(1);
  // An invisible first part hands over to down, which searches on from position 1.
  if (!visiblePart(focusPart(1))) return down();
  return activate();
}

Value XbpGetController::last() {
  if (!collected("last")) return thisXbp;
  if (focusCount() == 0) return thisXbp;
  setCurrent(focusCount());
  // An invisible last part hands over to up, which searches back from the last position.
  if (!visiblePart(focusPart(focusCount()))) return up();
  return activate();
}

Value XbpGetController::getActive(const Value& part) {
  // The answer is chosen before any move: thisXbp, else lastXbp, else what SetAppFocus answers
  // with no argument.
  Value result = !thisXbp.isNil() ? thisXbp : !lastXbp.isNil() ? lastXbp : SetAppFocus();
  // The position moves only when the part is both in aGetList and in the focus list.
  if (!part.isNil() && positionIn(aGetList, part)) {
    if (int pos = focusPosition(part)) setCurrent(pos);
  }
  return result;
}

Value XbpGetController::keyboard(const Value& key, const Value&, const Value& part) {
  if (!collected("keyboard")) return Value(false);
  // An action set with SetAppEvent for this key takes priority over every key rule below.
  Value action = SetAppEvent(key);
  if (thisXbp.isNil()) thisXbp = SetAppFocus();
  exitState = Value(kExitNone);
  setHome = Value(true);
  // The part the key came from becomes current first, so the key acts from there.
  if (int pos = focusPosition(part); pos && pos != current()) {
    lastXbp = thisXbp;
    setCurrent(pos);
    thisXbp = part;
  }
  const int k = key.isNum() ? static_cast<int>(key.num()) : -1;
  bool handled = !action.isNil();
  if (action.isNil()) {
    const bool editLike = derivedFrom(thisXbp, "XbpSle") || derivedFrom(thisXbp, "XbpComboBox");
    // Closing keys post a close to the dialog and return before any action is run.
    if (k == 327795 || k == 27) {
      PostAppEvent(ev::kClose, Value(), Value(), oWindow);
      return Value(true);
    }
    if (k == 9) {
      exitState = Value(kExitDown);
      handled = !down().isNil();
    } else if (k == 131081) {
      exitState = Value(kExitUp);
      handled = !up().isNil();
    } else if (!thisXbp.isNil() && lenOf(Send(thisXbp, "childList")) > 0) {
      // The key stays with that part.
    } else if (k == 13 && derivedFrom(thisXbp, "XbpPushbutton")) {
      PostAppEvent(ev::kActivate, Value(), Value(), thisXbp);
      setHome = Value(false);
    } else if (k == 13 && !derivedFrom(thisXbp, "XbpMLE")) {
      exitState = Value(kExitDown);
      handled = !down().isNil();
    } else if (k == 65576 && editLike) {
      exitState = Value(kExitDown);
      handled = !down().isNil();
    } else if (k == 65574 && editLike) {
      exitState = Value(kExitUp);
      handled = !up().isNil();
    } else if (k == 589860) {
      exitState = Value(kExitFirst);
      handled = !first().isNil();
    } else if (k == 589859) {
      exitState = Value(kExitLast);
      handled = !last().isNil();
    } else {
      // Keys with no rule go to the part's saved keyboard callback; setHome is cleared because
      // focus does not move.
      setHome = Value(false);
      action = getCallback(thisXbp, accessor(kKeyboardSlot));
      handled = !action.isNil();
    }
  }
  // Both a SetAppEvent action and a saved callback are run here with key, NIL and the current
  // part.
  if (action.isBlock()) Eval(action, {key, Value(), thisXbp});
  return Value(handled);
}

Value XbpGetController::setInputFocus(const Value&, const Value&, const Value&) {
  if (!collected("setInputFocus")) return Value(self());
  const bool minimised = isMinimised(oWindow);
  // While minimised the current parts and the dialog's callback are left alone.
  if (!minimised) {
    doPostValidate = Value(true);
    // Returning to the dialog goes back to the part left by killDisplayFocus.
    if (!lastXbp.isNil()) {
      thisXbp = lastXbp;
    } else {
      if (thisXbp.isNil() && focusCount() > 0) thisXbp = focusPart(current());
      // The dialog's own setInputFocus callback runs only on a first entry, when no part has been
      // left yet.
      Value cb = getCallback(oWindow, accessor(kSetInputFocusSlot));
      if (!cb.isNil()) Eval(cb, {Value(), Value(), oWindow});
    }
  }
  // A current part out of sight (on a tab page sent to the back) does not take the focus
  // back: it goes on to the next part that can be seen, as Tab from there would. With none,
  // the window keeps it.
  if (!thisXbp.isNil() && !visiblePart(thisXbp)) {
    down();
    return Value(self());
  }
  moveFocusTo(thisXbp);
  return Value(self());
}

Value XbpGetController::setDisplayFocus(const Value&, const Value&, const Value&) {
  if (!collected("setDisplayFocus")) return Value(self());
  Value cb = getCallback(oWindow, accessor(kSetDisplayFocusSlot));
  // The dialog's saved callback runs first, then focus goes back as for setInputFocus.
  if (!cb.isNil()) Eval(cb, {Value(), Value(), oWindow});
  return setInputFocus();
}

Value XbpGetController::killDisplayFocus(const Value&, const Value&, const Value&) {
  if (!collected("killDisplayFocus")) return Value(self());
  Value focus = SetAppFocus();
  // The position follows the part that really holds the focus, which may differ from nCurrent
  // after a click.
  if (int pos = focusPosition(focus); pos && pos != current()) {
    setCurrent(pos);
    thisXbp = focusPart(pos);
  }
  // Leaving the dialog must not run postValidate, and the hold makes preValidate let moves
  // through.
  doPostValidate = Value(false);
  // Kept so setInputFocus can return to this part.
  lastXbp = thisXbp;
  thisXbp = Value();
  exitState = Value(kExitHeld);
  Value cb = getCallback(oWindow, accessor(kKillDisplayFocusSlot));
  if (!cb.isNil()) Eval(cb, {Value(), Value(), oWindow});
  return Value(self());
}

Value XbpGetController::tabActivate(const Value& mp1, const Value& mp2, const Value& page) {
  if (!collected("tabActivate")) return page;
  Value cb = getCallback(page, accessor(kTabActivateSlot));
  // Outside a client exit the page's own saved callback answers, or the page itself if it had
  // none.
  if (!exitStateIs(kExitByClient)) return cb.isNil() ? page : Eval(cb, {mp1, mp2, page});
  if (thisXbp.isNil()) return page;
  Value p = Send(thisXbp, "setParent");
  // Up to the page that holds the current part; never past the dialog.
  while (p.isObject() && !derivedFrom(p, "XbpTabpage") && !exactlyEqual(p, oWindow) && !derivedFrom(p, "XbpIWindow"))
    p = Send(p, "setParent");
  // The climb can stop at the dialog, which then gets toFront; a chain ending in a non-object
  // leaves everything as it is.
  if (!p.isObject()) return page;
  Send(p, "toFront");
  return p;
}

// ---- validation ----

// Asks a part's own hook; a hook that answers something other than a logical is a
// run-time error and counts as a refusal, so no value the user did not commit goes on.
bool XbpGetController::askPart(const Value& part, const char* hook, const char* method) {
  Value r = Send(part, hook);
  if (r.isLogical()) return r.logical();
  uiError(gen::kArgument,
          std::string("XbpGetController:") + method + ": " + hook + " of " + part.object()->className() +
              " answered a value of type " + ValType(r) + ", not a logical",
          method);
  return false;
}

Value XbpGetController::preValidate(const Value& partArg) {
  if (!collected("preValidate")) return Value(true);
  Value part = partArg.isNil() ? thisXbp : partArg;
  // Re-entering the part last entered, or moving during a hold, passes without asking the hook.
  if ((!lastXbp.isNil() && exactlyEqual(lastXbp, part)) || exitStateIs(kExitHeld)) return Value(true);
  if (!IsMethod(part, "preValidate")) return Value(true);
  bool ok = askPart(part, "preValidate", "preValidate");
  // A current SLE whose editable member is logical false is refused even if the hook accepted.
  if (derivedFrom(thisXbp, "XbpSle") && GetMember(thisXbp, "editable").isLogical() &&
      !GetMember(thisXbp, "editable").logical())
    ok = false;
  if (ok) {
    if (exitStateIs(kExitHeld) && !lastXbp.isNil()) {
      // The dialog lost activation while the hook ran: back to the part entered last.
      SetAppFocus(lastXbp);
      clearEventLoop();
      exitState = Value(kExitNone);
      return Value(false);
    }
    // Example: part at focus position 3 accepted sets nCurrent to 3; a part outside the focus list
    // sets 0, which activate later resets to 1.
    thisXbp = lastXbp = part;
    setCurrent(focusPosition(part));
    return Value(true);
  }
  // A refusal moves on in the pending direction: up for an up exit, otherwise down, marking the
  // exit down when no part was entered yet.
  if (exitStateIs(kExitUp)) {
    up();
  } else if (exitStateIs(kExitDown) || lastXbp.isNil()) {
    exitState = Value(kExitDown);
    down();
  } else {
    down();
  }
  return Value(false);
}

Value XbpGetController::postValidate(const Value& partArg) {
  if (!collected("postValidate")) return Value(true);
  Value part = partArg.isNil() ? thisXbp : partArg;
  bool ok = true;
  // A hold spares the parts a refused move or a deactivation passes through, not the part
  // the user is held in: left by a click before the next key, it is validated again, or a
  // bad date would stay behind.
  const bool held = exitStateIs(kExitHeld) && !(lastXbp.isObject() && exactlyEqual(lastXbp, part));
  // Skipped when validation is switched off, for a NIL part, on a client exit, or during a hold on
  // some other part.
  bool skip = !isTrueValue(doPostValidate) || part.isNil() || exitStateIs(kExitByClient) || held;
  // A minimised dialog validates only when the last event was a close.
  if (!skip && isMinimised(oWindow) && LastAppEvent() != ev::kClose) skip = true;
  if (!skip && IsMethod(part, "postValidate")) {
    const Value saved = doPostValidate;
    // Focus changes the field's own hook causes (a message box) are not validated.
    doPostValidate = Value(false);
    // Puts doPostValidate back even if the hook throws.
    struct Restore {
      Value& slot;
      Value saved;
      ~Restore() { slot = saved; }
    } restore{doPostValidate, saved};
    // A refusal sounds a tone, holds the user in the part and gives it the focus back, so later
    // postValidate calls for other parts are skipped.
    if (!askPart(part, "postValidate", "postValidate")) {
      Tone(Value(1000));
      ok = false;
      exitState = Value(kExitHeld);
      lastXbp = thisXbp = part;
      setCurrent(focusPosition(part));
      SetAppFocus(part);
    }
  }
  // An exit state left untouched becomes the leave state; one set by a key or a hold is kept.
  if (exitStateIs(kExitNone)) exitState = Value(kExitLeft);
  return Value(ok);
}

// ---- read and exit ----

Value XbpGetController::clearEventLoop() {
  Value mp1, mp2, target;
  // Pending events for targets with no window are taken off the queue and dropped.
  while (NextAppEvent() != 0) {
    const int code = AppEvent(mp1, mp2, target);
    if (auto w = windowOf(target)) w->handleEvent(code, mp1, mp2);
  }
  return Value(self());
}

Value XbpGetController::read(const Value& startArg, const Value& modalArg) {
  if (!collected("read")) return Value(self());
  const Value dialog = oWindow;
  Value focus = oWindow;
  const Value modal = modalArg.isNil() ? Value(true) : modalArg;
  // A NIL start means 1; a non-number start means 0, which positions nothing.
  int start = startArg.isNil() ? 1 : startArg.isNum() ? static_cast<int>(startArg.num()) : 0;
  Send(dialog, "show");
  // Parts are loaded from their data links before any focus move.
  setData();
  if (isTrueValue(lChangePos)) {
    // A pending position change wins once and is then cleared. Example: lChangePos true with
    // nStartPos 2 starts at the second entry of aGetList.
    start = nStartPos.isNum() ? static_cast<int>(nStartPos.num()) : 0;
    lChangePos = Value(false);
  }
  // focus holds what getActive answered, the part active before this read, for use after the loop;
  // with no valid start it stays the dialog.
  if (start > 0 && static_cast<size_t>(start) <= lenOf(aGetList)) focus = getActive(itemOf(aGetList, static_cast<size_t>(start)));
  if (isTrueValue(modal)) {
    Send(dialog, "setModalState", {Value(2)});
    readExit = Value(false);
    activate();
    Value mp1, mp2, target;
    // Events are dispatched until close sets readExit; events for targets without a window are
    // consumed and dropped.
    while (!isTrueValue(readExit)) {
      const int code = AppEvent(mp1, mp2, target);
      if (auto w = windowOf(target)) w->handleEvent(code, mp1, mp2);
    }
    // Closing may have destroyed the dialog or the part that had the focus.
    if (auto d = windowOf(dialog); d && !d->isDestroyed()) Send(dialog, "setModalState", {Value(1)});
    if (auto f = windowOf(focus); f && !f->isDestroyed()) SetAppFocus(focus);
  } else if (start > 0) {
    // A non-modal read activates only when a start position was given.
    activate();
  }
  return Value(self());
}

Value XbpGetController::killRead() {
  // With a dialog, close both ends the read and destroys the controller; without one only the loop
  // flag is set.
  if (!oWindow.isNil()) close(Value(true));
  else readExit = Value(true);
  return Value(self());
}

Value XbpGetController::close(const Value& flagArg, const Value&, const Value&) {
  // Set first so the modal loop in read ends after the current event.
  readExit = Value(true);
  // An empty flag (NIL, false, 0, "") is false.
  const bool flagFalse = Empty(flagArg) || (flagArg.isLogical() && !flagArg.logical());
  // With a false flag and no current part, the part left last is restored as current.
  if (flagFalse && thisXbp.isNil()) thisXbp = lastXbp;
  // Keep ourselves alive through the dialog's own callback and destroy.
  auto keep = self();
  Value cb = getCallback(oWindow, accessor(kCloseSlot));
  if (!cb.isNil()) Eval(cb, {Value(), Value(), oWindow});
  // The callback runs before destroy, while aCallback still holds it.
  destroy();
  return Value(keep);
}

Value XbpGetController::getList() const {
  // A new array with the same parts, so changing it leaves aGetList as it is.
  return Value(makeArray(aGetList.isArray() ? aGetList.array()->items() : std::vector<Value>{}));
}

Value XbpGetController::setData() {
  if (!collected("setData")) return Value(self());
  // Copied so SetData calls that alter aGetList do not disturb the loop.
  const std::vector<Value> parts = aGetList.array()->items();
  for (const Value& part : parts)
    if (!GetMember(part, "dataLink").isNil()) Send(part, "SetData");
  return Value(self());
}

Value XbpGetController::getData() {
  if (!collected("getData")) return Value(self());
  const std::vector<Value> parts = aGetList.array()->items();
  // Unlike setData, every part in aGetList is asked, containers added through their Controller
  // member included.
  for (const Value& part : parts) Send(part, "GetData");
  return Value(self());
}

Value XbpGetController::setExitState(const Value& state) {
  // Any value is taken; only numbers ever match in exitStateIs.
  exitState = state;
  return Value(self());
}

}  // namespace xb
