// ComboBoxGet: a data-entry field with a drop-down list of suggested values. The object is
// the edit part (an XbpGet bound to a variable); it owns a push button inside its edit
// line that opens and closes the list, and a list box beside it (a child of the field's
// parent) whose items are offered as texts. Marking or choosing an item copies its whole
// text into the edit part with SetData; the bound variable is written only when the field
// is left, as for any edit field.
//
// Styles (`Type`): 1 list always shown, no button; 2 drop-down (the default); 3 drop-down
// with the edit part disabled, so the value changes only through the list.
//
// Where the behaviour was open:
// - The scroll keys on a field whose list has no items do nothing: no text changes, the key
//   is not handed on.
// - Protect( flag ) makes the edit part read-only while protected (`editable` false; moves,
//   copy and the list still work) and writes the edit field's IsProtected copy. Protect( .T. )
//   on a protected field does not save its tabStop again (false by then), so the tabStop
//   saved when it was first protected comes back when it is unprotected.
// - Sizes and positions go to the parts as computed, halves included (an odd SleHeight
//   gives a 10.5 wide button); the painter decides the whole pixels.
// - The list and the button are no tab stops (set in Init: both classes default to one): the
//   form controller does not put them into the focus list and leaves the list's keyboard
//   callback alone, so the key that opened the list also closes it.
// - Assignments to the colour members from the class's own methods run the setters, so
//   both copies always agree.
// - Colours are numbers: a colour of another kind is a run-time error and changes nothing.
// - Closing the list of a field whose edit part cannot take the focus (style 3) gives the
//   focus to the window rather than leave it in the hidden list.
#pragma once
#include <memory>

#include "editfield/xbpget.h"
#include "ui/listbox.h"
#include "ui/parts.h"

namespace xb {

// The combo-box field: an edit field (XbpGet) with a button that drops down a list of
// suggested values.
class ComboBoxGet : public XbpGet {
  XB_CLASS()
 public:
  // The list and the button exist from the start, so no method meets a missing part; Init
  // makes them anew with their parents.
  ComboBoxGet();

