// XbpGet: the masked data-entry field. An edit line bound to an application variable
// through its data link, formatting and editing its value through the masked-edit engine
// (member `Get`, an InvisibleGet).
//
// Two texts and two values: the visible text is the edit line's own (what SetEditBuffer
// puts there); the engine's text is authoritative while the engine has the focus, and the
// field's model then shows it. `value` is the working value, `original` the value of the
// last load or commit; Undo returns to it. Only GetData writes through the data link.
#pragma once
#include <memory>
#include <utility>

#include "edit/get.h"
#include "editfield/back_ref.h"
#include "ui/sle.h"

namespace xb {

// The engine of an edit field: it never draws, the field shows its text.
class InvisibleGet : public Get {
  XB_CLASS()
 public:
  InvisibleGet() = default;
  // new( row, col, block, name, picture, colour, a7, a8 ): row, column and colour are not
  // used; the two further arguments go to the engine's initialisation.
  static std::shared_ptr<InvisibleGet> New(const Value& row, const Value& col, const Value& block, const Value& name,
                                           const Value& picture, const Value& color = {}, const Value& extra1 = {},
                                           const Value& extra2 = {});
  void display() override {}
  // Registers the class for new() and by-name calls.
  static const ClassDesc& initClass();
};

// The masked data-entry field: an edit line bound to a value through its data link, edited
// through the picture of its engine (an InvisibleGet) and validated when it is left.
class XbpGet : public XbpSle {
  XB_CLASS()
 public:
  XbpGet();

