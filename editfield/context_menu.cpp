// The context menu all edit fields share, and the selection commands it shares with the
// keys: cut, paste and delete go through the engine, so the visible text never holds what
// the picture refuses.
#include <algorithm>

#include "core/settings.h"
#include "core/value.h"
#include "editfield/xbpget.h"
#include "ui/events.h"
#include "ui/menu.h"
#include "ui/msgbox.h"

namespace xb {

namespace {

enum Item { kCheck = 1, kUndo = 2, kCut = 4, kCopy = 5, kPaste = 6, kDelete = 7, kSelectAll = 9 };

// The clipboard's text, NIL when it holds none; one clipboard object per access.
Value clipboardText() {
  auto cb = std::make_shared<XbpClipboard>();
  cb->create();
  cb->open();
  Value t = cb->getBuffer(Value(clipformat::kText));
  cb->close();
  cb->destroy();
  return t;
}

std::shared_ptr<XbpMenu> liveMenu() {
  auto m = XbpGet::oContextMenu.as<XbpMenu>();
  return m && m->isCreated() && !m->isDestroyed() ? m : nullptr;
}

}  // namespace

Value XbpGet::initClass() {
  if (liveMenu()) return Value();
  auto m = newPart<XbpMenu>(AppDesktop());
  m->create();
  m->title = "XbpGet Popup";
  // Code page 850: ü 0x81, ä 0x84, ö 0x94.
  for (const char* caption : {"~Pr\x81" "fen", "~R\x81" "ckg\x84" "ngig", "", "~Ausschneiden", "~Kopieren",
                              "~Einf\x81" "gen", "~L\x94" "schen", "", "Alles ~markieren"}) {
    if (*caption) m->addItem(arrayValue({Value(caption), Value()}));
    else m->addItem(arrayValue({Value(), Value(), Value(menustyle::kSeparator), Value(0)}));
  }
  oContextMenu = Value(m);
  return Value();
}

void XbpGet::enableMenuItems(XbpGet& field) {
  initClass();
  auto m = liveMenu();
  if (!m) return;
  const int n = static_cast<int>(m->numItems().num());
  for (int i = 1; i <= n; ++i) m->enableItem(Value(i));
  auto e = field.engine();
  if (field.postBlock.isNil() && !(e && e->type() == "D")) m->disableItem(Value(kCheck));
  if (!field.changed) m->disableItem(Value(kUndo));
  const auto [m1, m2] = field.marked();
  if (m1 == m2)
    for (int i : {kCut, kCopy, kDelete}) m->disableItem(Value(i));
  if (std::abs(m1 - m2) == static_cast<int>(field.text().size())) m->disableItem(Value(kSelectAll));
  if (clipboardText().isNil()) m->disableItem(Value(kPaste));
}

Value XbpGet::rbDown(const Value& mp1, const Value& mp2) {
  if (!usable("rbDown")) return Value();
  if (!hasInputFocus()) SetAppFocus(selfValue());
  else XbpSle::rbDown(mp1, mp2);
  return selfValue();
}

Value XbpGet::rbUp(const Value& mp1, const Value&) {
  if (!usable("rbUp")) return Value();
  // The press that only focused the field opens no menu (see hadFocusAtRbDown).
  if (!hadFocusAtRbDown()) return selfValue();
  enableMenuItems(*this);
  auto m = liveMenu();
  if (!m) return selfValue();
  // The shared menu reports to the field that opened it last.
  std::weak_ptr<Object> weak = self();
  m->setSlot(Slot::itemSelected, Value(makeBlock([weak](Args a) -> Value {
               if (auto o = weak.lock()) {
                 auto& f = static_cast<XbpGet&>(*o);
                 if (!f.isDestroyed()) f.itemSelected(a[0]);
               }
               return Value();
             })));
  m->popUp(selfValue(), mp1);
  return selfValue();
}

Value XbpGet::itemSelected(const Value& mp1, const Value&) {
  if (!usable("itemSelected")) return Value();
  switch (mp1.isNum() ? static_cast<int>(mp1.num()) : 0) {
    case kCheck:
      if (!postValidate().isTrue() && !isDestroyed()) {
        MsgBox(Value("Illegal data"));
        if (!isDestroyed()) SetAppFocus(selfValue());
      }
      break;
    case kUndo: Undo(); break;
    case kCut: CutMarked(); break;
    case kCopy: copyMarked(); break;
    case kPaste: PasteMarked(); break;
    case kDelete: DeleteMarked(); break;
    case kSelectAll: mark(1, len() + 1); break;
    default: break;
  }
  // The engine's text is shown while it has the focus; the marking stays as the item left it.
  if (!isDestroyed() && engineHasFocus()) showEngineText();
  return selfValue();
}

Value XbpGet::CutMarked() {
  if (!usable("CutMarked")) return selfValue();
  copyMarked();
  DeleteMarked();
  return selfValue();
}

Value XbpGet::DeleteMarked() {
  if (!usable("DeleteMarked")) return Value(false);
  auto e = engine();
  const auto [m1, m2] = marked();
  const int n = std::abs(m2 - m1);
  if (n == 0 || !e) return Value(false);
  if (n == 1) {
    e->Delete();
  } else {
    e->setPos(Value(std::max(m1, m2)));
    for (int i = 0; i < n; ++i) e->BackSpace();
  }
  return Value(true);
}

Value XbpGet::PasteMarked() {
  if (!usable("PasteMarked")) return Value(false);
  auto e = engine();
  const auto [m1, m2] = marked();
  const int s = std::abs(m2 - m1);
  Value t = clipboardText();
  if (!t.isChar() || !e) {
    Tone(Value(1000));
    return Value(false);
  }
  DeleteMarked();
  e->setPos(Value(std::min(m1, m2)));
  const std::string& text = t.str();
  // Over a selection of two or more characters at most as many as were selected.
  const size_t k = s <= 1 ? text.size() : std::min(text.size(), static_cast<size_t>(s));
  for (size_t i = 0; i < k; ++i) e->Insert(std::string_view(&text[i], 1));
  if (Set(set::kInsert).isTrue() && std::max(m1, m2) + static_cast<int>(k) > bufferLength)
    e->setPos(Value(bufferLength + 1));
  return Value(true);
}

}  // namespace xb
