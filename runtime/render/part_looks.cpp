// From a part's state (its public accessors) to its look.
#include <algorithm>
#include <cmath>

#include "render/color.h"
#include "render/looks.h"
#include "render/scene.h"
#include "render/text_engine.h"
#include "ui/dialog.h"
#include "ui/listbox.h"
#include "ui/menu.h"
#include "ui/parts.h"
#include "ui/sle.h"

// GCC 12 warns falsely about moving strings inside the draw-op variant (its bugs 105329
// and 107138).
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace xb::render {
namespace {

// A colour that is not a number leaves that field of Colours at its default, so a part without
// numeric colours passes defaults on to its look (partLook's last case checks bg before using it).
Colours coloursOf(const XbpWindow& p) {
  Colours c;
  Value fg = p.colorFG(), bg = p.colorBG();
  if (fg.isNum()) c.fg = fg.num();
  if (bg.isNum()) c.bg = bg.num();
  return c;
}

// Any caption that is not character data shows as empty text.
std::string captionOf(const Value& v) { return v.isChar() ? v.str() : std::string(); }

// An edit line inside a combo box shows the focus of the combo box.
bool showsFocus(const XbpWindow& part) {
  // An edit line inside a combo box reports focus when the combo box has it, even though the edit
  // line itself does not.
  if (part.hasInputFocus()) return true;
  WindowRef p = part.parent();
  return p && dynamic_cast<XbpComboBox*>(p.get()) && p->hasInputFocus();
}

DrawList editPartLook(XbpEditBase& e, double w, double h, Metrics& metrics) {
  std::string text = e.shownText();
  // Mark positions are 1-based and may be given in either order; s and t become 0-based with s <=
  // t. For example, markStart 5 and markEnd 2 give s = 1 and t = 4.
  int s = std::min(e.markStart(), e.markEnd()) - 1, t = std::max(e.markStart(), e.markEnd()) - 1;
  // A multi-line edit gets an MleLook with its rows and scroll state; every other edit part falls
  // through to the single-line EditLook below.
  if (auto* m = dynamic_cast<XbpMle*>(&e)) {
    MleLook look;
    look.w = w;
    look.h = h;
    look.text = text;
    look.firstLine = m->firstLine() - 1;
    // Each row's start is made 0-based; its length stays as it is.
    for (const XbpMle::Row& r : m->rows()) look.rows.emplace_back(r.start - 1, r.length);
    look.firstCol = m->firstChar() - 1;
    look.vertBar = m->showsVertBar();
    look.horizBar = m->showsHorizBar();
    look.visibleRows = m->visibleRows();
    look.lastFirstCol = m->lastFirstChar() - 1;
    look.selStart = s;
    look.selEnd = t;
    look.caret = e.caret() - 1;
    look.focused = showsFocus(e);
    look.enabled = e.isEnabled();
    look.editable = e.editable;
    look.colours = coloursOf(e);
    look.font = fontOf(e);
    return mleLook(look, metrics);
  }
  EditLook look;
  look.w = w;
  look.h = h;
  look.text = text;
  look.firstChar = e.firstChar() - 1;
  look.selStart = s;
  look.selEnd = t;
  look.caret = e.caret() - 1;
  look.focused = showsFocus(e);
  look.enabled = e.isEnabled();
  look.editable = e.editable;
  // Align code 2 means right and 3 means centre; any other value draws left-aligned.
  look.align = e.align == 2 ? HAlign::Right : e.align == 3 ? HAlign::Center : HAlign::Left;
  look.colours = coloursOf(e);
  look.font = fontOf(e);
  return editLook(look);
}

DrawList staticPartLook(XbpStatic& s, double w, double h, Metrics& metrics) {
  StaticLook look;
  look.w = w;
  look.h = h;
  look.caption = captionOf(s.caption());
  look.enabled = s.isEnabled();
  look.colours = coloursOf(s);
  look.font = fontOf(s);
  // When several option bits are set, right wins over centre and bottom wins over vertical centre.
  look.halign = s.options & staticopt::kRight ? HAlign::Right : s.options & staticopt::kCenter ? HAlign::Center : HAlign::Left;
  look.valign = s.options & staticopt::kBottom ? VAlign::Bottom : s.options & staticopt::kVCenter ? VAlign::Center : VAlign::Top;
  // Icon, system icon and bitmap all share the picture kind; any type not listed here draws as
  // text.
  switch (s.type) {
    case statictype::kGroupBox: look.kind = StaticLook::groupBox; break;
    case statictype::kIcon:
    case statictype::kSysIcon:
    case statictype::kBitmap: look.kind = StaticLook::picture; break;
    case statictype::kFgBox: look.kind = StaticLook::fgBox; break;
    case statictype::kBgBox: look.kind = StaticLook::bgBox; break;
    case statictype::kFgFrame: look.kind = StaticLook::fgFrame; break;
    case statictype::kBgFrame: look.kind = StaticLook::bgFrame; break;
    case statictype::kHalftoneFrame: look.kind = StaticLook::halftoneFrame; break;
    case statictype::kRaisedRect: look.kind = StaticLook::raisedBox; break;
    case statictype::kRecessedRect: look.kind = StaticLook::recessedBox; break;
    case statictype::kRaisedFrame: look.kind = StaticLook::raisedFrame; break;
    case statictype::kRecessedFrame: look.kind = StaticLook::recessedFrame; break;
    case statictype::kHLine: look.kind = StaticLook::hLine; break;
    case statictype::kVLine: look.kind = StaticLook::vLine; break;
    default: look.kind = StaticLook::text; break;
  }
  return staticLook(look, metrics);
}

DrawList listPartLook(XbpListBox& l, double w, double h, Metrics& metrics) {
  ListLook look;
  look.w = w;
  look.h = h;
  look.items = l.items();
  look.topItem = l.topItem() - 1;
  // One flag per item, all cleared first. Marked numbers outside 1..size are ignored: with 3 items
  // and marked {2, 7} the flags become false, true, false.
  look.marked.assign(l.items().size(), false);
  for (int m : l.marked())
    if (m >= 1 && m <= static_cast<int>(look.marked.size())) look.marked[static_cast<size_t>(m - 1)] = true;
  look.cursor = l.cursorItem() - 1;
  look.focused = showsFocus(l);
  look.enabled = l.isEnabled();
  look.tabStops = l.tabStops();
  look.itemHeight = l.itemHeight();
  look.colours = coloursOf(l);
  look.font = fontOf(l);
  return listLook(look, metrics);
}

}  // namespace

// An empty font name gives a default-constructed Font; any other name goes through parseFont.
Font fontOf(const XbpWindow& part) {
  std::string name = part.font();
  return name.empty() ? Font{} : parseFont(name);
}

DrawList partLook(XbpWindow& part, bool decorated) {
  // Rounds the part's size to whole pixels before building the look.
  return partLook(part, decorated, std::round(part.size().w), std::round(part.size().h));
}

DrawList partLook(XbpWindow& part, bool decorated, double w, double h) {
  // Text is measured with the Pango metrics.
  return partLook(part, decorated, w, h, pangoMetrics());
}

DrawList partLook(XbpWindow& part, bool decorated, double w, double h, Metrics& metrics) {
  // Each dynamic_cast is tried in turn, and the first class that matches decides the look.
  if (auto* d = dynamic_cast<XbpDialog*>(&part)) {
    // Without decoration the dialog's frame and title are not drawn here, so its look is empty.
    if (!decorated) return {};
    DialogLook look;
    look.w = w;
    look.h = h;
    look.title = d->title();
    look.active = d->isActive();
    look.titleBar = d->titleBar;
    look.border = kDialogBorder;
    // A dialog without a title bar reserves no height for the title.
    look.titleHeight = d->titleBar ? kDialogTitleHeight : 0;
    look.font = fontOf(part);
    return dialogLook(look);
  }
  if (auto* e = dynamic_cast<XbpEditBase*>(&part)) return editPartLook(*e, w, h, metrics);
  if (auto* m = dynamic_cast<XbpMenu*>(&part)) {
    MenuLook look;
    MenuLayout lay;
    lay.w = w;
    lay.h = h;
    int n = 0;
    for (const MenuItem& it : m->items()) {
      // n is the 1-based item number that rowTop and rowHeight expect. Each row is inset by
      // kMenuPadding on both sides, giving it width w - 2 * kMenuPadding.
      ++n;
      MenuItemLook i;
      i.separator = it.isSeparator();
      // Separators carry no caption, whatever their caption value holds.
      i.caption = i.separator ? std::string() : captionOf(it.caption);
      i.enabled = it.enabled;
      i.checked = it.checked;
      look.items.push_back(i);
      lay.items.push_back({kMenuPadding, m->rowTop(n), w - 2 * kMenuPadding, m->rowHeight(n)});
    }
    look.highlighted = m->highlighted() - 1;
    look.font = fontOf(*m);
    return menuLook(look, lay);
  }
  if (auto* l = dynamic_cast<XbpListBox*>(&part)) return listPartLook(*l, w, h, metrics);
  if (auto* s = dynamic_cast<XbpStatic*>(&part)) return staticPartLook(*s, w, h, metrics);
  if (auto* b = dynamic_cast<XbpPushButton*>(&part)) {
    ButtonLook look;
    look.w = w;
    look.h = h;
    look.caption = captionOf(b->caption());
    look.pressed = b->pressed();
    // A push button shows only its own focus; it does not use showsFocus.
    look.focused = b->hasInputFocus();
    look.enabled = b->isEnabled();
    look.isDefault = b->isDefault;
    look.colours = coloursOf(*b);
    look.font = fontOf(*b);
    return buttonLook(look);
  }
  if (auto* c = dynamic_cast<XbpComboBox*>(&part)) {
    // The edit line and the list are parts of their own; the combo box draws its button.
    xb::Rect r = c->buttonRect();
    // A combo box whose button has no area draws nothing.
    if (r.w <= 0 || r.h <= 0) return {};
    DrawList l;
    // The button rectangle counts y upward from the bottom, while the look's origin is at the top.
    // For example, h = 22, r.y = 2 and r.h = 18 give top = 2.
    double top = h - (r.y + r.h);
    // dropButtonLook draws at its own origin, so each op is shifted by (r.x, top). Line ops move
    // both ends, text ops move their box, and every other op kind moves its r rectangle.
    for (DrawOp op : dropButtonLook(r.w, r.h, c->isDropped(), c->isEnabled())) {
      std::visit(
          [&](auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, LineOp>) {
              o.x1 += r.x;
              o.x2 += r.x;
              o.y1 += top;
              o.y2 += top;
            } else if constexpr (std::is_same_v<T, TextOp>) {
              o.box = o.box.moved(r.x, top);
            } else {
              o.r = o.r.moved(r.x, top);
            }
          },
          op);
      l.push_back(std::move(op));
    }
    return l;
  }
  if (auto* s = dynamic_cast<XbpScrollBar*>(&part)) {
    ScrollBarLook look;
    look.w = w;
    look.h = h;
    look.horizontal = s->horizontal;
    look.minimum = s->minimum();
    look.maximum = s->maximum();
    look.position = s->position();
    look.pageSize = s->pageSize;
    look.enabled = s->isEnabled();
    return scrollBarLook(look);
  }
  if (auto* t = dynamic_cast<XbpTabPage*>(&part)) {
    TabLook look;
    look.w = w;
    look.h = h;
    look.caption = captionOf(t->caption);
    look.index = t->tabIndex();
    look.tabHeight = t->tabHeight;
    look.tabWidth = kTabWidth;
    look.front = !t->minimized();
    look.font = fontOf(*t);
    return tabPageLook(look);
  }
  // An XbpIWindow always fills its area; any other unmatched part fills only when its background
  // is set and isColour accepts it, and otherwise draws nothing.
  if (dynamic_cast<XbpIWindow*>(&part)) return areaLook(w, h, coloursOf(part));
  Colours c = coloursOf(part);
  if (c.bg && isColour(*c.bg)) return areaLook(w, h, c);
  return {};
}

}  // namespace xb::render
