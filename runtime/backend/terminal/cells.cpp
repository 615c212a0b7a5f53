/*
 * Turns a pixel-based draw list into a grid of character cells for a terminal: each cell stands
 * for kCellW by kCellH pixels and each CP850 byte of text takes one cell. Painter handles each
 * draw op in list order: fills set cells and backgrounds, frames and straight lines become line
 * bits that boxChar later turns into box-drawing characters, and text lands cell by cell with
 * selection, mnemonic and caret marks. Focus frames are held back and applied last. terminalColour
 * picks the nearest colour a terminal can show, and rowText gives one row as UTF-8.
 */
#include "backend/terminal/cells.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "render/color.h"

// GCC 12 warns falsely about strings inside the draw-op variant (its bugs 105329, 107138).
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace xb::term {

using render::DrawOp;
using render::Rect;

namespace {
// Every character is one cell wide whatever the font, so widths are byte counts times kCellW and
// indexes are clamped to the string.
class CellMetrics : public render::Metrics {
 public:
  double lineHeight(const render::Font&) override { return kCellH; }
  double textWidth(const render::Font&, const std::string& cp850) override {
    return kCellW * static_cast<double>(cp850.size());
  }
  double charWidth(const render::Font&) override { return kCellW; }
  double xOfIndex(const render::Font&, const std::string& cp850, int index) override {
    return kCellW * std::clamp(index, 0, static_cast<int>(cp850.size()));
  }
  int indexAtX(const render::Font&, const std::string& cp850, double x) override {
    // Rounds to the nearest character boundary: at 1.6 cells the index is 2, at 1.4 it is 1.
    return std::clamp(static_cast<int>(std::floor(x / kCellW + 0.5)), 0, static_cast<int>(cp850.size()));
  }
};
}  // namespace

// One shared instance, made at first use.
render::Metrics& cellMetrics() {
  static CellMetrics m;
  return m;
}

CellRect CellRect::intersect(const CellRect& o) const {
  int c0 = std::max(col, o.col), r0 = std::max(row, o.row);
  int c1 = std::min(right(), o.right()), r1 = std::min(bottom(), o.bottom());
  // Without overlap the result keeps the start corner but has zero size, so loops over it run no
  // times.
  if (c1 <= c0 || r1 <= r0) return {c0, r0, 0, 0};
  return {c0, r0, c1 - c0, r1 - r0};
}

// A cell is taken when its sample pixel lies in [x, right): c0 is the first cell whose point is at
// or past x, c1 the last whose point is before right.
CellRect cellsOf(const Rect& px) {
  if (px.empty()) return {};
  // Cell c stands for the pixel c * unit + point.
  auto first = [](double a, double unit, double point) { return static_cast<int>(std::ceil((a - point) / unit)); };
  int c0 = first(px.x, kCellW, kPointX), c1 = first(px.right(), kCellW, kPointX) - 1;
  int r0 = first(px.y, kCellH, kPointY), r1 = first(px.bottom(), kCellH, kPointY) - 1;
  // A rect too thin to hold any sample point still gets the one column (or row, below) its centre
  // is in, so thin parts are not lost.
  if (c1 < c0) c0 = c1 = static_cast<int>(std::floor((px.x + px.w / 2) / kCellW));
  if (r1 < r0) r0 = r1 = static_cast<int>(std::floor((px.y + px.h / 2) / kCellH));
  return {c0, r0, c1 - c0 + 1, r1 - r0 + 1};
}

void CellGrid::resize(int cols, int rows) {
  cols_ = std::max(0, cols);
  rows_ = std::max(0, rows);
  // Every cell is reset to a default Cell; a negative size gives an empty grid.
  cells_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), Cell{});
}

// Blanks every cell with background bg, keeping the size.
void CellGrid::clear(double bg) {
  Cell blank;
  blank.bg = bg;
  std::fill(cells_.begin(), cells_.end(), blank);
}

// Chooses the box-drawing character for a cell's line bits: four arms give a cross, three a tee,
// two meeting at a corner a corner, a vertical arm alone or a vertical pair gives │, and anything
// else, no bits included, gives ─.
char32_t boxChar(uint8_t l) {
  const bool L = l & kLineLeft, R = l & kLineRight, U = l & kLineUp, D = l & kLineDown;
  if (L && R && U && D) return U'┼';
  if (L && R && D) return U'┬';
  if (L && R && U) return U'┴';
  if (U && D && R) return U'├';
  if (U && D && L) return U'┤';
  if (R && D) return U'┌';
  if (L && D) return U'┐';
  if (R && U) return U'└';
  if (L && U) return U'┘';
  if (U || D) return (L || R) ? U'┼' : U'│';
  return U'─';
}

