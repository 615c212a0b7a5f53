/*
 * Implements the class descriptors and native event reactions of static parts, push buttons, tab
 * pages and scroll bars. Each staticClass builds its descriptor once, as a function-local static
 * on top of XbpWindow's. Its fields are registered with XbpWindow::invalidate beside them, and its
 * factory creates the part. Every event handler first checks usable, then does the part's own
 * reaction, and then runs the application's slot block with the same arguments. The reaction is
 * mostly posting an application event such as activate, tabActivate or scroll. Posting rather than
 * calling means the follow-up arrives through the normal event loop after the current handler has
 * returned.
 */
#include "ui/parts.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "ui/events.h"
#include "ui/keys.h"

namespace xb {

namespace {
template <class T>
T& as(Object& o) {
  // An unchecked cast, valid only because each descriptor's lambdas are called with objects of
  // that descriptor's class.
  return static_cast<T&>(o);
}
}  // namespace

// ---- XbpStatic ----

const ClassDesc& XbpStatic::staticClass() {
  static const ClassDesc d("XbpStatic", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.member(
         "caption", [](Object& o) { return as<XbpStatic>(o).caption(); },
         [](Object& o, const Value& v) { as<XbpStatic>(o).setCaption(v); })
        .field("type", &XbpStatic::type, &XbpWindow::invalidate)
        .field("options", &XbpStatic::options, &XbpWindow::invalidate)
        .method("setCaption", [](Object& o, Args a) { return as<XbpStatic>(o).setCaption(a[0]); })
        .factory([] { return std::make_shared<XbpStatic>(); });
  });
  return d;
}

Value XbpStatic::setCaption(const Value& caption) {
  // An unusable part returns false and keeps its old caption. Any value is stored, but labelText
  // reports only text captions.
  if (!usable("setCaption")) return Value(false);
  caption_ = caption;
  invalidate();
  return Value(true);
}

// ---- XbpPushButton ----

const ClassDesc& XbpPushButton::staticClass() {
  static const ClassDesc d("XbpPushButton", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.member(
         "caption", [](Object& o) { return as<XbpPushButton>(o).caption(); },
         [](Object& o, const Value& v) { as<XbpPushButton>(o).setCaption(v); })
        .field("default", &XbpPushButton::isDefault, &XbpWindow::invalidate)
        .field("border", &XbpPushButton::border, &XbpWindow::invalidate)
        .method("setCaption", [](Object& o, Args a) { return as<XbpPushButton>(o).setCaption(a[0]); })
        .factory([] { return std::make_shared<XbpPushButton>(); });
  });
  return d;
}

Value XbpPushButton::setCaption(const Value& caption) {
  if (!usable("setCaption")) return Value(false);
  caption_ = caption;
  invalidate();
  return Value(true);
}

Value XbpPushButton::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  if (mp1.isNum() && isEnabled()) {
    int k = static_cast<int>(mp1.num());
    // Space activates any enabled button. Enter does so only when the keyboard slot is NIL,
    // leaving Enter to the application's own block otherwise. The activation is posted, so the
    // slot below still runs first.
    if (k == key::kSpace || (k == key::kEnter && slot(Slot::keyboard).isNil()))
      PostAppEvent(ev::kActivate, Value(), Value(), selfValue());
  }
  return runSlot(Slot::keyboard, mp1, mp2);
}

Value XbpPushButton::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  // Only marks the press and repaints; activation waits for the release.
  pressed_ = true;
  invalidate();
  return runSlot(Slot::lbDown, mp1, mp2);
}

Value XbpPushButton::lbUp(const Value& mp1, const Value& mp2) {
  if (!usable("lbUp")) return Value();
  // Activates only when the press started on this button and the release point lies inside 0..w by
  // 0..h of the part while it is enabled. The pressed state is cleared either way, so dragging off
  // and releasing cancels the click.
  if (pressed_) {
    pressed_ = false;
    invalidate();
    auto p = pointOf(mp1);
    if (p && Rect{0, 0, size_.w, size_.h}.contains(*p) && isEnabled())
      PostAppEvent(ev::kActivate, Value(), Value(), selfValue());
  }
  return runSlot(Slot::lbUp, mp1, mp2);
}

// Runs only the application's activate slot; the posted activate event from the key and mouse
// handlers ends up here.
Value XbpPushButton::activate(const Value& mp1, const Value& mp2) {
  if (!usable("activate")) return Value();
  return runSlot(Slot::activate, mp1, mp2);
}

// ---- XbpTabPage ----

const ClassDesc& XbpTabPage::staticClass() {
  static const ClassDesc d("XbpTabPage", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.field("caption", &XbpTabPage::caption, &XbpWindow::invalidate)
        .field("tabHeight", &XbpTabPage::tabHeight, &XbpWindow::invalidate)
        .member("minimized", [](Object& o) { return Value(as<XbpTabPage>(o).minimized()); })
        .method("minimize", [](Object& o, Args) { return as<XbpTabPage>(o).minimize(); })
        .method("maximize", [](Object& o, Args) { return as<XbpTabPage>(o).maximize(); })
        .factory([] { return std::make_shared<XbpTabPage>(); });
  });
  return d;
}

// Counts living tab-page children of the parent in order, so for children page, static, this page
// the result is 2. The result is 0 without a parent or when this page is not among them.
int XbpTabPage::tabIndex() const {
  auto p = parent_.lock();
  if (!p) return 0;
  int n = 0;
  for (auto& k : p->children()) {
    if (k->isDestroyed() || !k->isDerivedFrom("XbpTabPage")) continue;
    ++n;
    if (k.get() == this) return n;
  }
  return 0;
}