  // Init: keeps the position, size and visibility, initialises the edit part without
  // position and size, and makes the hidden list (same parent) and the button (inside the
  // edit part).
  Value init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
             const Value& presParam = {}, const Value& visible = {}) override;
  // Create: the edit part, the list and the button, their callbacks, places and colours;
  // shows the parts as the style says.
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
               const Value& presParam = {}, const Value& visible = {}) override;
  // The list, the button, then the edit part.
  Value destroy() override;

  // Places edit line, button and list for a field of this size at CurPos.
  Value CalcSizes(const Value& size);
  // The small down-pointing triangle in the middle of the button.
  Value DrawTick();
  // Paints the button with its tick.
  Value Paint();

  // ---- list interaction and keys (combobox_get_list.cpp) ----
  // true opens the list with the focus, false closes it and returns the focus to the edit
  // part, NIL does nothing. Returns the argument.
  Value ListboxFocus(const Value& open);
  // The list's item-marked callback: copies the marked item's text into the edit part.
  Value ItemMarked();
  // The list's item-selected callback: takes the item and closes the list.
  Value ItemSelected();
  // The list lost the focus: closes it unless the focus went to the button.
  Value KillListInputFocus();
  // The list got the focus: marks it open.
  Value SetListInputFocus();
  // Keyboard: F4 (ListActivateKey) toggles the list, the scroll keys step through the
  // items with the list closed, every other key goes to the edit field.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;

  // ---- setters: store the colour in both copies, change nothing on screen ----
  // Sets the background colour of the disabled edit part.
  Value SetDisabledBG(const Value& color);
  // Sets the text colour of the disabled edit part.
  Value SetDisabledFG(const Value& color);
  // Sets the background colour of the protected edit part.
  Value SetProtectBG(const Value& color);
  // Sets the text colour of the protected edit part.
  Value SetProtectFG(const Value& color);
  // Sets the background colour of the list's selected item.
  Value SetSelectedBG(const Value& color);
  // Sets the text colour of the list's selected item.
  Value SetSelectedFG(const Value& color);

  // ---- passed to the list ----
  // Appends an item to the list. Returns its number.
  Value AddItem(const Value& text);
  Value clear() override;  // empties the list; the edit text stays
  // Removes item `n` (1-based) from the list.
  Value delItem(const Value& n);
  // The text of item `n` (1-based).
  Value getItem(const Value& n);
  // The height of a list item in pixels.
  Value getItemsHeight();
  // The tab stops of the list's items.
  Value getTabstops();
  // The number of the item shown at the top of the list.
  Value getTopItem();
  // How many items the list shows at once.
  Value getVisibleItems();
  // Inserts an item before item `n`.
  Value InsItem(const Value& n, const Value& text);
  // The number of items in the list.
  Value numItems();
  // Sets the width of the list's columns.
  Value setColumnWidth(const Value& width);
  // Replaces the text of item `n`.
  Value setItem(const Value& n, const Value& text);
  // Sets the height of a list item in pixels.
  Value setItemsHeight(const Value& height);
  // Sets the tab stops of the list's items (an array of pixel positions).
  Value setTabstops(const Value& stops);
  // Scrolls the list so that item `n` is at the top.
  Value setTopItem(const Value& n);
  // The size of the dropped-down list as {width, height}.
  Value listboxSize();
  // The size of the edit line as {width, height}.
  Value sleSize();

  // ---- the whole field ----
  Value setSize(const Value& size) override;  // true
  Value setPos(const Value& pos) override;    // true
  // Moves and resizes the whole field (edit line, button and list). Returns true.
  Value setPosAndSize(const Value& pos, const Value& size) override;
  // Disables the edit part and the button; the field shows the disabled colours.
  Value disable() override;
  // Enables the edit part and the button again.
  Value enable() override;
  // Protect( flag ): .T. protects the field (edit part read-only, button disabled, no tab
  // stop); anything else switches the protection over. Returns self.
  Value Protect(const Value& flag = {});
  // The normal colours of edit part and list, also those of the focused list; the
  // previous colour.
  Value setColorFG(Args a) override;
  // The background colour of edit part and list (see setColorFG).
  Value setColorBG(Args a) override;

  // The list part.
  std::shared_ptr<xb::XbpListBox> list() const { return XbpListBox.as<xb::XbpListBox>(); }
  // The button that opens and closes the list.
  std::shared_ptr<XbpPushButton> button() const { return oPush.as<XbpPushButton>(); }

  // ---- members, in declaration order ----
  // The size of the whole field as given (edit line and dropped-down list).
  Value CurSize;
  // The position of the whole field.
  Value CurPos;
  // The size of the edit line.
  Value aSLESize;
  // Whether the field is shown.
  Value IsVis;
  // The size of the button.
  Value aButtonSize;
  // The size of the list.
  Value aListSize;
  // True when an item was taken from the list since the field was entered.
  Value changed;
  // Whether the field is protected (Protect).
  Value IsProtected = Value(false);
  // Colours of the protected edit part (background, text).
  Value ProtectBG = Value(1);
  Value ProtectFG = Value(0);
  // Whether the field is disabled.
  Value IsDisabled = Value(false);
  // Colours of the disabled edit part (background, text).
  Value DisabledBG = Value(15);
  Value DisabledFG = Value(8);
  // The list part (an XbpListBox).
  Value XbpListBox;
  // Normal colours of edit part and list (background, text).
  Value BGColor = Value(-47);
  Value FGColor = Value(1);
  // Colours of the list's selected item (background, text).
  Value SelectedBG = Value(-47);
  Value SelectedFG = Value(1);
  // The tab stop the field had before it was protected.
  Value LastTabStop;
  // The button part (an XbpPushButton).
  Value oPush;
  // True while the list holds the focus.
  Value IsListfocus = Value(false);
  // Height of the edit line in pixels; the list takes the rest of the field's height.
  Value SleHeight = Value(20);
  // Style: 1 list always shown, 2 drop-down (default), 3 drop-down with the edit part disabled.
  Value Type = Value(2);
  // The key that opens and closes the list (F4).
  Value ListActivateKey = Value(65651);
  // The keys that step down and up through the items with the list closed (Shift+Down, Shift+Up).
  Value ScrollDownKey = Value(196648);
  Value ScrollUpKey = Value(196646);
  // True: the edit line stands at the top of the field's area, above the list.
  Value SLEAlignment = Value(false);

  // The callback the button's activate slot holds: opens a closed list, closes an open
  // one (styles 2 and 3) or gives it the focus again (style 1).
  Value listToggle();

 private:
  int type() const;
  bool isDisabled() const { return IsDisabled.isTrue(); }
  // The marked item (the first of the list's marking), 0 when none.
  int markedItem() const;
  void markItem(int k);
  std::string itemText(int k) const;
  // The first item equal to the edit part's trimmed text, 0 when none.
  int matchingItem() const;
  // The edit field's SetData with the text of item k.
  void showItem(int k);
  // One colour setter: checks the kind, stores in both copies, answers the old colour.
  Value setColorMember(Value ComboBoxGet::*mine, Value xb::XbpGet::*editField, const Value& color,
                       const char* method);
  // The part's own colour method for edit part and list, and both normal members.
  Value setNormalColor(Args a, bool foreground);
  // A block calling a method of this field, holding it weakly.
  Value weakBlock(Value (*fn)(ComboBoxGet&, Args));
};

// Registers the combo-box field's class (and those of the libraries it uses) for lookup by
// name; may be called any number of times.
void registerComboFieldClasses();

}  // namespace xb
