/*
 * Implements the list box and the combo box. The list box keeps its items as texts in `items_`,
 * the marking as a set of 1-based item numbers in `marked_`, a cursor item (`cursor_`, 0 when
 * there is none) and the first shown row (`top_`). The item methods shift the marking and the
 * cursor so they keep naming the same items. User input goes through `markByUser`, which posts
 * `itemMarked`, while Enter and double clicks post `itemSelected`. When the event loop later
 * dispatches those events, the handlers run the slots and then `notify`. The combo box owns an
 * edit line and a list box as children, lays them out, and learns of list events through `notify`.
 * It copies the chosen text into the edit line and opens or closes the drop-down list through
 * `listBoxFocus`.
 */
#include "ui/listbox.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "ui/events.h"
#include "ui/keys.h"
#include "ui/sle.h"

namespace xb {

namespace {
// These casts are unchecked. The method lambdas below apply them to the object that the descriptor
// of that class dispatches to.
XbpListBox& L(Object& o) { return static_cast<XbpListBox&>(o); }
XbpComboBox& CB(Object& o) { return static_cast<XbpComboBox&>(o); }
}  // namespace

const ClassDesc& XbpListBox::staticClass() {
  static const ClassDesc d("XbpListBox", &XbpWindow::staticClass(), [](ClassDesc& c) {
    c.field("dataLink", &XbpListBox::dataLink)
        .field("markMode", &XbpListBox::markMode)
        .field("horizScroll", &XbpListBox::horizScroll, &XbpWindow::invalidate)
        .field("vertScroll", &XbpListBox::vertScroll, &XbpWindow::invalidate)
        .method("addItem", [](Object& o, Args a) { return L(o).addItem(a[0]); })
        .method("insItem", [](Object& o, Args a) { return L(o).insItem(a[0], a[1]); })
        .method("delItem", [](Object& o, Args a) { return L(o).delItem(a[0]); })
        .method("getItem", [](Object& o, Args a) { return L(o).getItem(a[0]); })
        .method("setItem", [](Object& o, Args a) { return L(o).setItem(a[0], a[1]); })
        .method("clear", [](Object& o, Args) { return L(o).clear(); })
        .method("numItems", [](Object& o, Args) { return L(o).numItems(); })
        .method("getData", [](Object& o, Args a) { return L(o).getData(a); })
        .method("setData", [](Object& o, Args a) { return L(o).setData(a); })
        .method("getTopItem", [](Object& o, Args) { return L(o).getTopItem(); })
        .method("setTopItem", [](Object& o, Args a) { return L(o).setTopItem(a[0]); })
        .method("getVisibleItems", [](Object& o, Args) { return L(o).getVisibleItems(); })
        .method("getItemsHeight", [](Object& o, Args) { return L(o).getItemsHeight(); })
        .method("setItemsHeight", [](Object& o, Args a) { return L(o).setItemsHeight(a[0]); })
        .method("setColumnWidth", [](Object& o, Args a) { return L(o).setColumnWidth(a[0]); })
        .method("getColumnWidth", [](Object& o, Args) { return L(o).getColumnWidth(); })
        .method("setTabStops", [](Object& o, Args a) { return L(o).setTabStops(a[0]); })
        .method("getTabStops", [](Object& o, Args) { return L(o).getTabStops(); })
        .factory([] { return std::make_shared<XbpListBox>(); });
  });
  return d;
}

// ---- items ----

bool XbpListBox::validItem(const Value& n, const char* method, bool allowAppend) {
  // Item numbers are whole numbers from 1 to the count, or up to count + 1 when appending is
  // allowed. With 3 items, `insItem(4, …)` passes and appends, while `delItem(4)` reports "there
  // is no item 4 (3 items)". A number that is not whole, such as 2.5, also fails the check; its
  // text then shows the truncated 2.
  int count = static_cast<int>(items_.size());
  int hi = allowAppend ? count + 1 : count;
  if (n.isNum() && n.num() >= 1 && n.num() <= hi && n.num() == std::floor(n.num())) return true;
  std::string what = n.isNum() ? std::to_string(static_cast<long long>(n.num())) : "of type " + ValType(n);
  uiError(gen::kBound, className() + ":" + method + ": there is no item " + what + " (" + std::to_string(count) +
                           " items)",
          method);
  return false;
}

Value XbpListBox::addItem(const Value& text) {
  // On success the new count is returned, which is also the number of the added item.
  if (!usable("addItem")) return Value(0);
  if (!text.isChar())
    return uiError(gen::kArgument, className() + ":addItem: the item must be text, not of type " + ValType(text),
                   "addItem", numItems());
  items_.push_back(text.str());
  invalidate();
  return numItems();
}

Value XbpListBox::insItem(const Value& n, const Value& text) {
  if (!usable("insItem")) return Value(false);
  if (!validItem(n, "insItem", true)) return Value(false);
  if (!text.isChar())
    return uiError(gen::kArgument, className() + ":insItem: the item must be text", "insItem", Value(false));
  int k = static_cast<int>(n.num());
  // Marks at or after the insertion point move up by one. With marks {2,5}, inserting at 3 gives
  // {2,6}. The cursor moves the same way.
  items_.insert(items_.begin() + (k - 1), text.str());
  std::set<int> m;
  for (int i : marked_) m.insert(i >= k ? i + 1 : i);
  marked_ = std::move(m);
  if (cursor_ >= k) ++cursor_;
  invalidate();
  return Value(true);
}

Value XbpListBox::delItem(const Value& n) {
  if (!usable("delItem")) return Value(false);
  if (!validItem(n, "delItem")) return Value(false);
  int k = static_cast<int>(n.num());
  items_.erase(items_.begin() + (k - 1));
  // The deleted item's mark is dropped and higher marks move down. With marks {2,4,6}, deleting 4
  // gives {2,5}.
  std::set<int> m;
  for (int i : marked_)
    if (i != k) m.insert(i > k ? i - 1 : i);
  marked_ = std::move(m);
  // A cursor after the deleted item moves down. A cursor on the deleted last item also steps back:
  // with 3 items and the cursor on 3, deleting 3 leaves the cursor on 2, and deleting the only
  // item leaves 0. A cursor on a deleted middle item stays at that number, which now names the
  // next item.
  if (cursor_ > k || cursor_ > static_cast<int>(items_.size())) --cursor_;
  // The top row is clamped to the new count, but never below 1, even when the list is now empty.
  if (top_ > std::max(1, static_cast<int>(items_.size()))) top_ = std::max(1, static_cast<int>(items_.size()));
  invalidate();
  return Value(true);
}

Value XbpListBox::getItem(const Value& n) {
  if (!usable("getItem")) return Value();
  if (!validItem(n, "getItem")) return Value();
  return Value(items_[static_cast<size_t>(n.num()) - 1]);
}

Value XbpListBox::setItem(const Value& n, const Value& text) {
  if (!usable("setItem")) return Value(false);
  if (!validItem(n, "setItem")) return Value(false);
  if (!text.isChar())
    return uiError(gen::kArgument, className() + ":setItem: the item must be text", "setItem", Value(false));
  items_[static_cast<size_t>(n.num()) - 1] = text.str();
  invalidate();
  return Value(true);
}

Value XbpListBox::clear() {
  if (!usable("clear")) return Value(false);
  items_.clear();
  marked_.clear();
  // A cursor of 0 stands for no cursor, and the top row returns to 1 although there are no items.
  cursor_ = 0;
  top_ = 1;
  invalidate();
  return Value(true);
}

// ---- marking ----

Value XbpListBox::getData(Args) {
  if (!usable("getData")) return Value();
  // Iterating the std::set yields the marked numbers in ascending order, whatever order they were
  // marked in.
  std::vector<Value> v;
  for (int i : marked_) v.emplace_back(i);
  Value arr(makeArray(std::move(v)));
  if (!dataLink.isNil()) Eval(dataLink, {arr});
  return arr;
}

Value XbpListBox::setData(Args a) {
  if (!usable("setData")) return Value(false);
  auto given = dataArgument(a, dataLink);
  if (!given) return Value(false);
  const Value& v = *given;
  std::vector<Value> wanted;
  // A single number or an array of numbers is accepted. NIL gives an empty marking, so it unmarks
  // everything.
  if (v.isNum()) wanted.push_back(v);
  else if (v.isArray()) wanted = v.array()->items();
  else if (!v.isNil())
    return uiError(gen::kArgument, className() + ":setData: the marking must be an item number or an array of them",
                   "setData", Value(false));
  std::set<int> m;
  for (auto& w : wanted) {
    // An invalid entry raises its error and is skipped, and the remaining entries are still used.
    // In single mode only the first valid entry is kept.
    if (!validItem(w, "setData")) continue;
    m.insert(static_cast<int>(w.num()));
    if (markMode == markmode::kSingle) break;
  }
  marked_ = std::move(m);
  // With an empty marking the cursor keeps its old value. Otherwise it moves to the lowest marked
  // item, which is scrolled into view.
  if (!marked_.empty()) {
    cursor_ = *marked_.begin();
    keepVisible(cursor_);
  }
  invalidate();
  return Value(true);
}

// The count of whole rows, at least 1. For example, a height of 100 with an item height of 16
// gives 6.
int XbpListBox::visibleRows() const { return std::max(1, static_cast<int>(std::floor(size_.h / itemHeight_))); }

// Scrolls as little as needed. With top 1, 6 rows and item 9, the top row becomes 4.
void XbpListBox::keepVisible(int item) {
  if (item < 1) return;
  if (item < top_) top_ = item;
  int rows = visibleRows();
  if (item >= top_ + rows) top_ = item - rows + 1;
}

Value XbpListBox::setTopItem(const Value& n) {
  if (!usable("setTopItem")) return Value(false);
  if (!validItem(n, "setTopItem")) return Value(false);
  // Any valid item may become the top row. Unlike the wheel, this does not limit it so that the
  // last page stays full.
  top_ = static_cast<int>(n.num());
  invalidate();
  return Value(true);
}

Value XbpListBox::setItemsHeight(const Value& h) {
  if (!usable("setItemsHeight")) return Value(false);
  // A positive height is required because visibleRows and itemAt divide by it.
  if (!h.isNum() || h.num() <= 0)
    return uiError(gen::kArgument, className() + ":setItemsHeight: the height must be a positive number",
                   "setItemsHeight", Value(false));
  itemHeight_ = h.num();
  invalidate();
  return Value(true);
}

Value XbpListBox::setColumnWidth(const Value& w) {
  if (!usable("setColumnWidth")) return Value(false);
  // Zero is accepted; only negative widths or non-numbers are refused.
  if (!w.isNum() || w.num() < 0)
    return uiError(gen::kArgument, className() + ":setColumnWidth: the width must be a number", "setColumnWidth",
                   Value(false));
  columnWidth_ = w.num();
  invalidate();
  return Value(true);
}

Value XbpListBox::setTabStops(const Value& stops) {
  if (!usable("setTabStops")) return Value(false);
  if (!stops.isArray())
    return uiError(gen::kArgument, className() + ":setTabStops: the tab stops must be an array of numbers",
                   "setTabStops", Value(false));
  std::vector<double> t;
  // A single non-number refuses the whole array and leaves the old tab stops in place.
  for (auto& s : stops.array()->items()) {
    if (!s.isNum())
      return uiError(gen::kArgument, className() + ":setTabStops: the tab stops must be an array of numbers",
                     "setTabStops", Value(false));
    t.push_back(s.num());
  }
  tabStops_ = std::move(t);
  invalidate();
  return Value(true);
}

Value XbpListBox::getTabStops() const {
  std::vector<Value> v;
  for (double d : tabStops_) v.emplace_back(d);
  return Value(makeArray(std::move(v)));
}

// Returns 0 for a point outside the part or below the last item.
int XbpListBox::itemAt(Point local) const {
  if (local.y < 0 || local.y >= size_.h || local.x < 0 || local.x >= size_.w) return 0;
  // Pixel rows counted from the top as the backends map them (the top row is y = h - 1), so
  // the bottom edge (y = 0) is the last shown row, never the hidden item below it.
  double fromTop = std::max(0.0, size_.h - 1 - local.y);
  // With a height of 100 and an item height of 16, y = 99 gives row 0 (item `top_`), and y = 0
  // gives fromTop 99, which is row 6 (item `top_` + 6).
  int row = static_cast<int>(std::floor(fromTop / itemHeight_));
  int item = top_ + row;
  return item >= 1 && item <= static_cast<int>(items_.size()) ? item : 0;
}

void XbpListBox::markByUser(int item) {
  int count = static_cast<int>(items_.size());
  if (count == 0) return;
  // Clamping lets PgDn or PgUp past an end mark the last or first item.
  item = std::clamp(item, 1, count);
  // Only mouse presses in multiple mode toggle a single item. Keys, and every mark in single mode,
  // replace the whole marking with this item.
  if (markMode == markmode::kMultiple && lastByMouse_) {
    if (!marked_.erase(item)) marked_.insert(item);
  } else {
    marked_ = {item};
  }
  cursor_ = item;
  keepVisible(item);
  invalidate();
  // The event is queued for this part. itemMarked, and through it the combo box's `notify`, runs
  // only when the event loop takes the event.
  PostAppEvent(ev::kItemMarked, Value(), Value(), selfValue());
}

Value XbpListBox::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  if (mp1.isNum() && !items_.empty()) {
    int k = static_cast<int>(mp1.num());
    // With no cursor (0), Down and Up both mark item 1, and PgUp is clamped to 1.
    int cur = cursor_ ? cursor_ : 0;
    int rows = visibleRows();
    lastByMouse_ = false;
    switch (k) {
      case key::kDown: markByUser(cur + 1); break;
      case key::kUp: markByUser(cur > 1 ? cur - 1 : 1); break;
      case key::kPgDn: markByUser(cur + rows); break;
      case key::kPgUp: markByUser(cur - rows); break;
      case key::kHome: markByUser(1); break;
      case key::kEnd: markByUser(static_cast<int>(items_.size())); break;
      case key::kEnter:
        // Enter posts itemSelected only when something is marked. Every key, whether handled above
        // or not, still reaches the keyboard slot.
        if (!marked_.empty()) PostAppEvent(ev::kItemSelected, Value(), Value(), selfValue());
        break;
      default: break;
    }
  }
  return runSlot(Slot::keyboard, mp1, mp2);
}

