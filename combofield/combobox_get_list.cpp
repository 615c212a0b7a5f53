// The open list and the keys of the combo-box field: the list follows the edit text when
// it opens, the edit text follows the list while the user moves through it, and the scroll
// keys step the text through the items with the list closed.
#include "combofield/combobox_get.h"

#include "core/callstack.h"
#include "edit/valfuncs.h"
#include "ui/events.h"

namespace xb {

int ComboBoxGet::markedItem() const {
  Value m = list()->getData();
  if (!m.isArray() || m.array()->size() == 0) return 0;
  const Value& first = m.array()->at(1);
  return first.isNum() ? static_cast<int>(first.num()) : 0;
}

void ComboBoxGet::markItem(int k) { list()->setData(Args{arrayValue({Value(k)})}); }

std::string ComboBoxGet::itemText(int k) const {
  Value t = list()->getItem(Value(k));
  return t.isChar() ? t.str() : std::string();
}

int ComboBoxGet::matchingItem() const {
  const std::string text = AllTrim(editBuffer());
  // The count is read again for every item: nothing here may change it, but the rule is
  // the list's, not a copy's.
  for (int k = 1; k <= static_cast<int>(list()->numItems().num()); ++k)
    if (itemText(k) == text) return k;
  return 0;
}

void ComboBoxGet::showItem(int k) { XbpGet::setData(Args{Value(itemText(k))}); }

Value ComboBoxGet::listToggle() {
  return weakBlock([](ComboBoxGet& f, Args) -> Value {
    if (f.list()->isVisible()) return f.ListboxFocus(Value(f.type() == 1));
    return f.ListboxFocus(Value(true));
  });
}

Value ComboBoxGet::ListboxFocus(const Value& open) {
  if (open.isNil()) return open;
  if (!usable("ListboxFocus")) return open;
  auto lst = list();
  const int count = static_cast<int>(lst->numItems().num());
  if (!open.isTrue()) {
    lst->hide();
    IsListfocus = Value(false);
    // A disabled edit part (style 3) does not take the focus: rather than leave it in the
    // hidden list, where no key but F4 means anything, it goes to the window, whose form
    // gives it to its current part.
    auto top = topLevel();
    if (!isEnabled() && lst->hasInputFocus() && top && top != AppDesktop()) SetAppFocus(Value(top));
    else SetAppFocus(selfValue());
  } else {
    if (markedItem() == 0 && count >= 1 && Empty(editBuffer())) {
      markItem(1);
      showItem(1);
    }
    if (!Empty(editBuffer()) && count >= 1) {
      if (int k = matchingItem()) {
        markItem(k);
      } else {
        markItem(1);
        showItem(1);
      }
    } else if (count >= 1) {
      markItem(1);
      showItem(1);
    }
    lst->show();
    lst->setColorBG(Args{SelectedBG});
    lst->setColorFG(Args{SelectedFG});
    lst->toFront();
    // A press outside the open list closes it; style 1 has no closed state.
    lst->setDropDownFrom(type() != 1 ? selfRef() : nullptr);
    IsListfocus = Value(true);
    SetAppFocus(Value(lst));
  }
  DrawTick();
  return open;
}

Value ComboBoxGet::ItemMarked() {
  if (int k = markedItem()) showItem(k);
  return selfValue();
}

Value ComboBoxGet::ItemSelected() {
  ListboxFocus(Value(type() == 1));
  if (type() == 1) SetAppFocus(selfValue());
  return selfValue();
}

Value ComboBoxGet::KillListInputFocus() {
  auto lst = list();
  if (type() != 1) lst->hide();
  lst->setColorBG(Args{BGColor});
  lst->setColorFG(Args{FGColor});
  IsListfocus = Value(false);
  return selfValue();
}

Value ComboBoxGet::SetListInputFocus() {
  auto lst = list();
  lst->setColorFG(Args{SelectedFG});
  lst->setColorBG(Args{SelectedBG});
  IsListfocus = Value(true);
  return selfValue();
}

Value ComboBoxGet::keyboard(const Value& mp1, const Value& mp2) {
  if (isDisabled()) return selfValue();
  const bool up = exactlyEqual(mp1, ScrollUpKey), down = exactlyEqual(mp1, ScrollDownKey);
  if (exactlyEqual(mp1, ListActivateKey)) {
    Eval(button()->slot(Slot::activate));
  } else if (up || down) {
    const int count = static_cast<int>(list()->numItems().num());
    if (count == 0) return selfValue();  // nothing to step to: the key is used up
    if (markedItem() == 0) {
      if (int k = matchingItem()) {
        markItem(k);
      } else {
        markItem(1);
        showItem(1);
      }
    }
    const int m = markedItem();
    const int n = static_cast<int>(list()->numItems().num());
    if (up && m == 1) {
      showItem(1);
    } else if (down && m == n) {
      showItem(n);
    } else {
      const int next = up ? m - 1 : m + 1;
      showItem(next);
      markItem(next);
    }
  } else {
    XbpGet::keyboard(mp1, mp2);
  }
  return selfValue();
}

}  // namespace xb
