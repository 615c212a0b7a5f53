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
  Value Paint();

  // ---- list interaction and keys (combobox_get_list.cpp) ----
  // true opens the list with the focus, false closes it and returns the focus to the edit
  // part, NIL does nothing. Returns the argument.
  Value ListboxFocus(const Value& open);
  Value ItemMarked();
  Value ItemSelected();
  Value KillListInputFocus();
  Value SetListInputFocus();
  // Keyboard: F4 (ListActivateKey) toggles the list, the scroll keys step through the
  // items with the list closed, every other key goes to the edit field.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;

  // ---- setters: store the colour in both copies, change nothing on screen ----
  Value SetDisabledBG(const Value& color);
  Value SetDisabledFG(const Value& color);
  Value SetProtectBG(const Value& color);
  Value SetProtectFG(const Value& color);
  Value SetSelectedBG(const Value& color);
  Value SetSelectedFG(const Value& color);

  // ---- passed to the list ----
  Value AddItem(const Value& text);
  Value clear() override;  // empties the list; the edit text stays
  Value delItem(const Value& n);
  Value getItem(const Value& n);
  Value getItemsHeight();
  Value getTabstops();
  Value getTopItem();
  Value getVisibleItems();
  Value InsItem(const Value& n, const Value& text);
  Value numItems();
  Value setColumnWidth(const Value& width);
  Value setItem(const Value& n, const Value& text);
  Value setItemsHeight(const Value& height);
  Value setTabstops(const Value& stops);
  Value setTopItem(const Value& n);
  Value listboxSize();
  Value sleSize();

  // ---- the whole field ----
  Value setSize(const Value& size) override;  // true
  Value setPos(const Value& pos) override;    // true
  Value setPosAndSize(const Value& pos, const Value& size) override;
  Value disable() override;
  Value enable() override;
  Value Protect(const Value& flag = {});
  // The normal colours of edit part and list, also those of the focused list; the
  // previous colour.
  Value setColorFG(Args a) override;
  Value setColorBG(Args a) override;

  std::shared_ptr<xb::XbpListBox> list() const { return XbpListBox.as<xb::XbpListBox>(); }
  std::shared_ptr<XbpPushButton> button() const { return oPush.as<XbpPushButton>(); }

  // ---- members, in declaration order ----
  Value CurSize;
  Value CurPos;
  Value aSLESize;
  Value IsVis;
  Value aButtonSize;
  Value aListSize;
  Value changed;
  Value IsProtected = Value(false);
  Value ProtectBG = Value(1);
  Value ProtectFG = Value(0);
  Value IsDisabled = Value(false);
  Value DisabledBG = Value(15);
  Value DisabledFG = Value(8);
  Value XbpListBox;
  Value BGColor = Value(-47);
  Value FGColor = Value(1);
  Value SelectedBG = Value(-47);
  Value SelectedFG = Value(1);
  Value LastTabStop;
  Value oPush;
  Value IsListfocus = Value(false);
  Value SleHeight = Value(20);
  Value Type = Value(2);
  Value ListActivateKey = Value(65651);
  Value ScrollDownKey = Value(196648);
  Value ScrollUpKey = Value(196646);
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
