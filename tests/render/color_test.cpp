#include "render/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace xb::render {
namespace {

TEST(Colour, PaletteSystemAndRgbNumbers) {
  struct Case {
    double colour;
    Rgb rgb;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},          {1, {0, 0, 170}},        {7, {192, 192, 192}},
      {8, {128, 128, 128}},    {12, {255, 85, 85}},     {15, {255, 255, 255}},
      {-47, {255, 255, 255}},  {-6, {255, 255, 255}},   {-14, {49, 106, 197}},
      {16777216, {0, 0, 0}},   {16974337, {1, 2, 3}},   {33554431, {255, 255, 255}},
      {16777216 + 255, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    auto got = rgbOf(c.colour);
    ASSERT_TRUE(got) << c.colour;
    EXPECT_EQ(*got, c.rgb) << c.colour;
  }
}

// The one rule for every number a part or a presentation space may be given.
TEST(Colour, EveryNumberIsAColourOrKeepsTheDefault) {
  const Rgb keep{1, 2, 3};  // stands for the look's default
  struct Case {
    double number;
    Rgb shown;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // palette and system colours
      {0, {0, 0, 0}}, {15, {255, 255, 255}}, {-6, {255, 255, 255}}, {-47, {255, 255, 255}},
      // numbers between and around them are no colour
      {16, keep}, {20, keep}, {16777215, keep}, {3.5, keep}, {-0.5, keep}, {-26, keep},
      {-32, keep}, {-48, keep}, {-1000, keep}, {std::numeric_limits<double>::quiet_NaN(), keep},
      {inf, keep}, {-inf, keep},
      // every RGB number is a colour; a component above 255 shows as 255
      {16777216, {0, 0, 0}}, {16777216 + 256, {0, 1, 0}}, {33554431, {255, 255, 255}},
      {33554432, {0, 0, 255}}, {3.0 * 16777216, {0, 0, 255}}, {16777216 + 255.6, {255, 0, 0}},
      {16777216.4, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rgbOr(c.number, keep), c.shown) << c.number;
    EXPECT_EQ(isColour(c.number), !(c.shown == keep)) << c.number;
  }
}

TEST(Colour, RgbNumberClampsAndRoundTrips) {
  EXPECT_EQ(rgbNumber(1, 2, 3), 16974337);
  EXPECT_EQ(rgbNumber(300, -5, 128), 25166079);
  EXPECT_EQ(*rgbOf(rgbNumber(10, 200, 30)), (Rgb{10, 200, 30}));
}

TEST(Colour, SystemColoursHaveNames) {
  EXPECT_EQ(systemColourName(-47), "entryfield");
  EXPECT_EQ(systemColourName(sysclr::kHighlight), "highlight");
  EXPECT_EQ(systemColourName(3), "");
}

}  // namespace
}  // namespace xb::render