Value XbpListBox::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  if (auto p = pointOf(mp1)) {
    // Presses outside every item change nothing, but the slot still runs.
    if (int item = itemAt(*p)) {
      lastByMouse_ = true;
      markByUser(item);
    }
  }
  return runSlot(Slot::lbDown, mp1, mp2);
}

Value XbpListBox::lbDblClick(const Value& mp1, const Value& mp2) {
  if (!usable("lbDblClick")) return Value();
  if (auto p = pointOf(mp1)) {
    if (int item = itemAt(*p)) {
      // The second press landed on another item than the first: it marks that item as a
      // press would, so itemMarked tells of the change before itemSelected.
      lastByMouse_ = true;
      // An item that is already marked is not passed to markByUser. In multiple mode that would
      // toggle its mark off right before it is selected.
      if (!marked_.count(item)) markByUser(item);
      PostAppEvent(ev::kItemSelected, Value(), Value(), selfValue());
    }
  }
  return runSlot(Slot::lbDblClick, mp1, mp2);
}

Value XbpListBox::wheel(const Value& mp1, const Value& mp2) {
  if (!usable("wheel")) return Value();
  // mp2 {keys, delta}: 120 per notch, positive away from the user; three rows a notch.
  if (mp2.isArray() && mp2.array()->size() >= 2 && mp2.array()->items()[1].isNum()) {
    // One notch away from the user (+120) gives -3 rows, which scrolls up. A delta of -240 gives
    // +6. Partial notches truncate toward zero, so a delta of 60 gives -1.
    int rows = static_cast<int>(-mp2.array()->items()[1].num() / 120 * 3);
    // The top row is limited so the last page stays full. With 20 items and 6 rows, the top row
    // can be at most 15. The cursor and the marking are not moved.
    int maxTop = std::max(1, static_cast<int>(items_.size()) - visibleRows() + 1);
    top_ = std::clamp(top_ + rows, 1, maxTop);
    invalidate();
  }
  return runSlot(Slot::wheel, mp1, mp2);
}

