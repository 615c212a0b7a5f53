/*
 * Implements the popup menu and the clipboard object. Menu items arrive as {caption, action,
 * style, attr} arrays, are checked by itemOf and kept as MenuItem records; every change to the
 * list re-runs layoutForItems, which sizes the menu from the backend's text metrics. popUp shows
 * the menu, takes the input capture and runs its own event loop until choose, cancel or destroy
 * clears open_; a chosen number is then posted as an itemSelected event, which runs the item's
 * block or the slot. The clipboard moves through init, created, open and destroyed states, and
 * exchanges text only through the backend.
 */
#include "ui/menu.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/text.h"
#include "ui/backend.h"
#include "ui/events.h"
#include "ui/keys.h"

namespace xb {

namespace {
// The registered method lambdas receive a plain Object&. These helpers downcast it without a
// check, so each one is used only inside its own class's registration.
XbpMenu& M(Object& o) { return static_cast<XbpMenu&>(o); }
XbpClipboard& CL(Object& o) { return static_cast<XbpClipboard&>(o); }
}  // namespace

const ClassDesc& XbpMenu::staticClass() {
  // Built once, on the first call. Called with only the item number, checkItem checks the item,
  // because its lambda supplies true for the missing second argument.
  static const ClassDesc d("XbpMenu", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.field("title", &XbpMenu::title, &XbpWindow::invalidate)
        .method("addItem", [](Object& o, Args a) { return M(o).addItem(a[0]); })
        .method("insItem", [](Object& o, Args a) { return M(o).insItem(a[0], a[1]); })
        .method("delItem", [](Object& o, Args a) { return M(o).delItem(a[0]); })
        .method("getItem", [](Object& o, Args a) { return M(o).getItem(a[0]); })
        .method("setItem", [](Object& o, Args a) { return M(o).setItem(a[0], a[1]); })
        .method("numItems", [](Object& o, Args) { return M(o).numItems(); })
        .method("enableItem", [](Object& o, Args a) { return M(o).enableItem(a[0]); })
        .method("disableItem", [](Object& o, Args a) { return M(o).disableItem(a[0]); })
        .method("isItemEnabled", [](Object& o, Args a) { return M(o).isItemEnabled(a[0]); })
        .method("checkItem", [](Object& o, Args a) { return M(o).checkItem(a[0], a.size() > 1 ? a[1] : Value(true)); })
        .method("isItemChecked", [](Object& o, Args a) { return M(o).isItemChecked(a[0]); })
        .method("popUp", [](Object& o, Args a) { return M(o).popUp(a[0], a[1], a[2], a[3]); })
        .factory([] { return std::make_shared<XbpMenu>(); });
  });
  return d;
}

// Drops every '~', not just the first: "~Open" gives "Open" and "a~~b" gives "ab".
std::string XbpMenu::shownCaption(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '~') out += c;
  return out;
}

// Returns the character after the first '~'. "~Save" gives 'S', while "Save~" gives 0 because
// nothing follows the tilde.
char XbpMenu::mnemonic(const std::string& caption) {
  auto t = caption.find('~');
  if (t == std::string::npos || t + 1 >= caption.size()) return 0;
  return caption[t + 1];
}

// Accepts any number from 1 to the item count. A fractional number in range passes and is
// truncated by the callers' casts, so 2.5 addresses item 2. On failure it reports the error and
// returns false, and the caller then returns its own failure value.
bool XbpMenu::validItem(const Value& n, const char* method) {
  if (n.isNum() && n.num() >= 1 && n.num() <= static_cast<double>(items_.size())) return true;
  std::string what = n.isNum() ? std::to_string(static_cast<long long>(n.num())) : "of type " + ValType(n);
  uiError(gen::kBound, "XbpMenu:" + std::string(method) + ": there is no item " + what + " (" +
                           std::to_string(items_.size()) + " items)",
          method);
  return false;
}

