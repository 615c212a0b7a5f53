// Display-only and multi-line parts. They behave as their base classes and carry the member
// by which a form controller tells them from edit fields when it collects a dialog's parts:
// `dispData` (display list), `staticData` (static list), `controller` (edit list).
#pragma once
#include "editfield/back_ref.h"
#include "ui/parts.h"
#include "ui/sle.h"

namespace xb {

class XbpDispData : public XbpSle {
  XB_CLASS()
 public:
  XbpDispData() = default;
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
               const Value& presParam = {}, const Value& visible = {}) override;

  BackRef dispData;
  Value cDispBlock;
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

  BackRef staticData;
  Value cDispBlock;
  Value bDispBlock;
};

class qelXbpMle : public XbpMle {
  XB_CLASS()
 public:
  qelXbpMle() = default;
  Value init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
             const Value& presParam = {}, const Value& visible = {}) override;
  Value create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {}, const Value& size = {},
               const Value& presParam = {}, const Value& visible = {}) override;

  BackRef controller;
  Value lIgnoreKillFocus;
};

void registerDisplayPartClasses();

}  // namespace xb