// Cells with no character show their lines through boxChar; each cell is written as one to three
// UTF-8 bytes, enough for the box, shade and arrow characters used here.
std::string CellGrid::rowText(int r) const {
  std::string out;
  if (r < 0 || r >= rows_) return out;
  for (int c = 0; c < cols_; ++c) {
    const Cell& cell = at(c, r);
    char32_t u = cell.ch ? cell.ch : boxChar(cell.lines);
    // UTF-8 of one code point.
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

// Text is first brought into CP850 so one byte is one cell; cells outside the grid are skipped
// while c still moves on, so a string starting left of column 0 shows only its visible tail.
void CellGrid::put(int c, int r, const std::string& utf8, double fg, double bg, uint8_t attrs) {
  std::string cp = utf8ToCpLossy(utf8);
  for (unsigned char ch : cp) {
    if (inside(c, r)) {
      Cell& cell = at(c, r);
      cell.ch = cpToUnicode(ch);
      cell.lines = 0;
      cell.fg = fg;
      cell.bg = bg;
      cell.attrs = attrs;
    }
    ++c;
  }
}

namespace {

// Palette number 0 to 15 to ANSI colour number: palette 1 is ANSI 4 and palette 4 is ANSI 1, while
// 0, 2, 5, 7 and their bright forms keep their number.
constexpr int kAnsiOfPalette[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// xterm's default values of its 16 colours.
constexpr render::Rgb kAnsiRgb[16] = {
    {0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},   {0, 0, 238},   {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Squared difference weighted 3, 4 and 2 for red, green and blue, so a green difference counts
// most.
int distance(render::Rgb a, render::Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr * 3 + dg * dg * 4 + db * db * 2;
}

// 0 to 15 come from the table, 232 to 255 are a grey ramp from 8 to 238 in steps of 10, and 16 to
// 231 a 6×6×6 cube: 196 is k = 180, levels 5, 0, 0, which gives 255, 0, 0.
render::Rgb rgbOf256(int i) {
  if (i < 16) return kAnsiRgb[i];
  if (i >= 232) {
    auto v = static_cast<uint8_t>(8 + 10 * (i - 232));
    return {v, v, v};
  }
  static constexpr uint8_t kLevel[6] = {0, 95, 135, 175, 215, 255};
  int k = i - 16;
  return {kLevel[k / 36], kLevel[(k / 6) % 6], kLevel[k % 6]};
}

}  // namespace

// A whole palette number 0 to 15 maps straight through kAnsiOfPalette; any other colour (an
// invalid one is first replaced by fallback) goes to the least distant entry, searched over the
// cube and greys when the terminal has 256 colours, else over the basic 16. On a tie the lower
// index stays.
int terminalColour(double colour, int colours, double fallback) {
  if (!render::isColour(colour)) colour = fallback;
  if (colour >= 0 && colour <= 15 && colour == std::floor(colour)) return kAnsiOfPalette[static_cast<int>(colour)];
  render::Rgb rgb = render::rgbOr(colour, {0, 0, 0});
  int best = 0, bestD = -1;
  const int lo = colours >= 256 ? 16 : 0, hi = colours >= 256 ? 256 : 16;
  for (int i = lo; i < hi; ++i) {
    int d = distance(rgb, rgbOf256(i));
    if (bestD < 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

namespace {

class Painter {
 public:
  // The clip is cut to the grid, so each cell reached inside clip_ exists.
  Painter(CellGrid& g, double ox, double oy, const CellRect& clip, CaretSpot* caret)
      : g_(g), ox_(ox), oy_(oy), clip_(clip.intersect({0, 0, g.cols(), g.rows()})), caret_(caret) {}

  void op(const render::FillOp& f) {
    // A fill replaces whole cells, dropping any character, lines or attributes under it.
    CellRect c = cellsOf(f.r.moved(ox_, oy_)).intersect(clip_);
    for (int r = c.row; r < c.bottom(); ++r)
      for (int k = c.col; k < c.right(); ++k) {
        Cell& cell = g_.at(k, r);
        cell = Cell{};
        cell.bg = f.colour;
        // A scroll bar's track is shaded, so the thumb (a plain face) stands out in it.
        if (f.colour == render::sysclr::kScrollBar) {
          cell.ch = U'░';
          cell.fg = render::sysclr::kButtonShadow;
        }
      }
  }

  // Frames become lines of cells or brackets and never change backgrounds; focus frames are only
  // remembered here and marked in finish().
  void op(const render::FrameOp& f) {
    Rect px = f.r.moved(ox_, oy_);
    CellRect c = cellsOf(px);
    if (f.style == render::FrameStyle::Focus) {
      focus_.push_back(c);
      return;
    }
    double colour = f.style == render::FrameStyle::Line ? f.colour : render::sysclr::kButtonShadow;
    // A thin frame (an etched separator) is a line of cells.
    if (f.r.h <= 4 && c.cols >= 2) {
      for (int k = c.col; k < c.right(); ++k) line(k, c.row, kLineLeft | kLineRight, colour);
      return;
    }
    if (f.r.w <= 4 && c.rows >= 2) {
      for (int r = c.row; r < c.bottom(); ++r) line(c.col, r, kLineUp | kLineDown, colour);
      return;
    }
    // Entry fields and lists show by their background: a line of cells around them would
    // cover their first and last rows.
    if (f.style == render::FrameStyle::Sunken) return;
    // A box of at least 3 by 3 cells: corners get the two arms that point into the box, edges
    // straight arms, and line() adds these to lines already in a cell, so frames that touch join
    // into tees and crosses.
    if (c.rows >= 3 && c.cols >= 3) {
      for (int k = c.col; k < c.right(); ++k) {
        // The first column has no left arm and the last no right arm, so the edge does not stick
        // out past the corners.
        uint8_t h = (k > c.col ? kLineLeft : 0) | (k < c.right() - 1 ? kLineRight : 0);
        line(k, c.row, h | (k == c.col || k == c.right() - 1 ? kLineDown : 0), colour);
        line(k, c.bottom() - 1, h | (k == c.col || k == c.right() - 1 ? kLineUp : 0), colour);
      }
      for (int r = c.row + 1; r < c.bottom() - 1; ++r) {
        line(c.col, r, kLineUp | kLineDown, colour);
        line(c.right() - 1, r, kLineUp | kLineDown, colour);
      }
      return;
    }
    // A raised part too small for lines is a button: brackets at its ends, when there is
    // room for something between them.
    if ((f.style == render::FrameStyle::Raised || f.style == render::FrameStyle::Pressed) && c.cols >= 3) {
      // The row of the frame's vertical middle, kept inside the frame's cells.
      int r = std::clamp(static_cast<int>(std::floor((px.y + px.h / 2) / kCellH)), c.row, c.bottom() - 1);
      glyph(c.col, r, U'[', render::sysclr::kButtonText);
      glyph(c.right() - 1, r, U']', render::sysclr::kButtonText);
    }
  }

  void op(const render::LineOp& l) {
    double x1 = l.x1 + ox_, y1 = l.y1 + oy_, x2 = l.x2 + ox_, y2 = l.y2 + oy_;
    // A line within a pixel of horizontal becomes left-right arms over the cells of a one-pixel
    // band around it; the extra pixel of width keeps a zero-length line from being an empty rect.
    if (std::abs(y1 - y2) < 1) {
      CellRect c = cellsOf({std::min(x1, x2), y1 - 0.5, std::abs(x2 - x1) + 1, 1});
      for (int k = c.col; k < c.right(); ++k) line(k, c.row, kLineLeft | kLineRight, l.colour);
    } else if (std::abs(x1 - x2) < 1) {
      CellRect c = cellsOf({x1 - 0.5, std::min(y1, y2), 1, std::abs(y2 - y1) + 1});
      for (int r = c.row; r < c.bottom(); ++r) line(c.col, r, kLineUp | kLineDown, l.colour);
    }
    // Slanted lines (ticks, markers) have no cell form.
  }

  void op(const render::ArrowOp& a) {
    Rect px = a.r.moved(ox_, oy_);
    // The arrow fills the one cell its centre is in, the character taken from kArrows by the value
    // of a.dir.
    int k = static_cast<int>(std::floor((px.x + px.w / 2) / kCellW));
    int r = static_cast<int>(std::floor((px.y + px.h / 2) / kCellH));
    static constexpr char32_t kArrows[] = {U'▼', U'▲', U'◀', U'▶'};
    glyph(k, r, kArrows[static_cast<int>(a.dir)], a.colour);
  }

  // Text goes on one row of its box: the top row, the bottom row, or the row of the middle, by
  // valign.
  void op(const render::TextOp& t) {
    Rect box = t.box.moved(ox_, oy_);
    CellRect bc = cellsOf(box);
    int row = bc.row;
    if (t.valign == render::VAlign::Bottom) row = bc.bottom() - 1;
    else if (t.valign == render::VAlign::Center)
      row = std::clamp(static_cast<int>(std::floor((box.y + box.h / 2) / kCellH)), bc.row, bc.bottom() - 1);
    const int n = static_cast<int>(t.text.size());
    const int first = std::clamp(t.firstChar, 0, n);
    // Pixel x of each shown character, tabs going to the next stop.
    std::vector<double> xs;
    double x = 0;
    for (int i = first; i < n; ++i) {
      xs.push_back(x);
      if (t.text[static_cast<size_t>(i)] == '\t') {
        auto stop = std::find_if(t.tabStops.begin(), t.tabStops.end(), [&](double s) { return s > x; });
        x = stop != t.tabStops.end() ? *stop : (std::floor(x / 64) + 1) * 64;
      } else {
        x += kCellW;
      }
    }
    xs.push_back(x);
    double start = box.x;
    // Right and centre alignment use that total width x.
    if (t.halign == render::HAlign::Right) start = box.right() - x;
    else if (t.halign == render::HAlign::Center) start = box.x + (box.w - x) / 2;
    // A character goes into the cell its left edge is in: a click there lands less than
    // half a character from that edge, so the caret goes before it.
    auto colOf = [&](double px) { return static_cast<int>(std::floor((start + px) / kCellW + 1e-9)); };
    const double fg = t.embossed ? render::sysclr::kGrayText : t.fg;
    if (row >= clip_.row && row < clip_.bottom()) {
      for (int i = first; i < n; ++i) {
        unsigned char ch = static_cast<unsigned char>(t.text[static_cast<size_t>(i)]);
        if (ch == '\t') continue;
        // Inside the box: starting in it and ending at most half a character beyond it.
        double left = start + xs[static_cast<size_t>(i - first)];
        if (left < box.x - 0.5 || left + kCellW > box.right() + kCellW / 2) continue;
        int k = colOf(xs[static_cast<size_t>(i - first)]);
        if (k < clip_.col || k >= clip_.right()) continue;
        Cell& cell = g_.at(k, row);
        bool sel = i >= t.selStart && i < t.selEnd;
        // Control bytes show as ?.
        cell.ch = ch < 32 ? U'?' : cpToUnicode(ch);
        cell.lines = 0;
        cell.fg = sel ? t.selFg : fg;
        if (sel) cell.bg = t.selBg;
        // attrs are replaced, not added to: only the mnemonic character is underlined.
        cell.attrs = i == t.mnemonic ? kUnderline : 0;
      }
      // Marked blanks between tab stops are marked cells too.
      for (int i = std::max(first, t.selStart); i < std::min(n, t.selEnd); ++i) {
        const auto at = static_cast<size_t>(i - first);
        // A marked tab is shaded from its own column up to the next character's, and at least one
        // cell.
        int a = colOf(xs[at]), b = colOf(xs[at + 1]);
        for (int k = std::max(a, clip_.col); k < std::min(std::max(b, a + 1), clip_.right()); ++k) g_.at(k, row).bg = t.selBg;
      }
    }
    // The caret may sit after the last character (caret == n), which the extra end entry in xs
    // allows; only a caret inside the clip is marked and reported.
    if (t.caret >= first && t.caret <= n) {
      int k = colOf(xs[static_cast<size_t>(t.caret - first)]);
      if (clip_.contains(k, row)) {
        g_.at(k, row).attrs |= kCaret;
        if (caret_) *caret_ = {true, k, row};
      }
    }
  }

  // Focus rectangles underline what they surround, after everything else is drawn.
  void finish() {
    // Bold and underline go only on cells with a visible character; text ops set attrs outright,
    // so running this after all ops keeps the marks from being replaced.
    for (const CellRect& f : focus_) {
      CellRect c = f.intersect(clip_);
      for (int r = c.row; r < c.bottom(); ++r)
        for (int k = c.col; k < c.right(); ++k) {
          Cell& cell = g_.at(k, r);
          if (cell.ch && cell.ch != U' ') cell.attrs |= kBold | kUnderline;
        }
    }
  }

 private:
  // A cell that held a character drops its old line bits before taking new ones; a cell that
  // already held lines keeps them and adds bits, so lines that cross join.
  void line(int k, int r, uint8_t bits, double colour) {
    if (!clip_.contains(k, r)) return;
    Cell& cell = g_.at(k, r);
    if (cell.ch) cell.lines = 0;
    cell.ch = 0;
    cell.lines |= bits;
    cell.fg = colour;
  }
  // A glyph replaces any lines in the cell; its background stays as it was.
  void glyph(int k, int r, char32_t u, double colour) {
    if (!clip_.contains(k, r)) return;
    Cell& cell = g_.at(k, r);
    cell.ch = u;
    cell.lines = 0;
    cell.fg = colour;
  }

  CellGrid& g_;
  double ox_, oy_;
  CellRect clip_;
  // May be null; the caret is then only marked in the grid.
  CaretSpot* caret_;
  // Focus frames seen so far, in cells, marked in finish().
  std::vector<CellRect> focus_;
};

}  // namespace

// Ops are applied in list order, so a later one overwrites an earlier one cell by cell, and focus
// marks come after all of them.
void paintCells(CellGrid& grid, const render::DrawList& list, double originX, double originY,
                const CellRect& clip, CaretSpot* caret) {
  Painter p(grid, originX, originY, clip, caret);
  for (const DrawOp& op : list) std::visit([&](const auto& o) { p.op(o); }, op);
  p.finish();
}

}  // namespace xb::term
