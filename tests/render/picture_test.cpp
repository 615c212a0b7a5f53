// Pictures, PNG files and the Cairo painter.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/error.h"
#include "core/text.h"
#include "render/color.h"
#include "render/looks.h"
#include "render/painter.h"
#include "render/picture.h"
#include "render/text_engine.h"

namespace xb::render {
namespace {

namespace fs = std::filesystem;

// Makes a per-process directory under the system temp path and removes it, with everything in it,
// when the object goes out of scope.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("xb-render-" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Paints the list onto a new picture through its Cairo context and destroys the context before
// returning.
Picture draw(int w, int h, const DrawList& l) {
  Picture p(w, h);
  cairo_t* cr = p.context();
  paintList(cr, l);
  cairo_destroy(cr);
  return p;
}

// Packs the colour as 0xRRGGBB, the form that pixel() values are compared in.
uint32_t hex(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

TEST(Picture, PngRoundTripIsExact) {
  TempDir dir;
  Picture p = draw(40, 30, {FillOp{{5, 5, 10, 10}, clr::kRed}, FrameOp{{0, 0, 40, 30}, FrameStyle::Sunken}});
  std::string file = (dir.path / "a.png").string();
  ASSERT_TRUE(p.writePng(file));
  std::string why;
  auto back = Picture::readPng(file, &why);
  ASSERT_TRUE(back) << why;
  // Tolerance 0 means every channel must match. The directory count of 1 shows that only the
  // target file remains.
  PictureDiff d = comparePictures(p, *back, 0);
  EXPECT_EQ(d.differing, 0);
  EXPECT_EQ(back->pixel(7, 7), hex(*rgbOf(clr::kRed)));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
}

TEST(Picture, WriteFailureRaisesCreateErrorAndLeavesNothing) {
  TempDir dir;
  Value seen;
  // The replacement error block keeps the error object and returns false. The old block is
  // restored before the first assertion, so a failing check cannot leave the replacement
  // installed.
  Value old = ErrorBlock(Value(makeBlock([&](Args a) {
    seen = a[0];
    return Value(false);
  })));
  Picture p(10, 10);
  // The parent directory does not exist, so the write fails with file-not-found and must not
  // create that directory.
  std::string file = (dir.path / "missing-dir" / "a.png").string();
  EXPECT_FALSE(p.writePng(file));
  ErrorBlock(old);
  auto e = seen.as<ErrorObject>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->genCode, gen::kCreate);
  EXPECT_EQ(e->osCode, oscode::kFileNotFound);
  EXPECT_EQ(e->fileName, file);
  EXPECT_FALSE(fs::exists(dir.path / "missing-dir"));
}

TEST(Picture, ReadingSomethingElseIsRefused) {
  TempDir dir;
  // A file holding plain text is refused with a reason. A file that does not exist is refused as
  // well.
  std::ofstream(dir.path / "x.png") << "not a picture";
  std::string why;
  EXPECT_FALSE(Picture::readPng((dir.path / "x.png").string(), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(Picture::readPng((dir.path / "none.png").string(), &why));
}

TEST(Picture, CompareCountsPixelsBeyondTolerance) {
  // In b, two pixels differ by 3 in red and one differs by 40 in green. Tolerance 3 counts only
  // the 40 (1 pixel), and tolerance 2 counts all 3. A picture of another height sets sizeDiffers.
  Picture a = draw(10, 10, {FillOp{{0, 0, 10, 10}, rgbNumber(100, 100, 100)}});
  Picture b = draw(10, 10, {FillOp{{0, 0, 10, 10}, rgbNumber(100, 100, 100)},
                            FillOp{{0, 0, 2, 1}, rgbNumber(103, 100, 100)},
                            FillOp{{5, 5, 1, 1}, rgbNumber(100, 140, 100)}});
  EXPECT_EQ(comparePictures(a, b, 3).differing, 1);
  EXPECT_EQ(comparePictures(a, b, 2).differing, 3);
  EXPECT_EQ(comparePictures(a, b, 0).maxDelta, 40);
  EXPECT_TRUE(comparePictures(a, Picture(10, 11), 255).sizeDiffers);
}

TEST(Painter, SelectionAndCaretLandOnTheirCharacters) {
  TextEngine::restart();
  TextOp t;
  t.box = {0, 0, 200, 20};
  t.text = cp("Grüße aus Bonn");
  t.fg = clr::kBlack;
  // selStart 6 and selEnd 9 cover characters 6 to 8, the word "aus". Positions are measured with a
  // default Font, and each check samples a pixel just inside or just outside the marked range.
  t.selStart = 6;
  t.selEnd = 9;  // "aus"
  t.selBg = rgbNumber(0, 0, 255);
  t.selFg = clr::kWhite;
  t.caret = 9;
  Picture p = draw(200, 20, {FillOp{{0, 0, 200, 20}, clr::kWhite}, t});
  Font f;
  int x6 = static_cast<int>(pangoMetrics().xOfIndex(f, t.text, 6));
  int x9 = static_cast<int>(pangoMetrics().xOfIndex(f, t.text, 9));
  // The marked range is filled in the marking colour from its first to its last character.
  EXPECT_EQ(p.pixel(x6 + 1, 2), 0x0000FFu);
  EXPECT_EQ(p.pixel(x9 - 2, 2), 0x0000FFu);
  EXPECT_EQ(p.pixel(x6 - 3, 2), 0xFFFFFFu);
  // The caret is a line before character 9, right after the marking.
  EXPECT_EQ(p.pixel(x9, 10), 0x000000u);
  EXPECT_EQ(p.pixel(x9 + 3, 2), 0xFFFFFFu);
}

TEST(Painter, ScrolledTextStartsWithFirstChar) {
  TextEngine::restart();
  TextOp a, b;
  a.box = b.box = {0, 0, 100, 20};
  a.text = "0123456789abcdef";
  b.text = "56789abcdef";
  // firstChar 5 skips the first five characters, so the picture must match drawing the remaining
  // suffix.
  a.firstChar = 5;
  Picture pa = draw(100, 20, {FillOp{{0, 0, 100, 20}, clr::kWhite}, a});
  Picture pb = draw(100, 20, {FillOp{{0, 0, 100, 20}, clr::kWhite}, b});
  EXPECT_EQ(comparePictures(pa, pb, 0).differing, 0);
}

TEST(Painter, SameListSamePixels) {
  TextEngine::restart();
  ListLook l;
  l.w = 150;
  l.h = 60;
  l.items = {"12:00\ttest", "12:30\ttest", cp("Größe\tü"), "4", "5"};
  l.marked = {false, true};
  l.cursor = 1;
  l.focused = true;
  l.tabStops = {8};
  Picture a = draw(150, 60, listLook(l, pangoMetrics()));
  // The engine is restarted between the two draws, so a match shows the output does not depend on
  // cached layouts.
  TextEngine::restart();
  Picture b = draw(150, 60, listLook(l, pangoMetrics()));
  EXPECT_EQ(comparePictures(a, b, 0).differing, 0);
}

// Laid-out texts are kept between draws: a text drawn after others, or after the same text
// with tab stops or a mnemonic, looks as it does drawn first.
TEST(Painter, KeptLayoutsLookLikeFreshOnes) {
  // Each text is black in a 160x20 box, and pic paints it over white.
  auto text = [](const std::string& s) {
    TextOp t;
    t.box = {0, 0, 160, 20};
    t.text = s;
    t.fg = clr::kBlack;
    return t;
  };
  auto pic = [](const TextOp& t) { return draw(160, 20, {FillOp{{0, 0, 160, 20}, clr::kWhite}, t}); };
  TextOp plain = text("a\tb_x\tc");
  TextEngine::restart();
  Picture fresh = pic(plain);
  TextOp tabbed = plain;
  tabbed.tabStops = {60};
  TextOp underlined = plain;
  underlined.mnemonic = 2;
  // Each earlier text differs from fresh, so a wrongly reused layout would show, yet plain drawn
  // right after it must equal fresh.
  for (const TextOp& before : {tabbed, underlined, text("Anna"), text("Berlin")}) {
    Picture other = pic(before);
    EXPECT_GT(comparePictures(other, fresh, 0).differing, 0) << before.text;
    EXPECT_EQ(comparePictures(pic(plain), fresh, 0).differing, 0) << "after " << before.text;
  }
  // More texts than are kept: the first one is laid out again and still right.
  for (int i = 0; i < 40; ++i) pic(text("text " + std::to_string(i)));
  EXPECT_EQ(comparePictures(pic(plain), fresh, 0).differing, 0);
}

}  // namespace
}  // namespace xb::render
