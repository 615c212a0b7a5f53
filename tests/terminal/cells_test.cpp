// Draw lists in character cells: which cells a pixel rectangle covers, where text, carets
// and selections land, how frames and buttons look, and the colours a terminal gets.
#include <gtest/gtest.h>

#include "backend/terminal/cells.h"
#include "render/color.h"
#include "render/looks.h"

namespace xb::term {
namespace {

using render::DrawList;
using render::Rect;
namespace sysclr = render::sysclr;

TEST(Cells, PixelRectanglesCoverTheCellsWhosePointsTheyHold) {
  struct Case {
    Rect px;
    CellRect cells;
  } const cases[] = {
      {{0, 0, 8, 16}, {0, 0, 1, 1}},
      {{0, 0, 400, 160}, {0, 0, 50, 10}},
      // The demo's edit line: 100 x 20 at (10, 37) holds the points of two rows.
      {{10, 37, 100, 20}, {1, 2, 13, 2}},
      // Cells whose points lie outside are not covered, though the rectangle reaches in.
      {{5, 9, 10, 18}, {1, 1, 1, 1}},
      // A thin line between centres still gets the cell its middle is in.
      {{0, 20, 40, 2}, {0, 1, 5, 1}},
      {{20, 0, 2, 40}, {2, 0, 1, 3}},  // rows' points at y 7.5, 23.5 and 39.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px.x << "," << c.px.y << " " << c.px.w << "x" << c.px.h);
    EXPECT_EQ(cellsOf(c.px), c.cells);
  }
  EXPECT_TRUE(cellsOf({5, 5, 0, 10}).empty());
}

class Paint : public ::testing::Test {
 protected:
  Paint() : grid(20, 6) { grid.clear(sysclr::kDialog); }
  void paint(const DrawList& l, double ox = 0, double oy = 0, CellRect clip = {0, 0, 20, 6}) {
    paintCells(grid, l, ox, oy, clip, &caret);
  }
  std::string row(int r) const { return grid.rowText(r); }
  CellGrid grid;
  CaretSpot caret;
};

render::TextOp text(const std::string& s, Rect box) {
  render::TextOp t;
  t.text = s;
  t.box = box;
  t.fg = render::clr::kBlack;
  return t;
}

TEST_F(Paint, TextIsAlignedInItsBoxAndClippedToIt) {
  struct Case {
    render::HAlign h;
    render::VAlign v;
    int row;
    std::string shown;
  } const cases[] = {
      {render::HAlign::Left, render::VAlign::Top, 0, "  abc               "},
      // Centred in x 16..112 the text starts at x 52: in column 6.
      {render::HAlign::Center, render::VAlign::Center, 1, "      abc           "},
      {render::HAlign::Right, render::VAlign::Bottom, 2, "           abc      "},
  };
  for (const Case& c : cases) {
    grid.clear(sysclr::kDialog);
    auto t = text("abc", {16, 0, 96, 48});  // columns 2..13, rows 0..2
    t.halign = c.h;
    t.valign = c.v;
    paint({t});
    SCOPED_TRACE(c.shown);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(row(r), r == c.row ? c.shown : std::string(20, ' '));
  }
  // Longer than the box: cut at the box, never written over its neighbour.
  grid.clear(sysclr::kDialog);
  paint({text("abcdefgh", {0, 0, 32, 16})});
  EXPECT_EQ(row(0), "abcd                ");
}

TEST_F(Paint, TabsGoToTheStopsAndScrolledTextStartsAtItsFirstCharacter) {
  auto t = text("12:00\ttest", {0, 0, 160, 16});
  t.tabStops = {64};
  paint({t});
  EXPECT_EQ(row(0), "12:00   test        ");

  grid.clear(sysclr::kDialog);
  auto s = text("abcdef", {0, 0, 160, 16});
  s.firstChar = 2;
  paint({s});
  EXPECT_EQ(row(0), "cdef                ");
}

TEST_F(Paint, SelectionCaretAndMnemonic) {
  auto t = text("hello", {0, 0, 80, 16});
  t.selStart = 1;
  t.selEnd = 3;
  t.selFg = sysclr::kHighlightText;
  t.selBg = sysclr::kHighlight;
  t.caret = 3;
  t.mnemonic = 4;
  paint({render::FillOp{{0, 0, 80, 16}, sysclr::kEntryField}, t});
  for (int k = 0; k < 5; ++k) {
    bool sel = k == 1 || k == 2;
    SCOPED_TRACE(k);
    EXPECT_EQ(grid.at(k, 0).bg, sel ? sysclr::kHighlight : sysclr::kEntryField);
    EXPECT_EQ(grid.at(k, 0).fg, sel ? sysclr::kHighlightText : render::clr::kBlack);
    EXPECT_EQ((grid.at(k, 0).attrs & kUnderline) != 0, k == 4);
  }
  ASSERT_TRUE(caret.set);
  EXPECT_EQ(caret.col, 3);
  EXPECT_EQ(caret.row, 0);
  // The caret after the last character is the cell behind it; outside the clip, none.
  grid.clear(sysclr::kDialog);
  caret = {};
  auto end = text("ab", {0, 0, 80, 16});
  end.caret = 2;
  paint({end}, 0, 0, {0, 0, 2, 1});
  EXPECT_FALSE(caret.set);
  paint({end});
  EXPECT_TRUE(caret.set);
  EXPECT_EQ(caret.col, 2);
}

TEST_F(Paint, FramesBoxesAndButtons) {
  // A raised box tall enough: box lines on its edges, the inside left alone.
  paint({render::FrameOp{{0, 0, 48, 48}, render::FrameStyle::Raised}});
  EXPECT_EQ(row(0), "┌────┐              ");
  EXPECT_EQ(row(1), "│    │              ");
  EXPECT_EQ(row(2), "└────┘              ");
  // An entry field shows by its background: no lines over its text.
  grid.clear(sysclr::kDialog);
  paint({render::FrameOp{{0, 0, 160, 96}, render::FrameStyle::Sunken}});
  for (int r = 0; r < 6; ++r) EXPECT_EQ(row(r), std::string(20, ' '));
  // A push button: brackets around its caption on the middle row, the focus underlined.
  grid.clear(sysclr::kDialog);
  render::ButtonLook b;
  b.w = 96;
  b.h = 26;
  b.caption = "OK";
  b.focused = true;
  paint(render::buttonLook(b));
  EXPECT_EQ(row(0), "[    OK    ]        ");
  EXPECT_EQ(grid.at(5, 0).attrs & (kBold | kUnderline), kBold | kUnderline);
  EXPECT_EQ(grid.at(4, 0).attrs & kUnderline, 0) << "blanks inside the focus are not underlined";
  // An etched separator is a line.
  grid.clear(sysclr::kDialog);
  paint({render::FrameOp{{0, 30, 80, 2}, render::FrameStyle::Etched}});
  EXPECT_EQ(row(1), "──────────          ");
}

TEST_F(Paint, LinesMeetAndArrowsSitInTheirBox) {
  paint({render::LineOp{0, 8, 39, 8}, render::LineOp{16, 0, 16, 47},
         render::ArrowOp{{64, 0, 16, 16}, render::Direction::Down}});
  // The line ends at x 39: five cells; the arrow's box is centred on column 9.
  EXPECT_EQ(row(0), "──┼──    ▼          ");
  EXPECT_EQ(row(1), "  │                 ");
}

TEST_F(Paint, PartsDrawnAtTheirOriginAndClipped) {
  // A part at pixel (24, 16) whose visible area is the cells (3, 1) .. (5, 1).
  paint({render::FillOp{{0, 0, 80, 32}, render::clr::kRed}, text("abcdef", {0, 0, 80, 16})}, 24, 16,
        {3, 1, 3, 1});
  EXPECT_EQ(row(1), "   abc              ");
  EXPECT_EQ(grid.at(2, 1).bg, sysclr::kDialog);
  EXPECT_EQ(grid.at(5, 1).bg, render::clr::kRed);
  EXPECT_EQ(grid.at(3, 2).bg, sysclr::kDialog);
}

TEST_F(Paint, ListItemsOneARowTheMarkedOneHighlighted) {
  render::ListLook l;
  l.w = 120;
  l.h = 84;
  l.items = {"one", "two", "three", "four", "five", "six", "seven"};
  l.marked = {false, true, false, false, false, false, false};
  l.itemHeight = 16;
  paint(render::listLook(l, cellMetrics()));
  // The items start at x 4, in column 0. The scroll bar is columns 13 and 14: its buttons
  // in the first and last row, the thumb (a plain face) in rows 1 and 2 of the shaded track.
  EXPECT_EQ(row(0), "one          ▲      ");
  EXPECT_EQ(row(1), "two                 ");
  EXPECT_EQ(row(3), "four         ░░     ");
  EXPECT_EQ(row(4), "five         ▼      ");
  EXPECT_EQ(grid.at(1, 1).bg, sysclr::kHighlight);
  EXPECT_EQ(grid.at(1, 1).fg, sysclr::kHighlightText);
  EXPECT_EQ(grid.at(1, 0).bg, sysclr::kEntryField);
}

TEST(TerminalColours, PaletteSystemAndRgb) {
  struct Case {
    double colour;
    int colours;
    int terminal;
  } const cases[] = {
      // The palette is the terminal's own 16, in ANSI order.
      {render::clr::kBlack, 256, 0},
      {render::clr::kBlue, 256, 4},
      {render::clr::kRed, 8, 1},
      {render::clr::kBrown, 16, 3},
      {render::clr::kLightGreen, 256, 10},
      {render::clr::kYellow, 16, 11},
      {render::clr::kWhite, 8, 15},
      // Others: the nearest of the cube and grey ramp, or of the 16.
      {render::rgbNumber(255, 0, 0), 256, 196},
      {render::rgbNumber(255, 0, 0), 16, 9},
      {sysclr::kWindow, 256, 231},
      {sysclr::kHighlight, 16, 12},
      {sysclr::kDialog, 256, 255},
      {sysclr::kDialog, 16, 7},
      {render::rgbNumber(0, 0, 0), 256, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colour << " on " << c.colours);
    EXPECT_EQ(terminalColour(c.colour, c.colours, render::clr::kWhite), c.terminal);
  }
  // A number that is no colour takes the fallback's.
  EXPECT_EQ(terminalColour(20, 256, render::clr::kBlue), 4);
  EXPECT_EQ(terminalColour(-1000, 16, render::clr::kRed), 1);
}

}  // namespace
}  // namespace xb::term
