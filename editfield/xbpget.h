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
  static const ClassDesc& initClass();
};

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
  Value Undo();
  Value SetEditBuffer(const Value& text);
  Value clear() override;  // Clear: the next typed character first empties the text

  // The picture property.
  Value picture() const { return Picture; }
  Value setPicture(const Value& picture);

  // The engine, or null before Create.
  std::shared_ptr<xb::Get> engine() const { return Get.as<xb::Get>(); }
  bool engineHasFocus() const;
  // The caret mark of the engine's caret: {pos, pos} with insert mode on, {pos, pos + 1}
  // (the character the next key replaces) with it off.
  void markEngineCaret();

  // ---- the shared context menu of all edit fields ----
  static Value oContextMenu;

  // ---- members, in declaration order ----
  Value Get;
  Value original;
  Value vorigerWert;
  Value value;
  Value lIgnoreKillFocus;
  Value Picture;
  Value preBlock;
  Value postBlock;
  BackRef controller;
  Value oParent;
  Value IsProtected;
  Value ProtectBG;
  Value ProtectFG;
  Value IsDisabled;
  Value DisabledBG;
  Value DisabledFG;
  Value BGColor;
  Value FGColor;
  Value SelectedBG;
  Value SelectedFG;

 private:
  // The database test of GetData: exclusive opening off, and `cargo` names a field of the
  // current work area or is a text beginning with "&".
  bool writesToTable() const;
  std::string formatted(const Value& v) const;
  // The engine block: reads and writes `value`.
  Value engineBlock();
};

// Registers every class of the edit-field library (and of the runtime libraries it uses)
// for lookup by name; may be called any number of times.
void registerEditFieldClasses();

}  // namespace xb
