// The edit field's keys, caret and focus: every key goes through the engine or to the
// controller, and ends in one synchronisation that makes the visible text the engine's.
#include <algorithm>

#include "core/settings.h"
#include "core/value.h"
#include "editfield/xbpget.h"
#include "ui/events.h"
#include "ui/keys.h"

namespace xb {

namespace {

bool insertMode() { return Set(set::kInsert).isTrue(); }

std::string trimmedRight(const std::string& s) {
  size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? std::string() : s.substr(0, n + 1);
}

}  // namespace

std::pair<int, int> XbpGet::marked() const {
  Value m = queryMarked();
  auto at = [&m](size_t i) {
    const Value& v = m.array()->at(i);
    return v.isNum() ? static_cast<int>(v.num()) : 1;
  };
  return {at(1), at(2)};
}

void XbpGet::mark(int start, int end) { setMarked(arrayValue({Value(start), Value(end)})); }

Value XbpGet::askController(const char* method, const Value& arg) {
  Value c = controller.get();
  if (c.isObject()) return Send(c, method, {arg});
  const std::string m = method;
  if (m == "preValidate") return preValidate();
  if (m == "postValidate") return postValidate();
  return Value(false);
}

bool XbpGet::controllerKey(const Value& key) {
  // A key the controller took is not handed on (Alt+F4 would close the window twice).
  const bool taken = askController("keyboard", key).isTrue();
  if (taken) keyTaken_ = true;
  return taken;
}

void XbpGet::engineTakesVisibleText() {
  auto e = engine();
  const std::string visible = text();
  if (static_cast<int>(visible.size()) <= e->width()) e->setBuffer(Value(visible));
  else e->UpdateBuffer();
}

void XbpGet::showEngineText() {
  auto e = engine();
  Value t = e->buffer();
  if (!t.isChar() || t.str() == text()) return;
  // Replacing the text must not move the caret or the marking the key left.
  const auto [s, end] = marked();
  const int first = firstChar_;
  SetEditBuffer(Value(e->type() == "N" ? trimmedRight(t.str()) : t.str()));
  const int top = len() + 1;
  mark(std::clamp(s, 1, top), std::clamp(end, 1, top));
  setFirstChar(Value(first));
  e->_assign();
  changed = !exactlyEqual(value, original);
}

void XbpGet::synchronise(bool resetMark) {
  auto e = engine();
  if (!e) return;
  if (!e->buffer().isChar()) {
    engineTakesVisibleText();
    bufferLength = e->buffer().isChar() ? static_cast<int>(e->buffer().str().size()) : bufferLength;
  }
  showEngineText();
  if (resetMark) markEngineCaret();
}

Value XbpGet::keyboard(const Value& mp1, const Value& mp2) {
  if (!usable("keyboard")) return Value();
  auto e = engine();
  if (!e || !e->hasFocus()) {
    controllerKey(mp1);
    return selfValue();
  }
  // Plain variables, not a structured binding: the lambdas below capture them.
  const auto marking = marked();
  int m1 = marking.first, m2 = marking.second;
  const int nKey = mp1.isNum() ? static_cast<int>(mp1.num()) : -1;
  const bool insert = insertMode();
  const int len = bufferLength;
  const bool numeric = e->type() == "N";
  bool resetMark = true, consumed = true;
  auto pos = [&e] { return e->pos(); };
  auto setPos = [&e](int p) { e->setPos(Value(p)); };
  // Shift+Left/Right put the engine caret on the marked character nearest the moving end.
  auto caretFromMark = [&] { setPos(m2 < m1 ? m2 : m2 - 1); };

  using namespace key;
  switch (nKey) {
    case kEsc:
      if (pos() == 1) {
        controllerKey(mp1);
        return selfValue();
      }
      Undo();
      break;
    case kShiftRight:
      resetMark = false;
      m2 = std::min(m2 + 1, len + 1);
      if (!insert && m1 == m2) {
        m1 -= 1;
        m2 = std::min(m2 + 1, len + 1);
      }
      mark(m1, m2);
      caretFromMark();
      break;
    case kShiftLeft:
      resetMark = false;
      m2 = std::max(m2 - 1, 1);
      if (!insert && m1 == m2) {
        m1 += 1;
        m2 = std::max(m2 - 1, 1);
      }
      mark(m1, m2);
      caretFromMark();
      break;
    case kShiftEnd:
      resetMark = false;
      if (numeric) {
        e->ToDecPos();
        e->_End();
      }
      m2 = len + 1;
      setPos(len);
      mark(m1, m2);
      break;
    case kShiftHome:
      resetMark = false;
      if (m2 - m1 == 1) m1 = m2;
      home();
      m2 = pos();
      mark(m1, m2);
      break;
    case kCtrlU: Undo(); break;
    case kCtrlLeft:
      mark(pos(), pos());
      XbpSle::keyboard(mp1, mp2);
      setPos(marked().second);
      break;
    case kCtrlRight:
      XbpSle::keyboard(mp1, mp2);
      setPos(marked().second);
      break;
    case kLeft:
      if (m2 > m1) setPos(std::min(pos(), m1));
      e->Left();
      break;
    case kRight:
      if (m1 > m2) setPos(std::max(pos(), m1 - 1));
      e->Right();
      if (e->typeOut() && e->type() != "L") setPos(pos() + 1);
      break;
    case kHome: home(); break;
    case kEnd: {
      if (numeric) e->ToDecPos();
      e->_End();
      Value b = e->buffer();
      XbpSle::setFirstChar(Value(b.isChar() ? static_cast<int>(b.str().size()) : 1));
      if (insert) setPos(pos() + 1);
      break;
    }
    case kIns: Set(set::kInsert, Value(!insert)); break;
    case kCtrlIns:
    case kCtrlC:  // the desktop's shortcuts name the same three commands
      resetMark = false;
      copyMarked();
      break;
    default:
      if (!editable) {
        consumed = controllerKey(mp1);
        break;
      }
      switch (nKey) {
        case kShiftIns:
        case kCtrlV: PasteMarked(); break;
        case kBackspace: e->BackSpace(); break;
        case kDel:
          if (insert && m1 == m2) mark(m1, m1 + 1);
          DeleteMarked();
          break;
        case kShiftDel:
        case kCtrlX: CutMarked(); break;
        case kCtrlT: e->DelWordRight(); break;
        case kCtrlY: e->DelEnd(); break;
        case kCtrlBackspace: e->DelWordLeft(); break;
        default:
          if (nKey >= 32 && nKey <= 255) {
            const char c = static_cast<char>(nKey);
            if (numeric && (c == '.' || c == ',')) {
              // The decimal separator is never typed in: it moves the caret to the decimals.
              e->CondClear();
              e->ToDecPos();
            } else {
              const int s = std::abs(m2 - m1);
              const std::string ch(1, c);
              if (insert) {
                if (s > 0) DeleteMarked();
                e->Insert(ch);
              } else if (s > 1) {
                DeleteMarked();
                e->Insert(ch);
              } else {
                e->Overstrike(ch);
              }
            }
            if (e->typeOut() && e->type() != "L") setPos(pos() + 1);
          } else {
            consumed = controllerKey(mp1);
          }
      }
  }
  // The key may have ended the field (a controller that closed the dialog).
  if (isDestroyed() || !engine()) return selfValue();
  synchronise(resetMark);
  if (!consumed) return XbpSle::keyboard(mp1, mp2);
  return selfValue();
}

Value XbpGet::home() {
  if (!usable("home")) return selfValue();
  auto e = engine();
  if (!e) return selfValue();
  const bool clr = e->clear();
  if (e->hasFocus()) e->home();
  else e->setPos(Value(1));
  // Moving home does not end the state in which the next key first empties the text.
  e->setClear(Value(clr));
  XbpSle::setFirstChar(Value(e->pos()));
  markEngineCaret();
  return selfValue();
}

Value XbpGet::setInputFocus(const Value& mp1, const Value& mp2) {
  if (!usable("setInputFocus")) return Value();
  auto e = engine();
  if (!e) return XbpSle::setInputFocus(mp1, mp2);
  entered_ = false;
  if (askController("preValidate", selfValue()).isTrue()) {
    if (isDestroyed()) return selfValue();
    entered_ = true;
    e->setFocus();
    XbpSle::setInputFocus(mp1, mp2);
    engineTakesVisibleText();
    Value b = e->buffer();
    bufferLength = b.isChar() ? static_cast<int>(b.str().size()) : 0;
    Value c = controller.get();
    if (c.isObject() && GetMember(c, "setHome").isTrue()) {
      home();
      SetMember(c, "setHome", Value(false));
    } else {
      e->setPos(Value(marked().first));
    }
  } else if (!isDestroyed() && !e->hasFocus()) {
    // Entry refused: the controller moves on; the engine still holds the text.
    e->setFocus();
  }
  changed = !exactlyEqual(value, original);
  return selfValue();
}

Value XbpGet::killInputFocus(const Value& mp1, const Value& mp2) {
  if (!usable("killInputFocus")) return Value();
  auto e = engine();
  if (!e) return XbpSle::killInputFocus(mp1, mp2);
  const bool ignore = lIgnoreKillFocus.isTrue();
  // A field whose entry was refused was never edited: there is nothing to validate or
  // write back (a record field would be written without the user having entered it).
  const bool valid = ignore || !entered_ || askController("postValidate", selfValue()).isTrue();
  if (isDestroyed()) return selfValue();
  if (valid) {
    if (!ignore && e->hasFocus() && e->type() == "N") {
      const bool keep = changed;
      Value b = e->buffer();
      if (b.isChar() && b.str().find(',') != std::string::npos) e->ToDecPos();
      // The value as it is shown without the focus: the edited form of "@B" and "@Z"
      // numbers keeps the template's positions, the shown one is justified or blank.
      SetEditBuffer(Value(trimmedRight(e->untransform() ? formatted(value) : e->buffer().str())));
      changed = keep;
    }
    if (e->hasFocus()) e->killFocus();
    entered_ = false;
    XbpSle::killInputFocus(mp1, mp2);
  } else {
    // Refused: both focuses stay and the whole text is selected for the user to mend.
    home();
    mark(1, len() + 1);
  }
  return selfValue();
}

Value XbpGet::lbUp(const Value& mp1, const Value& mp2) {
  if (!usable("lbUp")) return Value();
  auto e = engine();
  if (!e) return XbpSle::lbUp(mp1, mp2);
  if (e->type() == "L") {
    XbpSle::lbUp(mp1, mp2);
    return home();
  }
  Value c = controller.get();
  if (c.isObject() && IsMemberVar(c, "aControls")) {
    Value list = GetMember(c, "aControls");
    int n = 0;
    if (list.isArray()) {
      const auto& items = *list.array();
      for (size_t i = 1; i <= items.size() && n == 0; ++i) {
        Value it = items.at(i);
        if (it.isObject() && it.object() == self()) n = static_cast<int>(i);
      }
    }
    if (n > 0 && !exactlyEqual(GetMember(c, "nCurrent"), Value(n))) {
      SetMember(c, "thisXbp", list.array()->at(static_cast<size_t>(n)));
      SetMember(c, "lastXbp", selfValue());
      SetMember(c, "nCurrent", Value(n));
      home();
    }
  }
  const auto [m1, m2] = marked();
  e->setPos(Value(m1));
  // A click shows the overstrike caret mark at the click position.
  if (m2 == m1 && !insertMode()) mark(m1, m1 + 1);
  XbpSle::lbUp(mp1, mp2);
  return Value();
}

}  // namespace xb
