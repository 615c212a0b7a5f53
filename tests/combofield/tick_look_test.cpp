// The tick on the drawn button: the triangle's outline in line colour 1 where the field's
// steps put it, after creation, after the list opened and closed, and after the edit part
// gained the focus.
#include "render/color.h"
#include "render/scene.h"
#include "tests/combofield/combo_fixture.h"

namespace xb::test {
namespace {

uint32_t hex(double colour) {
  auto c = *render::rgbOf(colour);
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

class TickLook : public ComboTest {
 protected:
  // The colour of a point of the button (its own coordinates, y up) in the window's picture.
  uint32_t buttonPixel(render::WindowScene& scene, const std::shared_ptr<ComboBoxGet>& f, int x, int y) {
    render::Rect r = scene.rectOf(*f->button());
    return scene.picture().pixel(static_cast<int>(r.x) + x, static_cast<int>(r.bottom()) - 1 - y);
  }
  void expectTick(render::WindowScene& scene, const std::shared_ptr<ComboBoxGet>& f) {
    scene.update();
    for (auto [x, y] : {std::pair{5, 8}, std::pair{7, 9}, std::pair{3, 9}})
      EXPECT_EQ(buttonPixel(scene, f, x, y), hex(1)) << "(" << x << ", " << y << ")";
  }
};

TEST_F(TickLook, TheTriangleIsDrawnOnTheButton) {
  auto f = form();
  render::WindowScene scene(dlg, true);
  {
    SCOPED_TRACE("after creation");
    expectTick(scene, f);
  }
  press(key::kF4);
  {
    SCOPED_TRACE("list open");
    expectTick(scene, f);
  }
  press(key::kF4);
  {
    SCOPED_TRACE("list closed");
    expectTick(scene, f);
  }
  SetAppFocus(Value(fields[1]));
  hb->runUntilIdle();
  SetAppFocus(Value(f));
  hb->runUntilIdle();
  {
    SCOPED_TRACE("edit part focused again");
    expectTick(scene, f);
  }
}

}  // namespace
}  // namespace xb::test