Value XbpTabPage::minimize() {
  if (!usable("minimize")) return Value(false);
  if (!minimized_) {
    minimized_ = true;
    // Only the change from shown to minimized reports the part as going out of sight; repeated
    // calls do nothing more.
    partGoesOutOfSight(selfRef());
    invalidate();
  }
  return Value(true);
}

Value XbpTabPage::maximize() {
  if (!usable("maximize")) return Value(false);
  if (minimized_) {
    minimized_ = false;
    invalidate();
  }
  return Value(true);
}

Value XbpTabPage::toFront() {
  Value r = XbpWindow::toFront();
  // When the base toFront fails, its result is passed on and no sibling is touched.
  if (!r.isTrue()) return r;
  maximize();
  // Every other living tab page of the same parent is minimized, so only this page shows its
  // contents.
  if (auto p = parent_.lock()) {
    for (auto& k : p->children())
      if (k.get() != this && !k->isDestroyed())
        if (auto page = std::dynamic_pointer_cast<XbpTabPage>(k)) page->minimize();
  }
  return Value(true);
}

Value XbpTabPage::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  auto p = pointOf(mp1);
  auto par = parent_.lock();
  // The tab strip is the top tabHeight pixels, since y grows upwards.
  if (p && par && p->y >= size_.h - tabHeight) {
    // Tabs are kTabWidth wide from x = 0: x = 100 gives floor(100 / 90) + 1 = 2. A click past the
    // last tab matches no page and posts nothing.
    int idx = static_cast<int>(std::floor(p->x / kTabWidth)) + 1;
    for (auto& k : par->children()) {
      auto page = std::dynamic_pointer_cast<XbpTabPage>(k);
      if (page && !page->isDestroyed() && page->tabIndex() == idx) {
        PostAppEvent(ev::kTabActivate, Value(), Value(), Value(page));
        break;
      }
    }
  }
  return runSlot(Slot::lbDown, mp1, mp2);
}

// ---- XbpScrollBar ----

const ClassDesc& XbpScrollBar::staticClass() {
  static const ClassDesc d("XbpScrollBar", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.field("horizontal", &XbpScrollBar::horizontal, &XbpWindow::invalidate)
        .field("pageSize", &XbpScrollBar::pageSize, &XbpWindow::invalidate)
        .method("setRange", [](Object& o, Args a) { return as<XbpScrollBar>(o).setRange(a[0]); })
        .method("setData", [](Object& o, Args a) { return as<XbpScrollBar>(o).setData(a); })
        .method("getData", [](Object& o, Args) { return as<XbpScrollBar>(o).getData(); })
        .factory([] { return std::make_shared<XbpScrollBar>(); });
  });
  return d;
}

Value XbpScrollBar::setRange(const Value& range) {
  if (!usable("setRange")) return Value();
  Value old = arrayValue({Value(min_), Value(max_)});
  // The range is read as a point, with x as min and y as max. Fractions are truncated when stored.
  auto r = pointOf(range);
  if (!r || r->y < r->x)
    return uiError(gen::kArgument, "XbpScrollBar:setRange: the range must be {min, max} with min <= max", "setRange", old);
  min_ = static_cast<int>(r->x);
  max_ = static_cast<int>(r->y);
  // The position follows the range: with pos 1 and range {10, 20} it becomes 10.
  pos_ = std::clamp(pos_, min_, max_);
  invalidate();
  return old;
}

Value XbpScrollBar::setData(Args a) {
  if (!usable("setData")) return Value(false);
  if (a.empty() || !a[0].isNum())
    return uiError(gen::kArgument, "XbpScrollBar:setData: the position must be a number", "setData", Value(false));
  // Out-of-range positions are clamped, not rejected.
  pos_ = std::clamp(static_cast<int>(a[0].num()), min_, max_);
  invalidate();
  return Value(true);
}

void XbpScrollBar::moveTo(int pos, int command) {
  pos_ = std::clamp(pos, min_, max_);
  invalidate();
  // The posted position is the clamped one: at 95 in 1..100, PgDn with pageSize 10 posts {100,
  // kPageDown}.
  PostAppEvent(ev::kScroll, arrayValue({Value(pos_), Value(command)}), Value(), selfValue());
}

Value XbpScrollBar::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  if (mp1.isNum()) {
    int k = static_cast<int>(mp1.num());
    // A horizontal bar uses Left and Right, a vertical bar Up and Down.
    int back = horizontal ? key::kLeft : key::kUp, fwd = horizontal ? key::kRight : key::kDown;
    if (k == back) moveTo(pos_ - 1, scrollcmd::kLineUp);
    else if (k == fwd) moveTo(pos_ + 1, scrollcmd::kLineDown);
    else if (k == key::kPgUp) moveTo(pos_ - pageSize, scrollcmd::kPageUp);
    else if (k == key::kPgDn) moveTo(pos_ + pageSize, scrollcmd::kPageDown);
    else if (k == key::kHome) moveTo(min_, scrollcmd::kTop);
    else if (k == key::kEnd) moveTo(max_, scrollcmd::kBottom);
  }
  return runSlot(Slot::keyboard, mp1, mp2);
}

Value XbpScrollBar::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  if (auto p = pointOf(mp1)) {
    // Clicks before the middle page back, after it page on (y grows upwards).
    bool before = horizontal ? p->x < size_.w / 2 : p->y > size_.h / 2;
    if (before) moveTo(pos_ - pageSize, scrollcmd::kPageUp);
    else moveTo(pos_ + pageSize, scrollcmd::kPageDown);
  }
  return runSlot(Slot::lbDown, mp1, mp2);
}

}  // namespace xb