// A missing action becomes NIL, and a style or attr that is not a number keeps its default. Only a
// separator may have a caption that is not text. The flags come from the attr bits: attr 3 gives
// an item that is both checked and disabled.
std::optional<MenuItem> XbpMenu::itemOf(const Value& v, const char* method) {
  if (!v.isArray() || v.array()->size() < 1) {
    uiError(gen::kArgument, "XbpMenu:" + std::string(method) + ": an item is {caption, action [, style, attr]}", method);
    return std::nullopt;
  }
  const auto& a = v.array()->items();
  MenuItem it;
  it.caption = a[0];
  it.action = a.size() > 1 ? a[1] : Value();
  if (a.size() > 2 && a[2].isNum()) it.style = static_cast<int>(a[2].num());
  if (a.size() > 3 && a[3].isNum()) it.attr = static_cast<int>(a[3].num());
  if (!it.isSeparator() && !it.caption.isChar()) {
    uiError(gen::kArgument, "XbpMenu:" + std::string(method) + ": the caption of an item must be text", method);
    return std::nullopt;
  }
  if (!it.action.isNil() && !it.action.isBlock()) {
    uiError(gen::kArgument, "XbpMenu:" + std::string(method) + ": the action of an item must be a code block or NIL",
            method);
    return std::nullopt;
  }
  it.enabled = !(it.attr & menuattr::kDisabled);
  it.checked = (it.attr & menuattr::kChecked) != 0;
  return it;
}

// Returns the item count even when the item is rejected, since the count is then unchanged. It
// returns 0 only when the menu is not usable.
Value XbpMenu::addItem(const Value& item) {
  if (!usable("addItem")) return Value(0);
  if (auto it = itemOf(item, "addItem")) {
    items_.push_back(*it);
    layoutForItems();
  }
  return numItems();
}

Value XbpMenu::insItem(const Value& n, const Value& item) {
  if (!usable("insItem")) return Value(false);
  // A position one past the end is let through without validItem, so that it appends: with 3
  // items, n = 4 adds a fourth item. Any other position must name an existing item.
  if (!(n.isNum() && n.num() == static_cast<double>(items_.size()) + 1) && !validItem(n, "insItem")) return Value(false);
  auto it = itemOf(item, "insItem");
  if (!it) return Value(false);
  items_.insert(items_.begin() + (static_cast<int>(n.num()) - 1), *it);
  layoutForItems();
  return Value(true);
}

Value XbpMenu::delItem(const Value& n) {
  if (!usable("delItem") || !validItem(n, "delItem")) return Value(false);
  items_.erase(items_.begin() + (static_cast<int>(n.num()) - 1));
  layoutForItems();
  return Value(true);
}

Value XbpMenu::getItem(const Value& n) {
  if (!usable("getItem") || !validItem(n, "getItem")) return Value();
  const auto& it = items_[static_cast<size_t>(n.num()) - 1];
  // attr is rebuilt from the current enabled and checked flags, not from the stored attr, so
  // changes made by enableItem, disableItem and checkItem show up here.
  int attr = (it.enabled ? 0 : menuattr::kDisabled) | (it.checked ? menuattr::kChecked : 0);
  return arrayValue({it.caption, it.action, Value(it.style), Value(attr)});
}

Value XbpMenu::setItem(const Value& n, const Value& item) {
  if (!usable("setItem") || !validItem(n, "setItem")) return Value(false);
  auto it = itemOf(item, "setItem");
  if (!it) return Value(false);
  items_[static_cast<size_t>(n.num()) - 1] = *it;
  layoutForItems();
  return Value(true);
}

Value XbpMenu::enableItem(const Value& n) {
  if (!usable("enableItem") || !validItem(n, "enableItem")) return Value(false);
  items_[static_cast<size_t>(n.num()) - 1].enabled = true;
  invalidate();
  return Value(true);
}

Value XbpMenu::disableItem(const Value& n) {
  if (!usable("disableItem") || !validItem(n, "disableItem")) return Value(false);
  items_[static_cast<size_t>(n.num()) - 1].enabled = false;
  invalidate();
  return Value(true);
}

