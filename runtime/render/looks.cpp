/*
 * Turns the state of each kind of part into a DrawList of fill, frame, line, arrow and text
 * operations, all placed in the part's own coordinates with (0,0) at its top-left. Each look
 * function stands alone and reads nothing but its arguments and, where given, the Metrics it asks
 * for line heights and text widths. Colours come from the sysclr palette unless the part's Colours
 * override them through fgOr and bgOr. Compound parts reuse smaller looks: the multi-line edit
 * shifts scrollBarLook output into place with movedOp, and menuLook draws rows from a MenuLayout
 * that menuLayout computes or the menu part supplies. Captions pass through stripMnemonic, so
 * tilde marks become an underline index on the TextOp.
 */
#include "render/looks.h"

// GCC 12 warns falsely about moving strings inside the draw-op variant (its bugs 105329
// and 107138).
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>
#include <cmath>

#include "render/color.h"

namespace xb::render {
namespace {

// A colour the part was given, unless it is no colour: then the look's default.
double fgOr(const Colours& c, double d) { return c.fg && isColour(*c.fg) ? *c.fg : d; }
double bgOr(const Colours& c, double d) { return c.bg && isColour(*c.bg) ? *c.bg : d; }
// True only when the part was given a real background colour; looks that otherwise draw no fill
// use it to decide whether to fill at all.
bool hasBg(const Colours& c) { return c.bg && isColour(*c.bg); }

// Width of the list box's own scroll bar, taken off the right of its inner area in listLook; the
// edit parts use kEditScrollBar instead.
constexpr double kScrollBarWidth = 16;

}  // namespace

// Shifts whichever geometry the variant holds: both end points of a line, the box of a text, or
// the rect r of any other alternative. For example, a LineOp from (0,0) to (5,5) moved by (10,2)
// runs from (10,2) to (15,7).
DrawOp movedOp(DrawOp op, double dx, double dy) {
  std::visit(
      [&](auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, LineOp>) {
          o.x1 += dx;
          o.x2 += dx;
          o.y1 += dy;
          o.y2 += dy;
        } else if constexpr (std::is_same_v<T, TextOp>) {
          o.box = o.box.moved(dx, dy);
        } else {
          o.r = o.r.moved(dx, dy);
        }
      },
      op);
  return op;
}

// Walks the caption once, copying characters. A "~" followed by another "~" emits one tilde; any
// other "~" is dropped and, if no mnemonic was found yet, records the output index the next
// character will take. A "~" as the last character is kept as text. Example: "Save ~As" gives
// "Save As" with mnemonic 5; "a~~b" gives "a~b" with -1.
std::string stripMnemonic(const std::string& caption, int& mnemonic) {
  std::string out;
  mnemonic = -1;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '~' && i + 1 < caption.size()) {
      if (caption[i + 1] == '~') {
        out.push_back('~');
        ++i;
        continue;
      }
      // Only the first single tilde counts; later ones are just removed.
      if (mnemonic < 0) mnemonic = static_cast<int>(out.size());
      continue;
    }
    out.push_back(caption[i]);
  }
  return out;
}