WindowRef XbpListBox::dropDownFrom() const {
  // This is a weak reference, so an opener that has been destroyed yields no part.
  auto from = dropDownFrom_.lock();
  return from && !from->isDestroyed() ? from : nullptr;
}

void XbpListBox::closeDropDown() {
  auto from = dropDownFrom();
  // The focus goes back to the opener only when it can still take the focus. Otherwise it goes to
  // the list's own top-level window, but never to the desktop or to a disabled window.
  if (from && from->isCreated() && from->isEnabled() && from->isVisible()) {
    SetAppFocus(Value(from));
    return;
  }
  auto top = topLevel();
  if (top && top != AppDesktop() && top->isEnabled()) SetAppFocus(Value(top));
}

Value XbpListBox::itemMarked(const Value& mp1, const Value& mp2) {
  if (!usable("itemMarked")) return Value();
  // The slot runs before `notify`. A combo box therefore sees the list's marking only after the
  // list's own slot has run.
  callSlot(Slot::itemMarked, mp1, mp2);
  if (notify) notify(ev::kItemMarked);
  return selfValue();
}

Value XbpListBox::itemSelected(const Value& mp1, const Value& mp2) {
  if (!usable("itemSelected")) return Value();
  callSlot(Slot::itemSelected, mp1, mp2);
  if (notify) notify(ev::kItemSelected);
  return selfValue();
}