Value XbpMenu::isItemEnabled(const Value& n) {
  if (!usable("isItemEnabled") || !validItem(n, "isItemEnabled")) return Value(false);
  return Value(items_[static_cast<size_t>(n.num()) - 1].enabled);
}

Value XbpMenu::checkItem(const Value& n, const Value& on) {
  if (!usable("checkItem") || !validItem(n, "checkItem")) return Value(false);
  // NIL counts as checking the item, matching the default argument. Any value for which isTrue
  // fails unchecks it.
  items_[static_cast<size_t>(n.num()) - 1].checked = on.isNil() || on.isTrue();
  invalidate();
  return Value(true);
}

Value XbpMenu::isItemChecked(const Value& n) {
  if (!usable("isItemChecked") || !validItem(n, "isItemChecked")) return Value(false);
  return Value(items_[static_cast<size_t>(n.num()) - 1].checked);
}

// Returns 0 for out-of-range numbers. A text row is the backend's line height rounded up plus 6: a
// line height of 15.2 gives 16 + 6 = 22.
double XbpMenu::rowHeight(int n) const {
  if (n < 1 || n > static_cast<int>(items_.size())) return 0;
  if (items_[static_cast<size_t>(n) - 1].isSeparator()) return kMenuSeparatorHeight;
  return std::ceil(backend().metrics().lineHeight(*this)) + 6;
}

// Sums the heights of the earlier rows below the top padding. Item 1 starts at 3, and rowTop(count
// + 1) is the bottom edge of the last row, which layoutForItems relies on.
double XbpMenu::rowTop(int n) const {
  double y = kMenuPadding;
  for (int i = 1; i < n; ++i) y += rowHeight(i);
  return y;
}

void XbpMenu::layoutForItems() {
  double w = 0;
  auto& m = backend().metrics();
  for (auto& it : items_)
    if (!it.isSeparator()) w = std::max(w, m.textWidth(*this, shownCaption(it.caption.str())));
  size_ = {std::ceil(w) + 50, rowTop(static_cast<int>(items_.size()) + 1) + kMenuPadding};
  sizeGiven_ = true;
  invalidate();
}

int XbpMenu::itemAt(Point local) const {
  if (local.x < 0 || local.x >= size_.w) return 0;
  // Local y grows upward, so it is turned into a distance from the top. With a height of 50 and y
  // = 45, fromTop is 5, which falls in item 1's row [3, 25).
  double fromTop = size_.h - local.y;
  for (int n = 1; n <= static_cast<int>(items_.size()); ++n) {
    double top = rowTop(n);
    if (fromTop >= top && fromTop < top + rowHeight(n)) return items_[static_cast<size_t>(n) - 1].isSeparator() ? 0 : n;
  }
  return 0;
}

// Works only while the menu is open. Clearing open_ is what ends popUp's loop, and chosen_ becomes
// popUp's result.
bool XbpMenu::choose(int n) {
  if (!open_ || n < 1 || n > static_cast<int>(items_.size())) return false;
  const auto& it = items_[static_cast<size_t>(n) - 1];
  if (it.isSeparator() || !it.enabled) return false;
  chosen_ = n;
  open_ = false;
  return true;
}

Value XbpMenu::destroy() {
  if (!usable("destroy")) return Value();
  // open_ is cleared before the base destroy, so a running popUp loop stops. The items, and with
  // them their blocks, are cleared afterwards.
  open_ = false;
  Value r = XbpWindow::destroy();
  items_.clear();
  return r;
}

void XbpMenu::cancel() {
  // Leaves chosen_ at 0, so popUp returns 0 and posts no itemSelected event.
  chosen_ = 0;
  open_ = false;
}