// Draws the body fill and raised frame over the whole size. If a title bar of positive height is
// wanted, it then adds the title strip, inset by border on the left, top and right, the bold title
// text, and a close box near the strip's right end. Title and text colours follow active.
DrawList dialogLook(const DialogLook& d) {
  DrawList l;
  l.push_back(FillOp{{0, 0, d.w, d.h}, sysclr::kDialog});
  l.push_back(FrameOp{{0, 0, d.w, d.h}, FrameStyle::Raised});
  if (d.titleBar && d.titleHeight > 0) {
    // The bar is titleHeight-2 high; with the defaults border 4 and titleHeight 24 on a 200-wide
    // dialog it is {4,4,192,22}.
    Rect bar{d.border, d.border, d.w - 2 * d.border, d.titleHeight - 2};
    l.push_back(FillOp{bar, d.active ? sysclr::kActiveTitle : sysclr::kInactiveTitle});
    Font f = d.font;
    f.bold = true;
    TextOp t;
    // The text starts 6 in and ends 24 short of the bar's right edge, clear of the 16-wide close
    // box that spans right-20 to right-4.
    t.box = {bar.x + 6, bar.y, bar.w - 30, bar.h};
    t.text = d.title;
    t.font = f;
    t.fg = d.active ? sysclr::kTitleText : sysclr::kInactiveTitleText;
    l.push_back(std::move(t));
    // The close box.
    Rect box{bar.right() - 20, bar.y + 3, 16, bar.h - 6};
    l.push_back(FillOp{box, sysclr::kButtonFace});
    l.push_back(FrameOp{box, FrameStyle::Raised});
    // The cross is two 5-pixel diagonals starting 5 in from the box's left and centred for a
    // 6-pixel height; box {176,7,16,16} from the bar above gives cx 181, cy 12.
    double cx = box.x + 5, cy = box.y + (box.h - 6) / 2;
    l.push_back(LineOp{cx, cy, cx + 5, cy + 5, sysclr::kButtonText});
    l.push_back(LineOp{cx + 5, cy, cx, cy + 5, sysclr::kButtonText});
  }
  return l;
}

// One fill over the whole area, in the given background or else the dialog colour.
DrawList areaLook(double w, double h, Colours c) {
  return {FillOp{{0, 0, w, h}, bgOr(c, sysclr::kDialog)}};
}

// Insets by kEditTextInset horizontally, and by 2 vertically only when there is a border, so the
// text of a borderless edit line uses the full height.
Rect editTextBox(double w, double h, bool border) {
  double b = border ? 2 : 0;
  return {kEditTextInset, b, w - 2 * kEditTextInset, h - 2 * b};
}

DrawList editLook(const EditLook& e) {
  DrawList l;
  // A disabled edit defaults to the dialog colour; an enabled one defaults to the entry-field
  // colour only when editable. A given background overrides all three cases.
  double bg = e.enabled ? bgOr(e.colours, e.editable ? sysclr::kEntryField : sysclr::kDialog)
                        : bgOr(e.colours, sysclr::kDialog);
  l.push_back(FillOp{{0, 0, e.w, e.h}, bg});
  if (e.border) l.push_back(FrameOp{{0, 0, e.w, e.h}, FrameStyle::Sunken});
  TextOp t;
  t.box = editTextBox(e.w, e.h, e.border);
  t.text = e.text;
  t.font = e.font;
  // Disabled text ignores any given foreground and uses the system gray.
  t.fg = e.enabled ? fgOr(e.colours, sysclr::kWindowText) : sysclr::kGrayText;
  t.halign = e.align;
  // Horizontal scrolling applies only to left-aligned text; centred and right-aligned text is
  // always shown from its first character, and a negative firstChar counts as 0.
  t.firstChar = e.align == HAlign::Left ? std::max(0, e.firstChar) : 0;
  // Selection colours and the caret are set only with focus; otherwise those TextOp fields keep
  // their defaults.
  if (e.focused && e.enabled) {
    t.selStart = e.selStart;
    t.selEnd = e.selEnd;
    t.selFg = sysclr::kHighlightText;
    t.selBg = sysclr::kHighlight;
    // Clamped to 0..size, so a caret past the end sits just after the last character.
    t.caret = std::clamp(e.caret, 0, static_cast<int>(e.text.size()));
  }
  l.push_back(std::move(t));
  return l;
}