// ---- combo box ----

const ClassDesc& XbpComboBox::staticClass() {
  static const ClassDesc d("XbpComboBox", &XbpWindow::staticClass(), [](ClassDesc& c) {
    // Before init these members give NIL, because the children do not exist yet.
    c.member("XbpSLE", [](Object& o) { return CB(o).sle() ? Value(CB(o).sle()) : Value(); })
        .member("XbpListBox", [](Object& o) { return CB(o).listBox() ? Value(CB(o).listBox()) : Value(); })
        .field("type", &XbpComboBox::type, &XbpWindow::invalidate)
        .field("dataLink", &XbpComboBox::dataLink)
        .method("setData", [](Object& o, Args a) { return CB(o).setData(a); })
        .method("getData", [](Object& o, Args a) { return CB(o).getData(a); })
        .method("listBoxFocus", [](Object& o, Args a) { return CB(o).listBoxFocus(a[0]); });
    // The list methods work on the list part.
    for (const char* m : {"addItem", "insItem", "delItem", "getItem", "setItem", "clear", "numItems", "getTopItem",
                          "setTopItem", "getVisibleItems", "getItemsHeight", "setItemsHeight", "setColumnWidth",
                          "setTabStops", "getTabStops"}) {
      std::string name = m;
      // The list methods are forwarded by name to the child list. They return NIL when there is no
      // list.
      c.method(name, [name](Object& o, Args a) {
        auto l = CB(o).listBox();
        return l ? l->call(name, a) : Value();
      });
    }
    c.factory([] { return std::make_shared<XbpComboBox>(); });
  });
  return d;
}

