// Draw lists in character cells. A part's look is the same list of operations the Cairo
// painter draws; here each pixel rectangle becomes the cells it covers, at a
// fixed cell size, so a form keeps its proportions. Nothing here knows ncurses: the grid is
// handed to the terminal afterwards, and tests read it directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "render/draw.h"

namespace xb::term {

inline constexpr double kCellW = 8, kCellH = 16;
// The pixel that stands for a cell (from its top-left corner): a rectangle covers the cell
// when it holds this point, and a click into the cell lands on it. Just left of the middle,
// so that a click on a character's cell is nearer its left edge than its right one and the
// caret goes before it (pixel edges are whole numbers: never a tie).
inline constexpr double kPointX = 3.5, kPointY = 7.5;

// Text measured in cells: every character one cell wide, one cell high. The looks lay out
// with it what they lay out with Pango on the other backends.
render::Metrics& cellMetrics();

// Cells covered by a pixel rectangle (the cell rectangle in whole cells).
struct CellRect {
  int col = 0, row = 0, cols = 0, rows = 0;
  bool empty() const { return cols <= 0 || rows <= 0; }
  int right() const { return col + cols; }
  int bottom() const { return row + rows; }
  bool contains(int c, int r) const { return c >= col && r >= row && c < right() && r < bottom(); }
  CellRect intersect(const CellRect& o) const;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};
// The cells whose points lie inside the rectangle; a non-empty rectangle that holds no such
// point (a thin line, a small arrow) still gets the cell its own middle is in.
CellRect cellsOf(const render::Rect& px);

// Box lines a cell can show; combined where lines meet.
enum Line : uint8_t { kLineLeft = 1, kLineRight = 2, kLineUp = 4, kLineDown = 8 };
enum Attr : uint8_t { kBold = 1, kUnderline = 2, kCaret = 4 };

struct Cell {
  char32_t ch = U' ';  // Unicode; 0 when the cell shows box lines
  uint8_t lines = 0;   // Line bits, when ch is 0
  uint8_t attrs = 0;
  double fg = 0, bg = 15;  // the runtime's colour numbers
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellGrid {
 public:
  CellGrid(int cols = 0, int rows = 0) { resize(cols, rows); }
  void resize(int cols, int rows);
  void clear(double bg);
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  bool inside(int c, int r) const { return c >= 0 && r >= 0 && c < cols_ && r < rows_; }
  Cell& at(int c, int r) { return cells_[static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c)]; }
  const Cell& at(int c, int r) const { return cells_[static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c)]; }
  // The characters of one row as UTF-8 (box lines as the Unicode box characters).
  std::string rowText(int r) const;
  // Writes `text` (UTF-8 or plain ASCII) from (c, r), clipped to the grid.
  void put(int c, int r, const std::string& utf8, double fg, double bg, uint8_t attrs = 0);

 private:
  int cols_ = 0, rows_ = 0;
  std::vector<Cell> cells_;
};

// The terminal colour of a colour number for a terminal with `colours` colours: the 16
// palette colours are the terminal's own 16 (ANSI order, whatever its theme makes of them);
// system and RGB colours the nearest of the 6x6x6 cube and grey ramp on 256-colour
// terminals, else the nearest of the 16. A number that is no colour gives `fallback`'s.
int terminalColour(double colour, int colours, double fallback);

// The box character of combined line bits.
char32_t boxChar(uint8_t lines);

// Where the caret was drawn, if anywhere: the terminal cursor goes there.
struct CaretSpot {
  bool set = false;
  int col = 0, row = 0;
};

// Paints a draw list whose pixel origin is (originX, originY) in grid pixels, clipped to
// `clip` (cells). Frames of parts too small for a line of cells around their content (an
// edit line, a button) are shown as the parts' colours alone; a raised one (a button) gets
// brackets at its ends, a focus rectangle underlines what it surrounds.
void paintCells(CellGrid& grid, const render::DrawList& list, double originX, double originY,
                const CellRect& clip, CaretSpot* caret = nullptr);

}  // namespace xb::term
