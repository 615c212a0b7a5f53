#include "ui/events.h"

#include <algorithm>
#include <deque>
#include <map>

#include "core/error.h"
#include "core/text.h"
#include <cstdio>
#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/parts.h"
#include "ui/presspace.h"
#include "ui/sle.h"

namespace xb {

// The desktop: the root of the part tree.
class XbpDesktop : public XbpIWindow {
  XB_CLASS()
 public:
  XbpDesktop() {
    status_ = PartStatus::created;
    visible_ = true;
  }
  void resizeTo(Size s) { size_ = s; }
  Value destroy() override {
    return uiError(gen::kUnsupported, "XbpDesktop:destroy: the desktop cannot be destroyed", "destroy");
  }
};

const ClassDesc& XbpDesktop::staticClass() {
  static const ClassDesc d("XbpDesktop", &XbpIWindow::staticClass());
  return d;
}

namespace {

struct QueuedEvent {
  int code = 0;
  Value mp1, mp2;
  WeakWindow target;
  bool hasTarget = false;
  const ClassDesc* targetClass = nullptr;  // for the message when the target is gone
};

struct UiState {
  std::deque<QueuedEvent> queue;
  WeakWindow focus;
  int lastCode = 0;
  Value lastMp1, lastMp2, lastTarget;
  std::map<int, Value> appEvents;
  WeakWindow appWindow;
  std::shared_ptr<XbpDesktop> desktop;
  WeakWindow active;
  // Top-level parts by their last activation, latest last, each with the part that last
  // had the focus in it: what a desktop goes back to when the active window goes away.
  struct Activation {
    WeakWindow top, focus;
  };
  std::vector<Activation> activations;
  std::vector<WeakWindow> capture;
  WeakWindow modal;
  WeakWindow mouseOwner;
  std::vector<std::string> diags;
  std::function<void(const std::string&)> diagHook;
};

UiState& ui() {
  static UiState s;
  return s;
}

bool alive(const WindowRef& w) { return w && !w->isDestroyed(); }

WindowRef live(const WeakWindow& w) {
  auto p = w.lock();
  return alive(p) ? p : nullptr;
}

std::string eventName(int code) {
  const char* n = ev::eventName(code);
  return n ? std::string(n) : std::to_string(code);
}

// Drops events at the front whose target has gone, each with a diagnostic.
void dropDeadFront() {
  auto& q = ui().queue;
  while (!q.empty() && q.front().hasTarget && !live(q.front().target)) {
    uiDiagnostic("event " + eventName(q.front().code) + " dropped: its target " +
                 (q.front().targetClass ? q.front().targetClass->name() : std::string("part")) +
                 " has been destroyed");
    q.pop_front();
  }
}

void push(int code, const Value& mp1, const Value& mp2, const WindowRef& target) {
  QueuedEvent e;
  e.code = code;
  e.mp1 = mp1;
  e.mp2 = mp2;
  if (target) {
    e.target = target;
    e.hasTarget = true;
    e.targetClass = &target->classDesc();
  }
  ui().queue.push_back(std::move(e));
}

}  // namespace

// ---- diagnostics ----

const std::vector<std::string>& uiDiagnostics() { return ui().diags; }

void uiDiagnostic(const std::string& text) {
  auto& d = ui().diags;
  if (d.size() >= 1000) d.erase(d.begin(), d.begin() + 500);
  d.push_back(text);
  if (ui().diagHook) ui().diagHook(text);
  else std::fprintf(stderr, "xbrt ui: %s\n", cpToUtf8(text).c_str());
}

void setUiDiagnosticHook(std::function<void(const std::string&)> hook) { ui().diagHook = std::move(hook); }

// ---- queue ----

int AppEvent(Value& mp1, Value& mp2, Value& target, double timeoutSeconds) {
  auto& s = ui();
  for (;;) {
    dropDeadFront();
    if (!s.queue.empty()) {
      QueuedEvent e = std::move(s.queue.front());
      s.queue.pop_front();
      mp1 = e.mp1;
      mp2 = e.mp2;
      target = e.hasTarget ? Value(e.target.lock()) : Value();
      s.lastCode = e.code;
      s.lastMp1 = mp1;
      s.lastMp2 = mp2;
      s.lastTarget = target;
      return e.code;
    }
    switch (backend().waitInput(timeoutSeconds)) {
      case Backend::Input::got: break;
      case Backend::Input::timeout:
        mp1 = mp2 = target = Value();
        return ev::kNone;
      case Backend::Input::exhausted:
        uiDiagnostic("AppEvent: no more input from the " + backend().name() +
                     " backend; the application ends");
        QUIT();
    }
  }
}

int NextAppEvent() {
  dropDeadFront();
  return ui().queue.empty() ? ev::kNone : ui().queue.front().code;
}

int NextAppEvent(Value& mp1, Value& mp2, Value& target) {
  dropDeadFront();
  if (ui().queue.empty()) {
    mp1 = mp2 = target = Value();
    return ev::kNone;
  }
  auto& e = ui().queue.front();
  mp1 = e.mp1;
  mp2 = e.mp2;
  target = e.hasTarget ? Value(e.target.lock()) : Value();
  return e.code;
}

int LastAppEvent() { return ui().lastCode; }

int LastAppEvent(Value& mp1, Value& mp2, Value& target) {
  mp1 = ui().lastMp1;
  mp2 = ui().lastMp2;
  target = ui().lastTarget;
  return ui().lastCode;
}

bool PostAppEvent(int code, const Value& mp1, const Value& mp2, const Value& target) {
  WindowRef t;
  if (target.isNil()) {
    t = live(ui().appWindow);
  } else {
    t = windowOf(target);
    if (!t) {
      uiError(gen::kArgument, "PostAppEvent: the target of event " + std::to_string(code) +
                                  " is not a window part (" + ValType(target) + ")",
              "PostAppEvent");
      return false;
    }
    if (t->isDestroyed()) {
      uiError(gen::kNotTarget, "PostAppEvent: event " + std::to_string(code) + " for " +
                                   t->describe() + ", which has been destroyed",
              "PostAppEvent");
      return false;
    }
  }
  push(code, mp1, mp2, t);
  return true;
}

size_t queuedEventCount() { return ui().queue.size(); }

int dispatchQueuedEvents() {
  int n = 0;
  while (NextAppEvent() != ev::kNone) {
    Value a, b, t;
    int code = AppEvent(a, b, t);
    if (auto w = windowOf(t)) w->handleEvent(code, a, b);
    ++n;
  }
  return n;
}

// ---- focus ----

namespace {
std::vector<UiState::Activation>::iterator activationOf(const WindowRef& top) {
  auto& a = ui().activations;
  return std::find_if(a.begin(), a.end(), [&](const UiState::Activation& x) { return x.top.lock() == top; });
}

void rememberFocus(const WindowRef& part) {
  auto top = part->topLevel();
  auto it = activationOf(top);
  if (it != ui().activations.end()) it->focus = part;
  else ui().activations.insert(ui().activations.begin(), {top, part});  // never active yet
}

// A window that a desktop would activate: shown and not minimised.
bool canBeActivated(const WindowRef& top) {
  if (!alive(top) || !top->isVisible() || top->isDerivedFrom("XbpMenu")) return false;
  if (auto* d = dynamic_cast<XbpDialog*>(top.get())) return d->frameState() != frame::kMinimized;
  if (auto* c = dynamic_cast<XbpCrt*>(top.get())) return c->getFrameState().num() != frame::kMinimized;
  return true;
}
}  // namespace

WindowRef focusHolder() { return live(ui().focus); }

Value SetAppFocus() {
  auto f = focusHolder();
  return f ? Value(f) : Value();
}

Value SetAppFocus(const Value& part) {
  if (part.isNil()) return SetAppFocus();
  auto p = windowOf(part);
  Value old = SetAppFocus();
  if (!p)
    return uiError(gen::kArgument, "SetAppFocus: the argument is not a window part (" + ValType(part) + ")",
                   "SetAppFocus", old);
  if (p->isDestroyed())
    return uiError(gen::kDestroyed, "SetAppFocus: " + p->describe() + " has been destroyed",
                   "SetAppFocus", old);
  if (!p->isCreated())
    return uiError(gen::kNoParent, "SetAppFocus: " + p->describe() + " has not been created",
                   "SetAppFocus", old);
  auto prev = focusHolder();
  if (prev == p) return old;
  if (!p->isEnabled()) {
    // As on the desktop: a disabled part cannot take the focus, which stays where it is.
    uiDiagnostic("SetAppFocus: " + p->describe() + " is disabled and does not take the focus");
    return old;
  }
  ui().focus = p;
  rememberFocus(p);
  if (prev) push(ev::kKillInputFocus, Value(), Value(), prev);
  push(ev::kSetInputFocus, Value(), Value(), p);
  return old;
}

// ---- key table ----

Value SetAppEvent(const Value& key) {
  if (!key.isNum()) return uiError(gen::kArgument, "SetAppEvent: the key must be a number", "SetAppEvent");
  auto it = ui().appEvents.find(static_cast<int>(key.num()));
  return it == ui().appEvents.end() ? Value() : it->second;
}

Value SetAppEvent(const Value& key, const Value& block) {
  if (!key.isNum()) return uiError(gen::kArgument, "SetAppEvent: the key must be a number", "SetAppEvent");
  if (!block.isNil() && !block.isBlock())
    return uiError(gen::kArgument, "SetAppEvent: the action must be a code block or NIL", "SetAppEvent");
  Value old = SetAppEvent(key);
  int k = static_cast<int>(key.num());
  if (block.isNil()) ui().appEvents.erase(k);
  else ui().appEvents[k] = block;
  return old;
}

// ---- desktop and application window ----

void registerUiClasses() {
  static const bool done = [] {
    registerCoreClasses();
    for (const ClassDesc* c :
         {&XbpWindow::staticClass(), &XbpIWindow::staticClass(), &XbpDesktop::staticClass(),
          &XbpDialog::staticClass(), &XbpCrt::staticClass(), &RootCrt::staticClass(), &XbpEditBase::staticClass(),
          &XbpSle::staticClass(), &XbpMle::staticClass(), &XbpStatic::staticClass(), &XbpPushButton::staticClass(),
          &XbpTabPage::staticClass(), &XbpScrollBar::staticClass(), &XbpListBox::staticClass(),
          &XbpComboBox::staticClass(), &XbpMenu::staticClass(), &XbpClipboard::staticClass(),
          &XbpPresSpace::staticClass()})
      (void)c;
    return true;
  }();
  (void)done;
}

WindowRef AppDesktop() {
  auto& d = ui().desktop;
  if (!d) {
    registerUiClasses();
    d = std::make_shared<XbpDesktop>();
    d->resizeTo(backend().screenSize());
  }
  return d;
}

Value SetAppWindow() {
  auto w = live(ui().appWindow);
  return w ? Value(w) : Value();
}

bool AppWindowIsRootCrt() {
  auto w = live(ui().appWindow);
  return w && w->isDerivedFrom("RootCrt");
}

Value SetAppWindow(const Value& part) {
  Value old = SetAppWindow();
  if (part.isNil()) return old;
  auto p = windowOf(part);
  if (!p) return uiError(gen::kArgument, "SetAppWindow: the argument is not a window part", "SetAppWindow", old);
  ui().appWindow = p;
  return old;
}

// ---- activation, capture, modality ----

WindowRef activeWindow() { return live(ui().active); }

namespace {
// Makes a top-level part active without touching the input focus; false when it was already.
bool makeActive(const WindowRef& top) {
  if (!alive(top)) return false;
  auto& a = ui().activations;
  auto it = activationOf(top);
  UiState::Activation entry{top, {}};
  if (it != a.end()) {
    entry = *it;
    a.erase(it);
  }
  a.erase(std::remove_if(a.begin(), a.end(), [](const UiState::Activation& x) { return !live(x.top); }), a.end());
  a.push_back(entry);
  auto prev = activeWindow();
  if (prev == top) return false;
  ui().active = top;
  if (prev) push(ev::kKillDisplayFocus, Value(), Value(), prev);
  push(ev::kSetDisplayFocus, Value(), Value(), top);
  return true;
}

// A window that becomes active takes the input focus back to the part that last had it
// there, unless the focus is in the window already. `orItself`: the user activated it, so
// keys must go into it even when no part there can take them; the window itself takes
// the focus then, as a desktop's dialog without controls does.
void focusBackInto(const WindowRef& top, bool orItself = false) {
  auto f = focusHolder();
  if (f && f->topLevel() == top) return;
  auto it = activationOf(top);
  auto remembered = it == ui().activations.end() ? nullptr : live(it->focus);
  if (remembered && remembered->isEnabled() && remembered->isVisible()) SetAppFocus(Value(remembered));
  else if (orItself && top->isEnabled()) SetAppFocus(Value(top));
}
}  // namespace

void activateWindow(const WindowRef& top) {
  if (makeActive(top)) focusBackInto(top);
}

void activateWindowByUser(const WindowRef& top) {
  if (makeActive(top)) focusBackInto(top, true);
}

void deactivateWindow(const WindowRef& top) {
  if (activeWindow() != top || !top) return;
  ui().active.reset();
  push(ev::kKillDisplayFocus, Value(), Value(), top);
}

void partGoesOutOfSight(const WindowRef& part) {
  auto f = focusHolder();
  if (!part || !f) return;
  bool inside = false;
  for (auto w = f; w && !inside; w = w->parent()) inside = w == part;
  if (!inside) return;
  auto top = part->topLevel();
  if (!top || top == part || top->isDestroyed()) return;
  SetAppFocus(Value(top));
}

void windowGoesAway(const WindowRef& top, bool destroying) {
  if (!top) return;
  auto& a = ui().activations;
  auto it = activationOf(top);
  if (it != a.end()) a.erase(it);
  if (activeWindow() != top) return;
  ui().active.reset();
  if (!destroying) push(ev::kKillDisplayFocus, Value(), Value(), top);
  for (auto r = a.rbegin(); r != a.rend(); ++r) {
    auto next = live(r->top);
    if (!next || next == top || !canBeActivated(next)) continue;
    activateWindow(next);
    return;
  }
}

void pushInputCapture(const WindowRef& part) { ui().capture.push_back(part); }

void popInputCapture(const WindowRef& part) {
  auto& c = ui().capture;
  for (auto it = c.rbegin(); it != c.rend(); ++it) {
    if (it->lock() == part) {
      c.erase(std::next(it).base());
      return;
    }
  }
}

WindowRef inputCapture() {
  auto& c = ui().capture;
  while (!c.empty() && !live(c.back())) c.pop_back();
  return c.empty() ? nullptr : c.back().lock();
}

WindowRef modalWindow() { return live(ui().modal); }

void setModalWindow(const WindowRef& w, bool modal) {
  if (modal) ui().modal = w;
  else if (modalWindow() == w) ui().modal.reset();
}

// ---- input translation ----

bool postKeyInput(int keyCode) {
  WindowRef t = inputCapture();
  if (!t) t = focusHolder();
  if (!t) t = live(ui().appWindow);
  if (!t) t = activeWindow();
  if (!t) {
    uiDiagnostic("key " + key::nameOfCode(keyCode) + " dropped: no part has the input focus");
    return false;
  }
  if (!t->isEnabled()) {
    uiDiagnostic("key " + key::nameOfCode(keyCode) + " for " + t->describe() + " dropped: the part is disabled");
    return false;
  }
  push(ev::kKeyboard, Value(keyCode), Value(), t);
  return true;
}

WindowRef partAt(Point desktop) { return AppDesktop()->hitTest(desktop); }

namespace {
bool inside(const WindowRef& part, const WindowRef& root) {
  for (auto p = part; p; p = p->parent())
    if (p == root) return true;
  return false;
}
}  // namespace

namespace {
// As a desktop's combo box: its open list closes on a button down anywhere outside it, also
// on a part that takes no focus or outside every window. The focus stays where it is; a
// click on a part that takes the focus moves it as usual.
// A list box that drops down from another part (dropDownFrom) closes on the same presses,
// except on that part (its drop-down button toggles the list itself) and where the press
// moves the focus anyway: to a part that takes it, or into another window, which the
// activation rule gives the focus.
void closeDropDownOutside(const WindowRef& target, bool pressTakesFocus) {
  auto f = focusHolder();
  if (auto* combo = dynamic_cast<XbpComboBox*>(f.get())) {
    if (combo->isDropped() && !(target && inside(target, f))) combo->listBoxFocus(Value(false));
    return;
  }
  auto* list = dynamic_cast<XbpListBox*>(f.get());
  if (!list || !list->isVisible()) return;
  auto from = list->dropDownFrom();
  if (!from || pressTakesFocus) return;
  if (target && (inside(target, f) || inside(target, from) || target->topLevel() != f->topLevel())) return;
  list->closeDropDown();
}
}  // namespace

bool postMouseInput(MouseAction action, MouseButton button, Point desktop) {
  WindowRef target;
  auto owner = live(ui().mouseOwner);
  if (owner && (action == MouseAction::up || action == MouseAction::motion)) target = owner;
  else target = partAt(desktop);
  auto capture = inputCapture();
  if (capture && !inside(target, capture)) target = capture;  // the capture decides about outside clicks
  if (!capture && (action == MouseAction::down || action == MouseAction::dblClick)) {
    auto t = target == AppDesktop() ? nullptr : target;
    auto modal = modalWindow();
    const bool takesFocus = t && action == MouseAction::down && button == MouseButton::left && t->isEnabled() &&
                            !(modal && t->topLevel() != modal) && t->focusTargetOnClick();
    closeDropDownOutside(t, takesFocus);
  }
  if (!target || target == AppDesktop()) {
    if (action != MouseAction::motion)
      uiDiagnostic("mouse at (" + std::to_string(desktop.x) + ", " + std::to_string(desktop.y) +
                   ") dropped: no part there");
    return false;
  }
  auto modal = modalWindow();
  if (modal && !capture && target->topLevel() != modal) {
    if (action != MouseAction::motion)
      uiDiagnostic("mouse input for " + target->describe() + " refused: " + modal->describe() + " is modal");
    return false;
  }
  if (!target->isEnabled() && action != MouseAction::up) {
    if (action != MouseAction::motion)
      uiDiagnostic("mouse input for " + target->describe() + " ignored: the part is disabled");
    return false;
  }
  Point local = target->toLocal(desktop);
  Value pos = pointValue(local.x, local.y);
  bool left = button == MouseButton::left, right = button == MouseButton::right;
  // A left press activates and focuses as a desktop does; the second press of a double
  // click too, because the program may have activated another window since the first.
  if (left && !capture && (action == MouseAction::down || action == MouseAction::dblClick)) {
    auto top = target->topLevel();
    auto f = target->focusTargetOnClick();
    if (f) {
      if (top && top != AppDesktop()) makeActive(top);
      SetAppFocus(Value(f));
    } else if (top && top != AppDesktop()) {
      // A click on a part that takes no focus activates its window, and the focus follows
      // into that window unless it is there already: keys go to the active window.
      makeActive(top);
      focusBackInto(top, true);
    }
  } else if (!left && !capture && action == MouseAction::down) {
    // Any press activates its window, as on a desktop; the right and middle buttons move
    // no focus within it. Without this a right click focused a field in an inactive window
    // whose controller, never told of the activation, then left it without validation.
    auto top = target->topLevel();
    if (top && top != AppDesktop() && activeWindow() != top) activateWindowByUser(top);
  }
  switch (action) {
    case MouseAction::down:
      ui().mouseOwner = target;
      push(left ? ev::kLbDown : right ? ev::kRbDown : ev::kMbDown, pos, Value(), target);
      break;
    case MouseAction::up: {
      ui().mouseOwner.reset();
      push(left ? ev::kLbUp : right ? ev::kRbUp : ev::kMbUp, pos, Value(), target);
      Size sz = target->size();
      if (Rect{0, 0, sz.w, sz.h}.contains(local))
        push(left ? ev::kLbClick : right ? ev::kRbClick : ev::kMbClick, pos, Value(), target);
      break;
    }
    case MouseAction::dblClick:
      ui().mouseOwner = target;
      push(left ? ev::kLbDblClick : right ? ev::kRbDblClick : ev::kMbClick, pos, Value(), target);
      break;
    case MouseAction::motion:
      push(ev::kMotion, pos, Value(), target);
      break;
  }
  return true;
}

// ---- reset ----

void resetUiForTesting() {
  auto& s = ui();
  s.queue.clear();
  auto desk = AppDesktop();
  auto tops = desk->children();
  for (auto& t : tops)
    if (!t->isDestroyed()) t->destroy();
  s.queue.clear();
  s.focus.reset();
  s.lastCode = 0;
  s.lastMp1 = s.lastMp2 = s.lastTarget = Value();
  s.appEvents.clear();
  s.appWindow.reset();
  s.active.reset();
  s.activations.clear();
  s.capture.clear();
  s.modal.reset();
  s.mouseOwner.reset();
  s.diags.clear();
  s.diagHook = nullptr;
  std::static_pointer_cast<XbpDesktop>(desk)->resizeTo(backend().screenSize());
}

}  // namespace xb