Value XbpComboBox::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                        const Value& presParam, const Value& visible) {
  Value r = XbpWindow::init(parent, owner, pos, size, presParam, visible);
  // The children are made only once, so a second init keeps the existing children and their items.
  // The list starts hidden.
  if (!sle_) {
    sle_ = std::make_shared<XbpSle>();
    sle_->init(selfValue());
    list_ = std::make_shared<XbpListBox>();
    list_->init(selfValue(), Value(), Value(), Value(), Value(), Value(false));
    // Tab reaches the combo box, which passes keys on; its parts are no stops of their own.
    sle_->tabStop = false;
    list_->tabStop = false;
  }
  return r;
}

Value XbpComboBox::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                          const Value& presParam, const Value& visible) {
  if (!usable("create")) return Value();
  // init runs here when it has not run before, so create also works without a prior init.
  if (!sle_) XbpComboBox::init();
  XbpWindow::create(parent, owner, pos, size, presParam, visible);
  // When creation fails, the children are not created.
  if (!isCreated()) return selfValue();
  sle_->create(selfValue());
  // Only a simple combo box shows its list from the start. The drop-down types create it hidden
  // until listBoxFocus opens it.
  list_->create(selfValue(), Value(), Value(), Value(), Value(), Value(type == combotype::kSimple));
  layout();
  sle_->setFocusProxy(selfRef());
  list_->setFocusProxy(selfRef());
  if (type == combotype::kDropDownList) sle_->editable = false;
  // The list keeps this callback while the combo box keeps the list. A weak capture therefore
  // avoids an ownership cycle between them.
  std::weak_ptr<XbpComboBox> weak = std::static_pointer_cast<XbpComboBox>(selfRef());
  list_->notify = [weak](int code) {
    if (auto c = weak.lock(); c && !c->isDestroyed()) c->onList(code);
  };
  return selfValue();
}

