// List box and combo box.
//
// A list box holds text items (tab characters line the columns up at the tab stops) and a
// marking: the numbers of the marked items (1-based). The user marks by click or arrow
// keys, which raises itemMarked; a double click or Enter raises itemSelected. Marking by
// the program (setData) raises nothing.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/window.h"

namespace xb {

class XbpSle;

namespace markmode {
// Marking modes of a list box: one item, or several.
inline constexpr int kSingle = 1;
inline constexpr int kMultiple = 2;
}  // namespace markmode

// A list of text items the user marks and selects with keys and mouse; scrolls when the
// items do not fit.
class XbpListBox : public XbpWindow {
  XB_CLASS()
 public:
  XbpListBox() { tabStop = true; }

  // Items. addItem returns the new number of items; the others return true, or the text.
  // Item numbers out of range raise a run-time error naming the number.
  Value addItem(const Value& text);
  Value insItem(const Value& n, const Value& text);
  Value delItem(const Value& n);
  Value getItem(const Value& n);
  Value setItem(const Value& n, const Value& text);
  virtual Value clear();
  Value numItems() const { return Value(static_cast<int>(items_.size())); }

  // The marking: an array of item numbers. setData({k}) or setData(k) marks exactly that
  // item, setData({}) none; setData() takes the marking from dataLink.
  virtual Value getData(Args a = {});
  virtual Value setData(Args a);

  // The item shown at the top (1-based).
  Value getTopItem() const { return Value(top_); }
  // Scrolls so that item `n` is at the top.
  Value setTopItem(const Value& n);
  // How many items fit into the list at once.
  Value getVisibleItems() const { return Value(visibleRows()); }
  // The height of an item in pixels.
  Value getItemsHeight() const { return Value(itemHeight_); }
  // Sets the height of an item in pixels.
  Value setItemsHeight(const Value& h);
  // Sets the width of a column (for multi-column lists).
  Value setColumnWidth(const Value& w);
  // The width of a column.
  Value getColumnWidth() const { return Value(columnWidth_); }
  // Sets the tab stops of the items (pixel positions of the text after each tab).
  Value setTabStops(const Value& stops);
  // The tab stops as an array.
  Value getTabStops() const;

  // Native: click and arrow keys mark, double click and Enter select.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;
  Value lbDown(const Value& mp1, const Value& mp2 = {}) override;
  Value lbDblClick(const Value& mp1, const Value& mp2 = {}) override;
  Value wheel(const Value& mp1, const Value& mp2 = {}) override;
  Value itemMarked(const Value& mp1 = {}, const Value& mp2 = {}) override;
  Value itemSelected(const Value& mp1 = {}, const Value& mp2 = {}) override;
  bool takesFocusOnClick() const override { return true; }
  bool disablesChildren() const override { return false; }
  // The item under a point of the part, 0 when none.
  int itemAt(Point local) const;

  // Called by the itemMarked / itemSelected methods after the slot: lets a composite (the
  // combo box) follow its list. C++ only.
  std::function<void(int eventCode)> notify;

  // A list that drops down from another part (the edit line of the toolkit's combo-box
  // field, which is the list's sibling, not its parent). While such a list is shown and
  // holds the focus, a button pressed outside it and outside that part closes it as a
  // desktop closes a drop-down list: the focus goes back to that part, so the list's
  // killInputFocus runs. Null: an ordinary list. Held weakly. C++ only.
  void setDropDownFrom(const WindowRef& part) { dropDownFrom_ = part; }
  WindowRef dropDownFrom() const;
  // The focus leaves the open drop-down list: to the part it drops down from, or to the
  // list's window when that part cannot take it (disabled, hidden).
  void closeDropDown();

  // The block the list reads and writes its marked item through.
  Value dataLink;
  // kSingle or kMultiple.
  int markMode = markmode::kSingle;
  // Whether the list has a horizontal and a vertical scroll bar.
  bool horizScroll = false;
  bool vertScroll = true;