// The third and fourth arguments are not used. A second popUp while the menu is open is refused,
// and the menu is created on first use.
Value XbpMenu::popUp(const Value& part, const Value& pos, const Value&, const Value&) {
  if (!usable("popUp")) return Value(0);
  if (open_) return uiError(gen::kUnsupported, "XbpMenu:popUp: the menu is already open", "popUp", Value(0));
  if (!isCreated()) create();
  if (!isCreated()) return Value(0);
  auto at = pointOf(pos);
  if (!at) return uiError(gen::kArgument, "XbpMenu:popUp: the position must be {x, y}", "popUp", Value(0));
  Point desk = *at;
  if (!part.isNil()) {
    auto p = windowOf(part);
    if (!p || p->isDestroyed())
      return uiError(gen::kArgument, "XbpMenu:popUp: the part to show the menu at is not a live window part", "popUp",
                     Value(0));
    // When a part is given, pos is taken relative to that part's absolute rectangle; otherwise pos
    // is already a desktop point.
    Rect r = p->absoluteRect();
    desk = {r.x + at->x, r.y + at->y};
  }
  layoutForItems();
  // The menu hangs below the point, or above it when there is no room below.
  double y = desk.y - size_.h;
  // Example: at a point with y 30 and a menu height of 50, 30 − 50 is below 0, so the bottom edge
  // is put at 30 and the menu extends upward from there.
  if (y < 0) y = desk.y;
  pos_ = {desk.x, y};
  highlight_ = 0;
  chosen_ = 0;
  open_ = true;
  visible_ = true;
  raiseZ();
  backend().topLevelShown(*this);
  invalidate();
  auto me = std::static_pointer_cast<XbpMenu>(selfRef());
  // While the capture is held, input goes to the menu. Closer's destructor runs on every way out
  // of popUp, exceptions from handlers included. It releases the capture and hides the menu unless
  // the menu was destroyed meanwhile.
  pushInputCapture(me);
  struct Closer {
    std::shared_ptr<XbpMenu> m;
    ~Closer() {
      m->open_ = false;
      popInputCapture(m);
      if (!m->isDestroyed()) {
        m->visible_ = false;
        backend().topLevelHidden(*m);
        m->invalidate();
      }
    }
  } closer{me};
  // Each event from AppEvent goes to its target window's handleEvent. The loop also ends when a
  // handler destroys the menu.
  while (open_ && !isDestroyed()) {
    Value m1, m2, t;
    int code = AppEvent(m1, m2, t);
    if (auto w = windowOf(t)) w->handleEvent(code, m1, m2);
  }
  int chosen = chosen_;
  // The event is only queued, so the item's block or slot runs later from the application's own
  // event loop, not inside popUp. The capture is released when closer goes out of scope on return.
  if (chosen > 0 && !isDestroyed()) PostAppEvent(ev::kItemSelected, Value(chosen), Value(), selfValue());
  return Value(chosen);
}

Value XbpMenu::handleEvent(int code, const Value& mp1, const Value& mp2) {
  if (code == ev::kMenuSelect && !isDestroyed()) {
    // An item that cannot be picked only produces a diagnostic, not a run-time error.
    if (!open_ || !mp1.isNum() || !choose(static_cast<int>(mp1.num())))
      uiDiagnostic("XbpMenu: item " + (mp1.isNum() ? std::to_string(static_cast<int>(mp1.num())) : ValType(mp1)) +
                   " cannot be chosen (menu " + (open_ ? "open" : "not open") + ")");
    return Value();
  }
  return XbpWindow::handleEvent(code, mp1, mp2);
}

// Wraps around and skips separators, trying at most n steps. Example: with 3 items where item 2 is
// a separator and the highlight on 1, +1 lands on 3. With no highlight (0), −1 goes to the last
// item. If every item is a separator, the highlight stays as it is. A disabled item can be
// highlighted, and choose then refuses it.
void XbpMenu::moveHighlight(int dir) {
  int n = static_cast<int>(items_.size());
  if (n == 0) return;
  int h = highlight_;
  for (int i = 0; i < n; ++i) {
    h += dir;
    if (h < 1) h = n;
    if (h > n) h = 1;
    if (!items_[static_cast<size_t>(h) - 1].isSeparator()) {
      highlight_ = h;
      invalidate();
      return;
    }
  }
}