void XbpComboBox::layout() {
  if (!sle_ || !list_) return;
  // With the lower-left origin, the edit line sits at the top, at height min(kComboEditHeight, h).
  // Except in the simple type, a strip of kComboButtonWidth on its right is left free for the
  // button. The list fills everything below the edit line.
  double eh = std::min(kComboEditHeight, size_.h);
  double bw = type == combotype::kSimple ? 0 : kComboButtonWidth;
  sle_->setPos(pointValue(0, size_.h - eh));
  sle_->setSize(pointValue(std::max(0.0, size_.w - bw), eh));
  list_->setPos(pointValue(0, 0));
  list_->setSize(pointValue(size_.w, std::max(0.0, size_.h - eh)));
}

Value XbpComboBox::setSize(const Value& size) {
  Value r = XbpWindow::setSize(size);
  // The children are laid out again only when the resize succeeded.
  if (r.isTrue()) layout();
  return r;
}

Rect XbpComboBox::buttonRect() const {
  // The simple type has no button, so the empty rectangle contains no point.
  if (type == combotype::kSimple) return {};
  double eh = std::min(kComboEditHeight, size_.h);
  return {size_.w - kComboButtonWidth, size_.h - eh, kComboButtonWidth, eh};
}

bool XbpComboBox::hitsAt(Point local) const {
  // A closed drop-down reports a hit only on the strip of the edit line, not on the area below it.
  if (type == combotype::kSimple || dropped_) return true;
  return local.y >= size_.h - std::min(kComboEditHeight, size_.h);
}

std::string XbpComboBox::labelText() const { return sle_ ? sle_->text() : std::string(); }

Value XbpComboBox::setData(Args a) {
  if (!usable("setData")) return Value(false);
  auto given = dataArgument(a, dataLink);
  if (!given) return Value(false);
  // The value always goes to the edit line; the list's marking is not changed.
  return sle_->setData({*given});
}

Value XbpComboBox::getData(Args) {
  if (!usable("getData")) return Value();
  // The result is the text of the edit line, not a list item number.
  Value t(sle_->text());
  if (!dataLink.isNil()) Eval(dataLink, {t});
  return t;
}

Value XbpComboBox::listBoxFocus(const Value& open) {
  if (!usable("listBoxFocus")) return Value(false);
  // A simple combo box's list is always shown, so it reports true and changes nothing.
  if (type == combotype::kSimple) return Value(true);
  // An argument that is not logical, or one equal to the current state, only returns the state.
  if (open.isLogical() && open.logical() != dropped_) {
    dropped_ = open.logical();
    if (dropped_) {
      // The list marks the item that the edit line shows, if there is one.
      const auto& items = list_->items();
      // Matching is by exact text. When nothing matches, the list keeps its old marking.
      auto it = std::find(items.begin(), items.end(), sle_->text());
      if (it != items.end()) list_->setData({Value(static_cast<int>(it - items.begin()) + 1)});
      XbpWindow::toFront();  // the open list lies over the parts below the combo box
      list_->show();
    } else {
      list_->hide();
    }
    invalidate();
  }
  return Value(dropped_);
}

