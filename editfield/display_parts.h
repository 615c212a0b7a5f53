// Display-only and multi-line parts. They behave as their base classes and carry the member
// by which a form controller tells them from edit fields when it collects a dialog's parts:
// `dispData` (display list), `staticData` (static list), `controller` (edit list).
#pragma once
#include "editfield/back_ref.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace xb {

// A display-only field: shows a value formatted, is never entered; the form controller
// keeps it current.
class XbpDispData : public XbpSle {
  XB_CLASS()
 public:
  XbpDispData() = default;
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
               const Value& presParam = {}, const Value& visible = {}) override;

  // Marks the part as a display part for the controller.
  BackRef dispData;
  // The display block's source text.
  Value cDispBlock;
  // The block that gives the value shown.
  Value bDispBlock;
};

// Init and Create take parent, owner, position and size only: presentation parameters and
// visibility stay the defaults.
class XbpDispStatic : public XbpStatic {
  XB_CLASS()
 public:
  XbpDispStatic() = default;
  Value init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
             const Value& presParam = {}, const Value& visible = {}) override;
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
               const Value& presParam = {}, const Value& visible = {}) override;

  // Marks the part as a static display part for the controller.
  BackRef staticData;
  // The display block's source text.
  Value cDispBlock;
  // The block that gives the text shown.
  Value bDispBlock;
};

// A multi-line edit part the form controller can run like an edit field.
class qelXbpMle : public XbpMle {
  XB_CLASS()
 public:
  qelXbpMle() = default;
  Value init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
             const Value& presParam = {}, const Value& visible = {}) override;
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
               const Value& presParam = {}, const Value& visible = {}) override;

  // The form controller the part belongs to, set by the controller.
  BackRef controller;
  // True: losing the focus does not write the text.
  Value lIgnoreKillFocus;
};

// Registers the display parts' classes for new() and by-name calls.
void registerDisplayPartClasses();

}  // namespace xb