Value XbpMenu::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  if (open_ && mp1.isNum()) {
    int k = static_cast<int>(mp1.num());
    if (k == key::kDown) moveHighlight(+1);
    else if (k == key::kUp) moveHighlight(-1);
    else if (k == key::kEnter) choose(highlight_);
    else if (k == key::kEsc) cancel();
    else if (k >= 32 && k <= 255) {
      // A printable code is compared case-insensitively, via cpUpper, with each enabled item's
      // mnemonic, and the first match is chosen. The slot below still runs for every key.
      unsigned char want = cpUpper(static_cast<unsigned char>(k));
      for (size_t i = 0; i < items_.size(); ++i) {
        const auto& it = items_[i];
        if (it.isSeparator() || !it.enabled || !it.caption.isChar()) continue;
        char mn = mnemonic(it.caption.str());
        if (mn && cpUpper(static_cast<unsigned char>(mn)) == want) {
          choose(static_cast<int>(i) + 1);
          break;
        }
      }
    }
  }
  return runSlot(Slot::keyboard, mp1, mp2);
}

// Any button pressed outside the open menu leaves it, as on a desktop; the capture brings
// that press here, so it does not reach the part under the pointer.
bool XbpMenu::pressOutside(const Value& mp1) {
  auto p = pointOf(mp1);
  // The point is menu-local, so it is tested against the menu's own rectangle from the origin.
  if (!p || !open_ || Rect{0, 0, size_.w, size_.h}.contains(*p)) return false;
  cancel();
  return true;
}

Value XbpMenu::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  pressOutside(mp1);
  return runSlot(Slot::lbDown, mp1, mp2);
}

Value XbpMenu::rbDown(const Value& mp1, const Value& mp2) {
  if (!usable("rbDown")) return Value();
  pressOutside(mp1);
  return runSlot(Slot::rbDown, mp1, mp2);
}

Value XbpMenu::mbDown(const Value& mp1, const Value& mp2) {
  if (!usable("mbDown")) return Value();
  pressOutside(mp1);
  return runSlot(Slot::mbDown, mp1, mp2);
}

Value XbpMenu::lbUp(const Value& mp1, const Value& mp2) {
  if (!usable("lbUp")) return Value();
  if (auto p = pointOf(mp1); p && open_) {
    // The item under the pointer is chosen when the button is released. Separators and points
    // outside the items give 0, and nothing is chosen.
    if (int n = itemAt(*p)) choose(n);
  }
  return runSlot(Slot::lbUp, mp1, mp2);
}

Value XbpMenu::motion(const Value& mp1, const Value& mp2) {
  if (!usable("motion")) return Value();
  if (auto p = pointOf(mp1); p && open_) {
    int n = itemAt(*p);
    if (n != highlight_) {
      // Moving off every item sets the highlight to 0. The menu is repainted only when the
      // highlight changes.
      highlight_ = n;
      invalidate();
    }
  }
  return runSlot(Slot::motion, mp1, mp2);
}

Value XbpMenu::itemSelected(const Value& mp1, const Value& mp2) {
  if (!usable("itemSelected")) return Value();
  if (mp1.isNum() && mp1.num() >= 1 && mp1.num() <= static_cast<double>(items_.size())) {
    const Value action = items_[static_cast<size_t>(mp1.num()) - 1].action;
    // An item's block replaces the slot: when it exists, the itemSelected slot is not run.
    if (action.isBlock()) return Eval(action, {mp1, Value(), selfValue()});
  }
  return runSlot(Slot::itemSelected, mp1, mp2);
}

// ---- clipboard ----