  // Init: the edit line's init, then tabStop true and lIgnoreKillFocus false.
  Value init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
             const Value& presParam = {}, const Value& visible = {}) override;
  // Create: reads the data link once, makes the engine, takes the length of its text as
  // bufferLength, then creates the edit line. The visible text stays empty until SetData.
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
               const Value& presParam = {}, const Value& visible = {}) override;

  // SetData( [value] ): with an argument (NIL included) that value, without one the data
  // link's; shown formatted, `original` := value, `changed` := false. Returns self.
  Value setData(Args a) override;
  // GetData( [reset] ): writes `value` through the data link (after the engine's text was
  // assigned, when it has the focus); with reset (the default) also commits it as the
  // original. Returns the value after the write.
  Value getData(Args a = {}) override;
  // Undo: back to the value of the last load or commit, shown formatted. Returns self.
  Value Undo();
  // Puts `text` into the edit line as it stands (NIL changes nothing). Returns self.
  Value SetEditBuffer(const Value& text);
  Value clear() override;  // Clear: the next typed character first empties the text

  // The picture property.
  Value picture() const { return Picture; }
  // Sets the picture; before create it fixes the field's length. Returns self.
  Value setPicture(const Value& picture);

  // The engine, or null before Create.
  std::shared_ptr<xb::Get> engine() const { return Get.as<xb::Get>(); }
  // True while the engine has the focus, i.e. its text is the authoritative one.
  bool engineHasFocus() const;
  // The caret mark of the engine's caret: {pos, pos} with insert mode on, {pos, pos + 1}
  // (the character the next key replaces) with it off.
  void markEngineCaret();

  // ---- keys, caret and focus (xbpget_keys.cpp) ----
  // Every key while the field has the focus: the engine edits, the controller gets what the
  // field does not handle, and the visible text is then made the engine's text. Ctrl+C,
  // Ctrl+V and Ctrl+X are taken as Ctrl+Ins, Shift+Ins and Shift+Del, so the edit line's
  // own clipboard keys never change the text behind the engine's back.
  Value keyboard(const Value& mp1, const Value& mp2 = {}) override;
  // Caret to the first editable position, scrolled into view; `clear` is kept.
  Value home();
  // Entering asks the controller (preValidate); leaving asks it again (postValidate) and
  // keeps the focus, with the whole text selected, when the field may not be left.
  Value setInputFocus(const Value& mp1 = {}, const Value& mp2 = {}) override;
  // Losing the focus: the engine's text is assigned and the engine let go, unless
  // lIgnoreKillFocus is set.
  Value killInputFocus(const Value& mp1 = {}, const Value& mp2 = {}) override;
  // Left button up: places the engine's caret where the edit line's caret went.
  Value lbUp(const Value& mp1, const Value& mp2 = {}) override;

  // ---- validation hooks (xbpget_validation.cpp) ----
  // Whether the field may be entered: preBlock's answer, true without one.
  Value preValidate();
  // Writes the edited value through the data link (keeping `original` for Undo) unless the
  // text is no value, then asks postBlock.
  Value postValidate();
  // True when the engine's text is no valid date (or a date filled at load was emptied).
  bool badDate();
  // A numeric text that stands for no number (typed over the overflow stars): it is kept
  // for the user to mend and refused on leaving, never written.
  bool badNumber() const;

  // ---- the shared context menu and the clipboard (context_menu.cpp) ----
  // The context menu all edit fields share.
  static Value oContextMenu;
  // Builds the menu when it is first needed (again after the desktop was torn down).
  static Value initClass();
  // Enables the menu's items for the field's state (something marked, clipboard text, changes).
  static void enableMenuItems(XbpGet& field);
  // Right button down: a field without the focus takes it; a focused one hands the press
  // to the edit line.
  Value rbDown(const Value& mp1, const Value& mp2 = {}) override;
  // Right button up: shows the shared context menu, unless the press only focused the field.
  Value rbUp(const Value& mp1, const Value& mp2 = {}) override;
  // The chosen menu item, then the synchronisation of the menu.
  Value itemSelected(const Value& mp1 = {}, const Value& mp2 = {}) override;
  // Cuts the marked text to the clipboard.
  Value CutMarked();
  Value PasteMarked();  // false (with a tone) when the clipboard holds no text
  Value DeleteMarked();  // false when nothing was marked

  // ---- members, in declaration order ----
  Value Get;
  // The value of the last load or commit; Undo returns to it.
  Value original;
  // The value the field was created with.
  Value vorigerWert;
  // The working value: written through the data link by GetData.
  Value value;
  // True: losing the focus leaves the engine alone.
  Value lIgnoreKillFocus;
  // The picture of the masked-edit engine (see setPicture).
  Value Picture;
  // Block asked before the field is entered: gets the field, answers a logical.
  Value preBlock;
  // Block asked before the field is left (after the value is written): gets the field,
  // answers a logical; false keeps the user in the field.
  Value postBlock;
  // The form controller the field belongs to, set by the controller.
  BackRef controller;
  // The parent part the field was created in.
  Value oParent;
  // Whether the field is protected (read-only).
  Value IsProtected;
  // Colours of the protected field (background, text).
  Value ProtectBG;
  Value ProtectFG;
  // Whether the field is disabled.
  Value IsDisabled;
  // Colours of the disabled field (background, text).
  Value DisabledBG;
  Value DisabledFG;
  // Normal colours (background, text).
  Value BGColor;
  Value FGColor;
  // Colours of the marked text (background, text).
  Value SelectedBG;
  Value SelectedFG;

 private:
  // The database test of GetData: exclusive opening off, and `cargo` names a field of the
  // current work area or is a text beginning with "&".
  bool writesToTable() const;
  std::string formatted(const Value& v) const;
  // The engine block: reads and writes `value`.
  Value engineBlock();
  // The engine takes the visible text, or reloads from `value` when that text does not fit
  // its template (the picture was shortened meanwhile).
  void engineTakesVisibleText();
  // Visible text := engine text (trimmed for numbers) when they differ; value and `changed`
  // follow.
  void showEngineText();
  // After a key: the engine text shown, then the caret mark from the engine's caret.
  void synchronise(bool resetMark);
  // Asks the controller; a field without one answers for itself (its own hooks, and no
  // key is handled), so a form without a controller still edits.
  Value askController(const char* method, const Value& arg);
  // A key for the controller; true when it handled the key.
  bool controllerKey(const Value& key);
  // The marked range as {start, end}.
  std::pair<int, int> marked() const;
  void mark(int start, int end);
  // The controller let the field be entered and it has not been left since.
  bool entered_ = false;
};

// Registers every class of the edit-field library (and of the runtime libraries it uses)
// for lookup by name; may be called any number of times.
void registerEditFieldClasses();

}  // namespace xb