// Numbers outside the list, including 0, are ignored and leave the edit line unchanged.
void XbpComboBox::takeItem(int item) {
  if (item < 1 || item > static_cast<int>(list_->items().size())) return;
  sle_->setData({Value(list_->items()[static_cast<size_t>(item) - 1])});
  // The whole copied text is marked, from position 1 up to just past its end.
  sle_->setMarked(arrayValue({Value(1), Value(static_cast<int>(sle_->text().size()) + 1)}));
}

void XbpComboBox::onList(int code) {
  // onList reads the list's marking after the list's event handler has run.
  int item = list_->firstMarked();
  if (code == ev::kItemMarked) {
    takeItem(item);
    PostAppEvent(ev::kItemMarked, Value(), Value(), selfValue());
    // A mouse mark in the open list picks the item: the list closes and itemSelected is posted. A
    // keyboard mark only copies the text, so arrow keys browse without closing the list.
    if (dropped_ && list_->lastMarkByMouse()) {
      listBoxFocus(Value(false));
      PostAppEvent(ev::kItemSelected, Value(), Value(), selfValue());
    }
  } else if (code == ev::kItemSelected) {
    takeItem(item);
    if (dropped_) listBoxFocus(Value(false));
    PostAppEvent(ev::kItemSelected, Value(), Value(), selfValue());
  }
}

Value XbpComboBox::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  // A key that works the drop-down list is used up by it, as by a desktop's open list: it
  // is not handed on to the keyboard slot, where Esc would close the whole dialog.
  bool usedUp = false;
  if (mp1.isNum()) {
    int k = static_cast<int>(mp1.num());
    // F4, Alt+Down and Alt+Up open or close the list.
    bool toggle = k == key::kF4 || k == key::virt(key::vk::kDown, key::kAlt) || k == key::virt(key::vk::kUp, key::kAlt);
    if (toggle && type != combotype::kSimple) {
      listBoxFocus(Value(!dropped_));
      usedUp = true;
    } else if (dropped_ && (k == key::kUp || k == key::kDown || k == key::kPgUp || k == key::kPgDn)) {
      list_->keyboard(mp1);  // the list marks; its notification copies the text
      usedUp = true;
    } else if (dropped_ && k == key::kEnter) {
      takeItem(list_->firstMarked());
      listBoxFocus(Value(false));
      PostAppEvent(ev::kItemSelected, Value(), Value(), selfValue());
      usedUp = true;
    } else if (dropped_ && k == key::kEsc) {
      listBoxFocus(Value(false));
      usedUp = true;
    } else if (k == key::kUp || k == key::kDown) {
      int count = static_cast<int>(list_->items().size());
      if (count > 0) {
        int cur = list_->firstMarked();
        int next = k == key::kDown ? std::min(cur + 1, count) : std::max(cur - 1, 1);
        if (cur == 0) next = 1;
        list_->setData({Value(next)});
        takeItem(next);
        PostAppEvent(ev::kItemMarked, Value(), Value(), selfValue());
      }
    } else if (sle_->isEnabled()) {
      sle_->nativeKey(k);  // a disabled edit line takes no keys, even through its combo box
    }
  }
  if (usedUp) {
    // `keyTaken_` is set for every key used up here.
    keyTaken_ = true;
    return selfValue();
  }
  return runSlot(Slot::keyboard, mp1, mp2);
}

Value XbpComboBox::lbDown(const Value& mp1, const Value& mp2) {
  if (!usable("lbDown")) return Value();
  // Only a press on the button opens or closes the list.
  if (auto p = pointOf(mp1); p && buttonRect().contains(*p)) listBoxFocus(Value(!dropped_));
  return runSlot(Slot::lbDown, mp1, mp2);
}

Value XbpComboBox::killInputFocus(const Value& mp1, const Value& mp2) {
  if (!usable("killInputFocus")) return Value();
  // The open list closes whenever the combo box loses the input focus.
  if (dropped_) listBoxFocus(Value(false));
  return XbpWindow::killInputFocus(mp1, mp2);
}

}  // namespace xb