const ClassDesc& XbpClipboard::staticClass() {
  static const ClassDesc d("XbpClipboard", &Object::staticClass(), [](ClassDesc& c) {
    c.method("create", [](Object& o, Args) { return CL(o).create(); })
        .method("open", [](Object& o, Args) { return CL(o).open(); })
        .method("close", [](Object& o, Args) { return CL(o).close(); })
        .method("destroy", [](Object& o, Args) { return CL(o).destroy(); })
        .method("getBuffer", [](Object& o, Args a) {
          return CL(o).getBuffer(a.empty() ? Value(clipformat::kText) : a[0]);
        })
        .method("setBuffer", [](Object& o, Args a) {
          return CL(o).setBuffer(a[0], a.size() > 1 ? a[1] : Value(clipformat::kText));
        })
        .method("clear", [](Object& o, Args) { return CL(o).clear(); })
        .method("queryFormats", [](Object& o, Args) { return CL(o).queryFormats(); })
        .factory([] { return std::make_shared<XbpClipboard>(); });
  });
  return d;
}

bool XbpClipboard::ready(const char* method) {
  // Only the open state passes. The error code tells a destroyed clipboard apart from one that is
  // merely not open.
  if (state_ == State::open) return true;
  std::string why = state_ == State::destroyed ? "has been destroyed" : "is not open";
  uiError(state_ == State::destroyed ? gen::kDestroyed : gen::kUnsupported,
          std::string("XbpClipboard:") + method + ": the clipboard " + why, method);
  return false;
}

Value XbpClipboard::create() {
  if (state_ == State::destroyed)
    return uiError(gen::kDestroyed, "XbpClipboard:create: the clipboard has been destroyed", "create", Value(self()));
  // Calling create again is harmless: a created or open clipboard keeps its state.
  if (state_ == State::init) state_ = State::created;
  return Value(self());
}

Value XbpClipboard::open() {
  if (state_ == State::destroyed || state_ == State::init)
    return uiError(state_ == State::init ? gen::kUnsupported : gen::kDestroyed,
                   std::string("XbpClipboard:open: the clipboard ") +
                       (state_ == State::init ? "has not been created" : "has been destroyed"),
                   "open", Value(false));
  // Can be reached from created, or from open again.
  state_ = State::open;
  return Value(true);
}

Value XbpClipboard::close() {
  // Returns false, without an error, when the clipboard is not open.
  if (state_ != State::open) return Value(false);
  state_ = State::created;
  return Value(true);
}

Value XbpClipboard::destroy() {
  if (state_ == State::destroyed)
    return uiError(gen::kDestroyed, "XbpClipboard:destroy: the clipboard has been destroyed", "destroy");
  // Allowed from any state that is not destroyed, including init and open.
  state_ = State::destroyed;
  return Value(self());
}

Value XbpClipboard::getBuffer(const Value& format) {
  if (!ready("getBuffer")) return Value();
  // Any format other than 1 quietly gives NIL, whereas setBuffer raises an error for it.
  if (!format.isNum() || format.num() != clipformat::kText) return Value();  // only text is kept
  auto t = backend().clipboardText();
  return t ? Value(*t) : Value();
}

Value XbpClipboard::setBuffer(const Value& data, const Value& format) {
  if (!ready("setBuffer")) return Value(false);
  if (!format.isNum() || format.num() != clipformat::kText)
    return uiError(gen::kUnsupported, "XbpClipboard:setBuffer: only text (format 1) can be put on the clipboard",
                   "setBuffer", Value(false));
  if (!data.isChar())
    return uiError(gen::kArgument, "XbpClipboard:setBuffer: the data must be text, not of type " + ValType(data),
                   "setBuffer", Value(false));
  backend().setClipboardText(data.str());
  return Value(true);
}

Value XbpClipboard::clear() {
  if (!ready("clear")) return Value(false);
  backend().clearClipboard();
  return Value(true);
}

Value XbpClipboard::queryFormats() {
  if (!ready("queryFormats")) return Value();
  // Returns {1} while the backend holds text, and an empty array otherwise.
  if (backend().clipboardText()) return arrayValue({Value(clipformat::kText)});
  return arrayValue({});
}

}  // namespace xb