  // ---- read by the renderer ----
  // The items' texts.
  const std::vector<std::string>& items() const { return items_; }
  // Numbers of the marked items (1-based).
  const std::set<int>& marked() const { return marked_; }
  // The first marked item, 0 when none is.
  int firstMarked() const { return marked_.empty() ? 0 : *marked_.begin(); }
  int cursorItem() const { return cursor_; }  // the item the keyboard stands on
  // The item shown at the top (1-based).
  int topItem() const { return top_; }
  // The height of an item in pixels.
  double itemHeight() const { return itemHeight_; }
  // The tab stops in pixels.
  const std::vector<double>& tabStops() const { return tabStops_; }
  // How many items fit into the list at once.
  int visibleRows() const;
  // Whether the last marking by the user came from the mouse (a click) or from a key.
  bool lastMarkByMouse() const { return lastByMouse_; }

 protected:
  bool validItem(const Value& n, const char* method, bool allowAppend = false);
  void markByUser(int item);
  void keepVisible(int item);

  std::vector<std::string> items_;
  std::set<int> marked_;
  int cursor_ = 0;
  int top_ = 1;
  double itemHeight_ = 16;
  double columnWidth_ = 0;
  std::vector<double> tabStops_;
  bool lastByMouse_ = false;
  WeakWindow dropDownFrom_;
};

namespace combotype {
inline constexpr int kSimple = 1;        // list always shown
inline constexpr int kDropDown = 2;      // list opens below the edit line
inline constexpr int kDropDownList = 3;  // as 2, the edit line cannot be typed into
}  // namespace combotype

// A combo box: an edit line (member XbpSLE) over a list (member XbpListBox), with a
// drop-down button at the right end of the edit line. The combo box holds the focus; keys
// go to its edit line unless they work the list (F4 / Alt+Down open or close it, Up and
// Down step through the items, Enter and Esc close an open list).
inline constexpr double kComboEditHeight = 20;
inline constexpr double kComboButtonWidth = 16;

// The runtime's own combo box: an edit line (sle()) and a list (listBox()), dropped down
// by a button unless its type shows the list always.
class XbpComboBox : public XbpWindow {
  XB_CLASS()
 public:
  XbpComboBox() { tabStop = true; }

  Value init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
             const Value& size = {}, const Value& presParam = {},
             const Value& visible = {}) override;
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
               const Value& size = {}, const Value& presParam = {},
               const Value& visible = {}) override;
  Value setSize(const Value& size) override;

  // The edit line.
  std::shared_ptr<XbpSle> sle() const { return sle_; }
  // The list.
  std::shared_ptr<XbpListBox> listBox() const { return list_; }

  // The edit line's text.
  virtual Value setData(Args a);
  virtual Value getData(Args a = {});

  // Opens (true) or closes (false) the list; returns whether it is open.
  Value listBoxFocus(const Value& open);
  bool isDropped() const { return dropped_; }

  // Keys: F4, Alt+Down and Alt+Up open and close the list; while it is open the arrows and
  // page keys move in it, Enter takes the marked item and Esc closes it.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;
  // A click on the button opens or closes the list.
  Value lbDown(const Value& mp1, const Value& mp2 = {}) override;
  // Losing the focus closes the list.
  Value killInputFocus(const Value& mp1 = {}, const Value& mp2 = {}) override;
  bool takesFocusOnClick() const override { return true; }
  bool hitsAt(Point local) const override;
  std::string labelText() const override;

  // The style (combotype): simple, drop-down, or drop-down list.
  int type = combotype::kDropDown;
  // The block the edit line's value is read and written through.
  Value dataLink;

  // Read by the renderer: the drop-down button, part-relative.
  Rect buttonRect() const;

 protected:
  void layout();
  void takeItem(int item);
  void onList(int eventCode);

  std::shared_ptr<XbpSle> sle_;
  std::shared_ptr<XbpListBox> list_;
  bool dropped_ = false;
};

}  // namespace xb