// Draws the background and frame the way editLook does, then one top-aligned TextOp per row from
// firstLine down until the inner box is full. Each row carries its own slice of the selection and
// possibly the caret. The scroll bars come last, moved into place inside the frame, plus the
// corner square where both meet.
DrawList mleLook(const MleLook& m, Metrics& metrics) {
  DrawList l;
  double bg = m.enabled ? bgOr(m.colours, m.editable ? sysclr::kEntryField : sysclr::kDialog)
                        : bgOr(m.colours, sysclr::kDialog);
  l.push_back(FillOp{{0, 0, m.w, m.h}, bg});
  if (m.border) l.push_back(FrameOp{{0, 0, m.w, m.h}, FrameStyle::Sunken});
  Rect inner = editTextBox(m.w, m.h, m.border);
  // One pixel of padding above and below the rows; the scroll bars then take their thickness off
  // the right and the bottom of the text area.
  inner.y += 1;
  inner.h -= 2;
  if (m.vertBar) inner.w -= kEditScrollBar;
  if (m.horizBar) inner.h -= kEditScrollBar;
  // The rows: given by the part, or one per line.
  std::vector<std::pair<int, int>> rows = m.rows;
  // Without rows from the part, each LF ends a row and a CR just before it is left out of the
  // row's length, so "ab\r\ncd" gives rows (0,2) and (4,2). Text ending in a newline gets one more
  // empty row, and empty text gives the single row (0,0).
  if (rows.empty()) {
    size_t start = 0;
    for (;;) {
      size_t nl = m.text.find('\n', start);
      size_t end = nl == std::string::npos ? m.text.size() : nl;
      size_t shownEnd = end > start && m.text[end - 1] == '\r' ? end - 1 : end;
      rows.emplace_back(static_cast<int>(start), static_cast<int>(shownEnd - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  // The caret belongs to the last row starting at or before it (a wrapped row's end is
  // the next row's start).
  int caretRow = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].first <= m.caret) caretRow = static_cast<int>(i);
  double lh = metrics.lineHeight(m.font);
  // Normalised so the selection may be given in either direction.
  int selS = std::min(m.selStart, m.selEnd), selE = std::max(m.selStart, m.selEnd);
  double y = inner.y;
  // Rows are stacked lh apart from the inner top. The loop stops at the first row that would start
  // at or below the inner bottom, and the last row's box is cut to the height that is left.
  for (int i = std::max(0, m.firstLine); i < static_cast<int>(rows.size()); ++i) {
    if (y >= inner.bottom()) break;
    const auto [ls, n] = rows[static_cast<size_t>(i)];
    const int le = ls + n;
    TextOp t;
    t.box = {inner.x, y, inner.w, std::min(lh, inner.bottom() - y)};
    t.valign = VAlign::Top;
    t.text = m.text.substr(static_cast<size_t>(ls), static_cast<size_t>(n));
    t.font = m.font;
    t.fg = m.enabled ? fgOr(m.colours, sysclr::kWindowText) : sysclr::kGrayText;
    // Every row scrolls by the same column, so horizontal scrolling shifts all rows together.
    t.firstChar = std::max(0, m.firstCol);
    if (m.focused && m.enabled) {
      // The selection is clipped to this row and made row-relative; selection 3..10 on row (5,4)
      // becomes 0..4 of that row, and a row it misses gets none.
      int s = std::clamp(selS, ls, le), e = std::clamp(selE, ls, le);
      if (s < e) {
        t.selStart = s - ls;
        t.selEnd = e - ls;
        t.selFg = sysclr::kHighlightText;
        t.selBg = sysclr::kHighlight;
      }
      // A caret past its row's shown end, such as one between a CR and its LF or past the end of
      // the text, is not drawn.
      if (i == caretRow && m.caret >= ls && m.caret <= le) t.caret = m.caret - ls;
    }
    l.push_back(std::move(t));
    y += lh;
  }
  // b is the frame thickness the bars sit inside; it is zero without a border.
  const double b = m.border ? kEditFrame : 0;
  const int nRows = static_cast<int>(rows.size());
  if (m.vertBar) {
    ScrollBarLook v;
    v.w = kEditScrollBar;
    v.h = m.h - 2 * b - (m.horizBar ? kEditScrollBar : 0);
    v.minimum = 1;
    // The bar's 1-based range has one position per possible first row: with 50 rows and 10
    // visible, maximum is 41 and position is firstLine+1. With no more rows than fit, it collapses
    // to 1..1 and the bar is drawn disabled.
    v.maximum = std::max(1, nRows - m.visibleRows + 1);
    v.position = m.firstLine + 1;
    v.pageSize = m.visibleRows;
    v.enabled = m.enabled && nRows > m.visibleRows;
    // Each scroll-bar op is built at the origin and shifted to the right edge inside the frame.
    for (DrawOp op : scrollBarLook(v)) l.push_back(movedOp(std::move(op), m.w - b - kEditScrollBar, b));
  }
  if (m.horizBar) {
    ScrollBarLook hb;
    hb.horizontal = true;
    hb.w = m.w - 2 * b - (m.vertBar ? kEditScrollBar : 0);
    hb.h = kEditScrollBar;
    hb.minimum = 1;
    // The range is in columns up to lastFirstCol; the page size is a fixed 8 columns.
    hb.maximum = std::max(1, m.lastFirstCol + 1);
    hb.position = m.firstCol + 1;
    hb.pageSize = 8;
    hb.enabled = m.enabled && m.lastFirstCol > 0;
    for (DrawOp op : scrollBarLook(hb)) l.push_back(movedOp(std::move(op), b, m.h - b - kEditScrollBar));
  }
  // Fills the square where the two bars would meet, since each bar was shortened by the other's
  // thickness.
  if (m.vertBar && m.horizBar)
    l.push_back(FillOp{{m.w - b - kEditScrollBar, m.h - b - kEditScrollBar, kEditScrollBar, kEditScrollBar}, sysclr::kButtonFace});
  return l;
}

// Draws the face fill, then a one-pixel window-frame line when focused or default (which shrinks
// the face by 1), a raised or pressed bevel, the centred caption, and a dotted focus rectangle 3
// inside the face. When pressed, caption and focus rectangle both shift by (1,1).
DrawList buttonLook(const ButtonLook& b) {
  DrawList l;
  Rect r{0, 0, b.w, b.h};
  l.push_back(FillOp{r, bgOr(b.colours, sysclr::kButtonFace)});
  Rect face = r;
  if (b.focused || b.isDefault) {
    l.push_back(FrameOp{r, FrameStyle::Line, sysclr::kWindowFrame});
    face = r.inset(1);
  }
  l.push_back(FrameOp{face, b.pressed ? FrameStyle::Pressed : FrameStyle::Raised});
  TextOp t;
  t.text = stripMnemonic(b.caption, t.mnemonic);
  t.box = face.inset(2);
  if (b.pressed) t.box = t.box.moved(1, 1);
  t.font = b.font;
  t.halign = HAlign::Center;
  t.fg = fgOr(b.colours, sysclr::kButtonText);
  // Disabled captions are marked embossed rather than recoloured; the painter picks the colours.
  t.embossed = !b.enabled;
  l.push_back(std::move(t));
  if (b.focused && b.enabled) {
    Rect fr = face.inset(3);
    if (b.pressed) fr = fr.moved(1, 1);
    l.push_back(FrameOp{fr, FrameStyle::Focus, sysclr::kFocusFrame});
  }
  return l;
}

// Only text and groupBox show the caption. text, groupBox and picture fill the background only
// when one was given, the box kinds always fill with a system colour as fallback, and the frame
// and line kinds draw no fill.
DrawList staticLook(const StaticLook& s, Metrics& metrics) {
  DrawList l;
  Rect r{0, 0, s.w, s.h};
  switch (s.kind) {
    case StaticLook::text: {
      if (hasBg(s.colours)) l.push_back(FillOp{r, *s.colours.bg});
      TextOp t;
      t.text = stripMnemonic(s.caption, t.mnemonic);
      t.box = r;
      t.font = s.font;
      t.halign = s.halign;
      t.valign = s.valign;
      t.fg = fgOr(s.colours, sysclr::kWindowText);
      t.embossed = !s.enabled;
      l.push_back(std::move(t));
      break;
    }
    case StaticLook::groupBox: {
      if (hasBg(s.colours)) l.push_back(FillOp{r, *s.colours.bg});
      double lh = metrics.lineHeight(s.font);
      // The etched frame starts at half the line height, so the caption sits across its top edge;
      // a 15-pixel line height puts that edge at y 7.
      l.push_back(FrameOp{{0, std::floor(lh / 2), s.w, s.h - std::floor(lh / 2)}, FrameStyle::Etched});
      if (!s.caption.empty()) {
        TextOp t;
        t.text = stripMnemonic(s.caption, t.mnemonic);
        // The caption width is capped at w-18. Left captions start 8 in, right ones end 10 from
        // the right edge, and centred ones are floored to whole pixels.
        double tw = std::min(metrics.textWidth(s.font, t.text), s.w - 18);
        double tx = s.halign == HAlign::Right ? s.w - 10 - tw : s.halign == HAlign::Center ? std::floor((s.w - tw) / 2) : 8;
        // A fill 2 pixels wider than the text on each side blanks the frame line behind the
        // caption.
        l.push_back(FillOp{{tx - 2, 0, tw + 4, lh}, bgOr(s.colours, sysclr::kDialog)});
        t.box = {tx, 0, tw + 1, lh};
        t.font = s.font;
        t.fg = fgOr(s.colours, sysclr::kWindowText);
        t.embossed = !s.enabled;
        l.push_back(std::move(t));
      }
      break;
    }
    case StaticLook::raisedBox:
      l.push_back(FillOp{r, bgOr(s.colours, sysclr::kButtonFace)});
      l.push_back(FrameOp{r, FrameStyle::Raised});
      break;
    case StaticLook::recessedBox:
      l.push_back(FillOp{r, bgOr(s.colours, sysclr::kButtonFace)});
      l.push_back(FrameOp{r, FrameStyle::Sunken});
      break;
    case StaticLook::raisedFrame:
      l.push_back(FrameOp{r, FrameStyle::Raised});
      break;
    case StaticLook::recessedFrame:
      l.push_back(FrameOp{r, FrameStyle::Sunken});
      break;
    case StaticLook::fgBox:
      l.push_back(FillOp{r, fgOr(s.colours, sysclr::kWindowText)});
      break;
    case StaticLook::bgBox:
      l.push_back(FillOp{r, bgOr(s.colours, sysclr::kDialog)});
      break;
    case StaticLook::fgFrame:
      l.push_back(FrameOp{r, FrameStyle::Line, fgOr(s.colours, sysclr::kWindowText)});
      break;
    case StaticLook::bgFrame:
      l.push_back(FrameOp{r, FrameStyle::Line, bgOr(s.colours, sysclr::kDialog)});
      break;
    case StaticLook::halftoneFrame:
      l.push_back(FrameOp{r, FrameStyle::Focus, fgOr(s.colours, sysclr::kWindowText)});
      break;
    case StaticLook::picture:
      // No image to show: an empty picture frame in the part's colours.
      if (hasBg(s.colours)) l.push_back(FillOp{r, *s.colours.bg});
      l.push_back(FrameOp{r, FrameStyle::Line, fgOr(s.colours, sysclr::kGrayText)});
      break;
    case StaticLook::hLine:
      // A 2-pixel etched band centred vertically; for h 10 it covers y 4 and 5.
      l.push_back(FrameOp{{0, std::floor(s.h / 2) - 1, s.w, 2}, FrameStyle::Etched});
      break;
    case StaticLook::vLine:
      l.push_back(FrameOp{{std::floor(s.w / 2) - 1, 0, 2, s.h}, FrameStyle::Etched});
      break;
  }
  return l;
}

// A positive itemHeight wins; otherwise the font's line height is rounded up and 2 is added, so
// 13.2 becomes 16.
double listItemHeight(const ListLook& l, Metrics& metrics) {
  return l.itemHeight > 0 ? l.itemHeight : std::ceil(metrics.lineHeight(l.font)) + 2;
}

// Counts whole rows in the height, minus 4 for a border, and never fewer than 1; h 100 with a
// border and item height 16 gives floor(96/16) = 6.
int listVisibleItems(const ListLook& l, Metrics& metrics) {
  double inner = l.h - (l.border ? 4 : 0);
  return std::max(1, static_cast<int>(std::floor(inner / listItemHeight(l, metrics))));
}

// A raised or pressed button face with a down arrow centred in it; pressing shifts the arrow by
// (1,1) and disabling grays it.
DrawList dropButtonLook(double w, double h, bool pressed, bool enabled) {
  DrawList l;
  Rect r{0, 0, w, h};
  l.push_back(FillOp{r, sysclr::kButtonFace});
  l.push_back(FrameOp{r, pressed ? FrameStyle::Pressed : FrameStyle::Raised});
  Rect a = pressed ? r.moved(1, 1) : r;
  l.push_back(ArrowOp{a, Direction::Down, enabled ? sysclr::kButtonText : sysclr::kGrayText});
  return l;
}

DrawList listLook(const ListLook& l, Metrics& metrics) {
  DrawList out;
  Rect r{0, 0, l.w, l.h};
  // A disabled list defaults to the dialog colour rather than the entry-field colour; a given
  // background still wins.
  double bg = bgOr(l.colours, l.enabled ? sysclr::kEntryField : sysclr::kDialog);
  out.push_back(FillOp{r, bg});
  if (l.border) out.push_back(FrameOp{r, FrameStyle::Sunken});
  Rect inner = l.border ? r.inset(2) : r;
  const int n = static_cast<int>(l.items.size());
  const int visible = listVisibleItems(l, metrics);
  // topItem is clamped into the item range, so an empty list starts at 0 and draws no rows.
  const int top = std::clamp(l.topItem, 0, std::max(0, n - 1));
  // The scroll bar appears only when there are more items than visible rows, and it takes its
  // width from the right of the inner area.
  const bool bar = n > visible;
  if (bar) inner.w -= kScrollBarWidth;
  const double ih = listItemHeight(l, metrics);
  std::vector<double> tabs;
  double unit = metrics.charWidth(l.font);
  // Tab stops come in character widths and become pixels through charWidth; stops 10 and 20 at
  // width 7 become 70 and 140.
  for (double t : l.tabStops) tabs.push_back(t * unit);
  double fg = l.enabled ? fgOr(l.colours, sysclr::kWindowText) : sysclr::kGrayText;
  for (int i = top; i < n; ++i) {
    double y = inner.y + (i - top) * ih;
    if (y >= inner.bottom()) break;
    Rect row{inner.x, y, inner.w, std::min(ih, inner.bottom() - y)};
    // marked may be shorter than items; missing entries count as unmarked.
    bool marked = i < static_cast<int>(l.marked.size()) && l.marked[static_cast<size_t>(i)];
    if (marked) out.push_back(FillOp{row, l.markBg && isColour(*l.markBg) ? *l.markBg : sysclr::kHighlight});
    TextOp t;
    t.box = {row.x + 2, row.y, row.w - 4, row.h};
    t.text = l.items[static_cast<size_t>(i)];
    t.font = l.font;
    t.tabStops = tabs;
    t.fg = marked ? (l.markFg && isColour(*l.markFg) ? *l.markFg : sysclr::kHighlightText) : fg;
    out.push_back(std::move(t));
    // The focus rectangle covers the whole row, only for the cursor item and only with focus, and
    // is drawn after the text.
    if (l.focused && i == l.cursor) out.push_back(FrameOp{row, FrameStyle::Focus, sysclr::kFocusFrame});
  }
  if (bar) {
    Rect sb{inner.right(), inner.y, kScrollBarWidth, inner.h};
    out.push_back(FillOp{sb, sysclr::kScrollBar});
    // Arrow buttons are square unless the bar is shorter than two widths; then each takes half the
    // height.
    double bh = std::min(kScrollBarWidth, sb.h / 2);
    Rect up{sb.x, sb.y, sb.w, bh}, down{sb.x, sb.bottom() - bh, sb.w, bh};
    for (auto [b, dir] : {std::pair{up, Direction::Up}, std::pair{down, Direction::Down}}) {
      out.push_back(FillOp{b, sysclr::kButtonFace});
      out.push_back(FrameOp{b, FrameStyle::Raised});
      out.push_back(ArrowOp{b, dir, sysclr::kButtonText});
    }
    double track = sb.h - 2 * bh;
    // The thumb is drawn only when the track is longer than 8. Its length is the visible share of
    // the track but at least 8, and its top moves over the free track as top goes from 0 to
    // n-visible. Track 68, 20 items, 5 visible, top 15: a thumb 17 long at 16+51 below the bar's
    // top.
    if (track > 8) {
      double th = std::max(8.0, track * visible / n);
      double ty = sb.y + bh + (track - th) * top / std::max(1, n - visible);
      Rect thumb{sb.x, std::round(ty), sb.w, std::round(th)};
      out.push_back(FillOp{thumb, sysclr::kButtonFace});
      out.push_back(FrameOp{thumb, FrameStyle::Raised});
    }
  }
  return out;
}

// Works for both orientations: len is the long side and thick the short one. Arrow buttons are
// thick-sized squares at both ends unless the bar is shorter than two of them. Arrows gray out
// when disabled, and a disabled bar, or a track of 8 or less, draws no thumb.
DrawList scrollBarLook(const ScrollBarLook& s) {
  DrawList l;
  Rect r{0, 0, s.w, s.h};
  l.push_back(FillOp{r, sysclr::kScrollBar});
  const double len = s.horizontal ? s.w : s.h, thick = s.horizontal ? s.h : s.w;
  const double b = std::min(thick, len / 2);
  Rect first = s.horizontal ? Rect{0, 0, b, s.h} : Rect{0, 0, s.w, b};
  Rect last = s.horizontal ? Rect{s.w - b, 0, b, s.h} : Rect{0, s.h - b, s.w, b};
  double arrow = s.enabled ? sysclr::kButtonText : sysclr::kGrayText;
  for (auto [box, dir] : {std::pair{first, s.horizontal ? Direction::Left : Direction::Up},
                          std::pair{last, s.horizontal ? Direction::Right : Direction::Down}}) {
    l.push_back(FillOp{box, sysclr::kButtonFace});
    l.push_back(FrameOp{box, FrameStyle::Raised});
    l.push_back(ArrowOp{box, dir, arrow});
  }
  double track = len - 2 * b;
  int range = std::max(1, s.maximum - s.minimum + 1);
  if (track > 8 && s.enabled) {
    // The thumb's length is the page's share of range plus page, kept between 8 and the track;
    // track 100, range 1..41 (41 positions) and page 10 give 100*10/51 ≈ 19.6.
    double th = std::clamp(track * s.pageSize / (range + s.pageSize), 8.0, track);
    // The position is made 0-based, clamped into the range, then spread over the free track, so
    // the thumb touches the first button at minimum and the last at maximum.
    double at = b + (track - th) * std::clamp(s.position - s.minimum, 0, range - 1) /
                        std::max(1, range - 1);
    Rect thumb = s.horizontal ? Rect{std::round(at), 0, std::round(th), s.h}
                              : Rect{0, std::round(at), s.w, std::round(th)};
    l.push_back(FillOp{thumb, sysclr::kButtonFace});
    l.push_back(FrameOp{thumb, FrameStyle::Raised});
  }
  return l;
}

// The front tab draws the page body below the tab row and its tab at full height; a back tab draws
// only its tab, 2 pixels lower and shorter. Tabs sit side by side, with the 1-based index picking
// the slot, so index 3 at width 90 starts at x 180.
DrawList tabPageLook(const TabLook& t) {
  DrawList l;
  // The body starts 2 above the bottom of the tab row, so the tab overlaps the body's top edge.
  Rect body{0, t.tabHeight - 2, t.w, t.h - t.tabHeight + 2};
  if (t.front) {
    l.push_back(FillOp{body, sysclr::kDialog});
    l.push_back(FrameOp{body, FrameStyle::Raised});
  }
  Rect tab{(t.index - 1) * t.tabWidth, t.front ? 0.0 : 2.0, t.tabWidth, t.tabHeight - (t.front ? 0 : 2)};
  l.push_back(FillOp{tab, sysclr::kDialog});
  l.push_back(FrameOp{tab, FrameStyle::Raised});
  // On the front tab, a 3-pixel strip blanks the body's top frame under the tab, joining tab and
  // page.
  if (t.front) l.push_back(FillOp{{tab.x + 2, tab.bottom() - 2, tab.w - 4, 3}, sysclr::kDialog});
  TextOp c;
  c.text = stripMnemonic(t.caption, c.mnemonic);
  c.box = tab.inset(3);
  c.font = t.font;
  c.halign = HAlign::Center;
  c.fg = sysclr::kWindowText;
  l.push_back(std::move(c));
  return l;
}

// Stacks rows from y 3: separators are 8 high, and items are the line height, rounded up, plus 6.
// The width is the widest stripped caption plus 22 on each side and 6 for the frame. Every row
// rect starts at x 3 and is that width minus 6. A widest caption of 80.4 gives w 81+44+6 = 131 and
// rows 125 wide; h is the last row's bottom plus 3.
MenuLayout menuLayout(const MenuLook& m, Metrics& metrics) {
  MenuLayout lay;
  double lh = std::ceil(metrics.lineHeight(m.font));
  double width = 0;
  double y = 3;
  for (const auto& it : m.items) {
    double h = it.separator ? 8 : lh + 6;
    lay.items.push_back({3, y, 0, h});
    y += h;
    if (!it.separator) {
      int mn;
      width = std::max(width, metrics.textWidth(m.font, stripMnemonic(it.caption, mn)));
    }
  }
  lay.w = std::ceil(width) + 2 * 22 + 6;
  lay.h = y + 3;
  for (auto& r : lay.items) r.w = lay.w - 6;
  return lay;
}

// Lays the menu out with the metrics, then draws it from that layout.
DrawList menuLook(const MenuLook& m, Metrics& metrics) { return menuLook(m, menuLayout(m, metrics)); }

// Draws the popup fill and frame, then for each item that has a layout rect either an etched
// separator or the highlight fill, caption and check mark; items beyond the layout's rects are
// skipped.
DrawList menuLook(const MenuLook& m, const MenuLayout& lay) {
  DrawList l;
  l.push_back(FillOp{{0, 0, lay.w, lay.h}, sysclr::kMenu});
  l.push_back(FrameOp{{0, 0, lay.w, lay.h}, FrameStyle::Raised});
  for (size_t i = 0; i < m.items.size() && i < lay.items.size(); ++i) {
    const auto& it = m.items[i];
    const Rect& r = lay.items[i];
    if (it.separator) {
      l.push_back(FrameOp{{r.x + 2, r.y + 3, r.w - 4, 2}, FrameStyle::Etched});
      continue;
    }
    bool hi = static_cast<int>(i) == m.highlighted;
    if (hi) l.push_back(FillOp{r, sysclr::kMenuHighlight});
    TextOp t;
    t.text = stripMnemonic(it.caption, t.mnemonic);
    // Captions start 19 in from the row's left and stop 19 short of its right, leaving the left
    // strip for the check mark.
    t.box = {r.x + 19, r.y, r.w - 38, r.h};
    t.font = m.font;
    // A highlighted enabled item uses highlight text, a highlighted disabled one is plain gray
    // without emboss, and other disabled items are embossed.
    t.fg = hi && it.enabled ? sysclr::kHighlightText : sysclr::kMenuText;
    t.embossed = !it.enabled && !hi;
    if (!it.enabled && hi) t.fg = sysclr::kGrayText;
    l.push_back(std::move(t));
    if (it.checked) {
      // The check mark is two strokes, a short one down-right and a longer one up-right, starting
      // 6 in and centred on the row.
      double cx = r.x + 6, cy = r.y + r.h / 2;
      double c = hi ? sysclr::kHighlightText : sysclr::kMenuText;
      l.push_back(LineOp{cx, cy, cx + 2, cy + 2, c, 2});
      l.push_back(LineOp{cx + 2, cy + 2, cx + 7, cy - 3, c, 2});
    }
  }
  return l;
}

}  // namespace xb::render
