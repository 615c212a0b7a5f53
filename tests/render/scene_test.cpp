// Pictures of top-level parts: frame and title, partial repaints, paint callbacks and
// presentation spaces drawing on the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "render/color.h"
#include "render/scene.h"
#include "tests/ui/ui_fixture.h"
#include "ui/listbox.h"
#include "ui/parts.h"
#include "ui/presspace.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

using render::Picture;
using render::rgbOf;
namespace sysclr = render::sysclr;

uint32_t hex(double colour) {
  auto c = *rgbOf(colour);
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

class SceneTest : public UiTest {
 protected:
  std::shared_ptr<XbpIWindow> box(const WindowRef& parent, double x, double y, double w, double h,
                                  double bg) {
    auto b = newPart<XbpIWindow>(Value(parent), Value(), pointValue(x, y), pointValue(w, h));
    b->create();
    b->setColorBG({Value(bg)});
    return b;
  }
};

TEST_F(SceneTest, DialogPictureHasFrameTitleAndDrawingArea) {
  auto d = dialog(300, 200);
  d->setTitle(cp("Größe"));
  Picture p = render::renderWindow(d);
  ASSERT_EQ(p.width(), 300);
  ASSERT_EQ(p.height(), 200);
  uint32_t bar = p.pixel(150, 6);
  EXPECT_TRUE(bar == hex(sysclr::kActiveTitle) || bar == hex(sysclr::kInactiveTitle));
  EXPECT_EQ(p.pixel(150, 100), hex(sysclr::kDialog));  // the drawing area
  // Children sit in the drawing area, y upwards from its lower-left corner.
  box(d->drawingArea(), 0, 0, 10, 10, render::clr::kRed);
  p = render::renderWindow(d);
  int areaBottom = 200 - static_cast<int>(kDialogBorder) - 1;
  int areaLeft = static_cast<int>(kDialogBorder);
  EXPECT_EQ(p.pixel(areaLeft, areaBottom), hex(render::clr::kRed));
  EXPECT_EQ(p.pixel(areaLeft + 9, areaBottom - 9), hex(render::clr::kRed));
  EXPECT_EQ(p.pixel(areaLeft + 10, areaBottom - 10), hex(sysclr::kDialog));
}

TEST_F(SceneTest, OnlyWhatChangedIsRedrawn) {
  auto d = dialog(300, 200);
  auto a = box(d->drawingArea(), 10, 10, 50, 30, render::clr::kRed);
  auto b = box(d->drawingArea(), 200, 100, 50, 30, render::clr::kBlue);
  render::WindowScene scene(d, true);
  auto changed = scene.update();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], (render::Rect{0, 0, 300, 200}));
  EXPECT_EQ(scene.partsDrawnLastUpdate(), 4);
  EXPECT_TRUE(scene.update().empty());

  a->setColorBG({Value(render::clr::kGreen)});
  scene.invalidate(*a);
  changed = scene.update();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], scene.rectOf(*a));
  EXPECT_EQ(scene.partsDrawnLastUpdate(), 3) << "dialog, area and the box; not the other box";
  render::Rect ra = scene.rectOf(*a);
  EXPECT_EQ(scene.picture().pixel(static_cast<int>(ra.x) + 1, static_cast<int>(ra.y) + 1),
            hex(render::clr::kGreen));

  // A part that moves is redrawn where it was and where it is.
  render::Rect before = scene.rectOf(*b);
  b->setPos(pointValue(100, 100));
  scene.invalidate(*b);
  changed = scene.update();
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(scene.picture().pixel(static_cast<int>(before.right()) - 2, static_cast<int>(before.y) + 2),
            hex(sysclr::kDialog));
}

TEST_F(SceneTest, PaintCallbackDrawsAfterThePartAndSurvivesRepaints) {
  auto d = dialog(200, 150);
  auto a = box(d->drawingArea(), 0, 0, 40, 40, render::clr::kWhite);
  int paints = 0;
  a->setSlot(Slot::paint, Value(makeBlock([&](Args) -> Value {
    ++paints;
    auto ps = a->lockPS().as<XbpPresSpace>();
    ps->setAttrLine({arrayValue({Value(render::clr::kRed)})});
    ps->line(pointValue(0, 0), pointValue(39, 0));
    ps->line(Value(), pointValue(39, 39));  // from the current position
    a->unlockPS();
    return Value();
  })));
  render::WindowScene scene(d, true);
  scene.update();
  EXPECT_EQ(paints, 1);
  render::Rect r = scene.rectOf(*a);
  auto px = [&](int x, int y) {  // part coordinates, y up
    return scene.picture().pixel(static_cast<int>(r.x) + x, static_cast<int>(r.bottom()) - 1 - y);
  };
  EXPECT_EQ(px(5, 0), hex(render::clr::kRed));
  EXPECT_EQ(px(39, 20), hex(render::clr::kRed));
  EXPECT_EQ(px(5, 5), hex(render::clr::kWhite));
  scene.invalidate(*a);
  scene.update();
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(px(5, 0), hex(render::clr::kRed)) << "drawn again after the part's own look";

  // Drawing outside a repaint lands on the picture at once and is reported as changed.
  auto ps = a->lockPS().as<XbpPresSpace>();
  ps->setAttrLine({arrayValue({Value(render::clr::kBlue)})});
  ps->line(pointValue(0, 20), pointValue(20, 20));
  a->unlockPS();
  EXPECT_EQ(px(10, 20), hex(render::clr::kBlue));
  EXPECT_FALSE(scene.takeChanged().empty());
}

TEST_F(SceneTest, FreshPicturesAreIdenticalAndLeavePresentationSpacesAlone) {
  auto d = dialog(220, 120);
  d->setTitle("Test");
  auto a = box(d->drawingArea(), 5, 5, 30, 30, render::clr::kWhite);
  a->setSlot(Slot::paint, Value(makeBlock([&](Args) -> Value {
    auto ps = a->lockPS().as<XbpPresSpace>();
    ps->line(pointValue(0, 0), pointValue(29, 29));
    a->unlockPS();
    return Value();
  })));
  Picture p1 = render::renderWindow(d);
  Picture p2 = render::renderWindow(d);
  EXPECT_EQ(render::comparePictures(p1, p2, 0).differing, 0);
  EXPECT_EQ(a->ps()->sink(), nullptr) << "the presentation space records again";
  auto ps = a->lockPS().as<XbpPresSpace>();
  ps->clearOps();
  ps->line(pointValue(0, 0), pointValue(3, 3));
  a->unlockPS();
  EXPECT_EQ(ps->ops().size(), 1u);
}

// A number that is no colour keeps the look's default; every RGB number is a colour.
TEST_F(SceneTest, ColourNumbersThatAreNoColourKeepTheDefault) {
  struct Case {
    Value colour;
    double shownBg;  // a colour number; NAN: the look's default
  };
  const Case cases[] = {
      {Value(16777215), NAN}, {Value(20), NAN},   {Value(-26), NAN},
      {Value(3.5), NAN},      {Value("red"), NAN}, {Value(33554432), render::rgbNumber(0, 0, 255)},
      {Value(4), render::clr::kRed},
  };
  auto d = dialog(300, 60 + 30 * static_cast<double>(std::size(cases)));
  struct Made {
    std::shared_ptr<XbpStatic> box;
    std::shared_ptr<XbpSle> sle;
  };
  std::vector<Made> made;
  double y = 5;
  for (const Case& c : cases) {
    auto st = newPart<XbpStatic>(area(d), Value(), pointValue(5, y), pointValue(60, 20));
    st->type = statictype::kRecessedRect;
    st->create();
    st->setColorBG({c.colour});
    auto e = newPart<XbpSle>(area(d), Value(), pointValue(100, y), pointValue(60, 20));
    e->create();
    e->setColorBG({c.colour});
    made.push_back({st, e});
    y += 30;
  }
  EXPECT_TRUE(errorWith(gen::kArgument, "XbpStatic:setColorBG: a colour must be a number")) << "a text is refused";
  EXPECT_TRUE(made[4].sle->colorBG().isNil()) << "and changes nothing";
  Picture p = render::renderWindow(d);
  render::WindowScene scene(d, true);
  for (size_t i = 0; i < made.size(); ++i) {
    const Case& c = cases[i];
    render::Rect rs = scene.rectOf(*made[i].box), re = scene.rectOf(*made[i].sle);
    uint32_t wantStatic = std::isnan(c.shownBg) ? hex(sysclr::kButtonFace) : hex(c.shownBg);
    uint32_t wantSle = std::isnan(c.shownBg) ? hex(sysclr::kEntryField) : hex(c.shownBg);
    EXPECT_EQ(p.pixel(static_cast<int>(rs.x) + 30, static_cast<int>(rs.y) + 10), wantStatic) << "case " << i;
    EXPECT_EQ(p.pixel(static_cast<int>(re.right()) - 4, static_cast<int>(re.y) + 10), wantSle) << "case " << i;
  }
}

// A part at a fractional place (the combo-box field's button with an edge height of 21)
// becomes whole pixels once: no blended frame colours, the tick on the same pixels.
TEST_F(SceneTest, FractionalPartsAreDrawnOnWholePixels) {
  auto d = dialog(200, 100);
  auto b = newPart<XbpPushButton>(area(d), Value(), pointValue(85.5, 10.5), pointValue(10.5, 21));
  b->create();
  b->setSlot(Slot::paint, Value(makeBlock([&](Args) -> Value {
    auto ps = b->lockPS().as<XbpPresSpace>();
    ps->setAttrLine({arrayValue({Value(render::clr::kBlue)})});
    double w = 10.5, h = 21;
    ps->line(pointValue(w / 2, h / 2 - 2), pointValue(w / 2 + 2, h / 2 - 1));
    ps->line(Value(), pointValue(w / 2 - 2, h / 2 - 1));
    ps->line(Value(), pointValue(w / 2, h / 2 - 2));
    b->unlockPS();
    return Value();
  })));
  const std::vector<uint32_t> allowed = {
      hex(sysclr::kDialog),      hex(sysclr::kButtonFace),   hex(sysclr::kButtonHighlight),
      hex(sysclr::kDarkShadow),  hex(sysclr::kLight),        hex(sysclr::kButtonShadow),
      hex(render::clr::kBlue)};
  auto scene = std::make_unique<render::WindowScene>(d, true);
  scene->update();
  render::Rect r = scene->rectOf(*b);
  EXPECT_EQ(r.x, std::round(r.x)) << "the part's pixels start on a whole pixel";
  EXPECT_EQ(r.y, std::round(r.y));
  EXPECT_EQ(r.w, 10);
  EXPECT_EQ(r.h, 21);
  auto check = [&](const Picture& p, const char* when) {
    int blue = 0;
    for (int y = static_cast<int>(r.y) - 2; y < static_cast<int>(r.bottom()) + 2; ++y)
      for (int x = static_cast<int>(r.x) - 2; x < static_cast<int>(r.right()) + 2; ++x) {
        uint32_t px = p.pixel(x, y);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), px), allowed.end())
            << when << ": blended colour " << std::hex << px << std::dec << " at " << x << "," << y;
        blue += px == hex(render::clr::kBlue);
      }
    EXPECT_GE(blue, 5) << when << ": the tick is there";
    // The frame's left column is the highlight, its right column the dark shadow.
    EXPECT_EQ(p.pixel(static_cast<int>(r.x), static_cast<int>(r.y) + 10), hex(sysclr::kButtonHighlight)) << when;
    EXPECT_EQ(p.pixel(static_cast<int>(r.right()) - 1, static_cast<int>(r.y) + 10), hex(sysclr::kDarkShadow)) << when;
  };
  check(scene->picture(), "repaint");
  // The tick drawn outside a repaint lands on the same pixels.
  b->paint();
  check(scene->picture(), "drawn at once");
  scene.reset();
  check(render::renderWindow(d), "fresh picture");
}

// An edit part's children live inside its sunken frame: the combo-box field's 20-pixel
// button in a 20-pixel edit line leaves the frame whole.
TEST_F(SceneTest, ChildrenOfAnEditPartStayInsideItsFrame) {
  auto d = dialog(200, 100);
  auto e = newPart<XbpSle>(area(d), Value(), pointValue(10, 30), pointValue(100, 20));
  e->create();
  auto b = newPart<XbpPushButton>(Value(e), Value(), pointValue(86, 0), pointValue(10, 20));
  b->create();
  xb::Rect ea = e->absoluteRect(), ba = b->absoluteRect();
  EXPECT_EQ(ba.x - ea.x, 86 + kEditFrame) << "positions count from the client area";
  EXPECT_EQ(ba.y - ea.y, kEditFrame);
  Picture p = render::renderWindow(d);
  render::WindowScene scene(d, true);
  render::Rect er = scene.rectOf(*e);
  int top = static_cast<int>(er.y), bottom = static_cast<int>(er.bottom()) - 1;
  int right = static_cast<int>(er.right()) - 1;
  for (int x = static_cast<int>(er.x) + 88; x < static_cast<int>(er.x) + 98; ++x) {
    EXPECT_EQ(p.pixel(x, top), hex(sysclr::kButtonShadow)) << "top edge at " << x;
    EXPECT_EQ(p.pixel(x, top + 1), hex(sysclr::kDarkShadow)) << "top edge at " << x;
    EXPECT_EQ(p.pixel(x, bottom), hex(sysclr::kButtonHighlight)) << "bottom edge at " << x;
    EXPECT_EQ(p.pixel(x, bottom - 1), hex(sysclr::kLight)) << "bottom edge at " << x;
  }
  for (int y = top + 2; y < bottom - 1; ++y) {
    EXPECT_EQ(p.pixel(right, y), hex(sysclr::kButtonHighlight)) << "right edge at " << y;
    EXPECT_EQ(p.pixel(right - 1, y), hex(sysclr::kLight)) << "right edge at " << y;
  }
  // The button shows in the client area (its raised frame's highlight at its left).
  EXPECT_EQ(p.pixel(static_cast<int>(er.x) + 88, top + 8), hex(sysclr::kButtonHighlight));
  // Mouse input finds the button where it is drawn, and the frame stays the edit part's.
  EXPECT_EQ(e->hitTest({2 + 86 + 5, 2 + 8}), b);
  EXPECT_EQ(e->hitTest({2 + 86 + 5, 0}), e) << "the frame below the button";
}

// Drawing through a presentation space is seen only where the part itself is: not over a
// list lying in front of it, not outside the area being repainted, not while the part is
// hidden or on a tab page in the background.
class PresSpaceStackingTest : public SceneTest {
 protected:
  // A button whose paint callback draws a red line across it (the tick of the combo-box
  // field stands for any such drawing).
  std::shared_ptr<XbpPushButton> tickButton(const Value& parent, double x, double y) {
    auto b = newPart<XbpPushButton>(parent, Value(), pointValue(x, y), pointValue(20, 20));
    b->create();
    std::weak_ptr<XbpPushButton> wb = b;
    b->setSlot(Slot::paint, Value(makeBlock([wb](Args) -> Value {
      auto self = wb.lock();
      auto ps = self->lockPS().as<XbpPresSpace>();
      ps->setAttrLine({arrayValue({Value(render::clr::kRed)})});
      ps->line(pointValue(0, 10), pointValue(19, 10));
      self->unlockPS();
      return Value();
    })));
    return b;
  }
  // Red pixels on the row of the button's line.
  int redOnLine(render::WindowScene& scene, const XbpWindow& b) {
    render::Rect r = scene.rectOf(b);
    int y = static_cast<int>(r.bottom()) - 1 - 10, n = 0;
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.right()); ++x)
      n += scene.picture().pixel(x, y) == hex(render::clr::kRed);
    return n;
  }
};

TEST_F(PresSpaceStackingTest, AListInFrontHidesTheDrawingAndShowsItAgainWhenItCloses) {
  auto d = dialog(300, 200);
  auto b = tickButton(area(d), 50, 100);
  auto neighbour = box(d->drawingArea(), 65, 115, 10, 10, render::clr::kGreen);
  auto list = newPart<XbpListBox>(area(d), Value(), pointValue(40, 40), pointValue(100, 90), Value(),
                                  Value(false));
  list->create();
  render::WindowScene scene(d, true);
  scene.update();
  EXPECT_EQ(redOnLine(scene, *b), 20) << "drawn while nothing lies in front";

  list->show();  // the list opens in front of the button
  scene.invalidate(*list);
  scene.update();
  EXPECT_EQ(redOnLine(scene, *b), 0);
  b->paint();  // the tick after the list opened, outside a repaint
  EXPECT_EQ(redOnLine(scene, *b), 0) << "drawn at once over the open list";
  // Repainting a small neighbour repaints the button too; its drawing stays in that area.
  scene.invalidate(*neighbour);
  scene.update();
  EXPECT_EQ(redOnLine(scene, *b), 0) << "drawn beyond the repaint, over the list";
  // Clipped, not refused: the part of the button that shows still gets it.
  list->setPos(pointValue(40, 40));
  list->setSize(pointValue(20, 90));  // now covers the button's left 10 pixels
  scene.invalidateAll();
  scene.update();
  EXPECT_EQ(redOnLine(scene, *b), 10);
  b->paint();
  EXPECT_EQ(redOnLine(scene, *b), 10);

  list->hide();  // the list closes
  scene.invalidate(*list);
  scene.update();
  EXPECT_EQ(redOnLine(scene, *b), 20) << "the repaint brings the drawing back";
  b->paint();
  EXPECT_EQ(redOnLine(scene, *b), 20);
}

TEST_F(PresSpaceStackingTest, HiddenPartsAndBackgroundTabPagesDrawNothing) {
  auto d = dialog(300, 200);
  auto p1 = newPart<XbpTabPage>(area(d), Value(), pointValue(10, 10), pointValue(200, 150));
  p1->caption = Value("Eins");
  p1->create();
  auto p2 = newPart<XbpTabPage>(area(d), Value(), pointValue(10, 10), pointValue(200, 150));
  p2->caption = Value("Zwei");
  p2->create();
  p1->toFront();
  auto b = tickButton(Value(p1), 40, 40);
  auto loose = tickButton(area(d), 250, 20);
  render::WindowScene scene(d, true);
  scene.update();
  EXPECT_EQ(redOnLine(scene, *b), 20);

  p2->toFront();  // the button's page goes to the back
  scene.invalidateAll();
  scene.update();
  EXPECT_EQ(redOnLine(scene, *b), 0);
  b->paint();
  EXPECT_EQ(redOnLine(scene, *b), 0) << "drawn on a page in the background";

  EXPECT_EQ(redOnLine(scene, *loose), 20);
  loose->hide();
  scene.invalidate(*loose);
  scene.update();
  EXPECT_EQ(redOnLine(scene, *loose), 0);
  loose->paint();
  EXPECT_EQ(redOnLine(scene, *loose), 0) << "drawn by a hidden button";
  EXPECT_TRUE(scene.takeChanged().empty()) << "nothing drawn, nothing to show";
}

// Every static type has a look of its own that takes the part's colours.
TEST_F(SceneTest, EveryStaticTypeDrawsInItsColours) {
  const uint32_t fg = hex(render::clr::kRed), bg = hex(render::clr::kGreen), dlgBg = hex(sysclr::kDialog);
  struct Case {
    int type;
    uint32_t centre, corner;  // pixels of a 40 x 30 static with foreground red, background green
  };
  const Case cases[] = {
      {statictype::kText, bg, bg},
      {statictype::kIcon, bg, fg},
      {statictype::kSysIcon, bg, fg},
      {statictype::kBitmap, bg, fg},
      {statictype::kFgBox, fg, fg},
      {statictype::kBgBox, bg, bg},
      {statictype::kFgFrame, dlgBg, fg},
      {statictype::kBgFrame, dlgBg, bg},
      {statictype::kHalftoneFrame, dlgBg, fg},
      {statictype::kRaisedRect, bg, hex(sysclr::kButtonHighlight)},
      {statictype::kRecessedRect, bg, hex(sysclr::kButtonShadow)},
      {statictype::kRaisedFrame, dlgBg, hex(sysclr::kButtonHighlight)},
      {statictype::kRecessedFrame, dlgBg, hex(sysclr::kButtonShadow)},
      {statictype::kHLine, dlgBg, dlgBg},
      {statictype::kVLine, dlgBg, dlgBg},
      {99, bg, bg},  // no type: a text
  };
  auto d = dialog(400, 300);
  std::vector<std::shared_ptr<XbpStatic>> made;
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto st = newPart<XbpStatic>(area(d), Value(), pointValue(10 + 50.0 * (i % 7), 10 + 40.0 * (i / 7)),
                                 pointValue(40, 30));
    st->type = cases[i].type;
    st->create();
    st->setColorFG({Value(render::clr::kRed)});
    st->setColorBG({Value(render::clr::kGreen)});
    made.push_back(st);
  }
  Picture p = render::renderWindow(d);
  render::WindowScene scene(d, true);
  for (size_t i = 0; i < made.size(); ++i) {
    render::Rect r = scene.rectOf(*made[i]);
    int x = static_cast<int>(r.x), y = static_cast<int>(r.y);
    EXPECT_EQ(p.pixel(x + 10, y + 6), cases[i].centre) << "type " << cases[i].type;
    EXPECT_EQ(p.pixel(x, y), cases[i].corner) << "type " << cases[i].type;
  }
  // The lines run through the middle.
  render::Rect h = scene.rectOf(*made[13]), v = scene.rectOf(*made[14]);
  EXPECT_EQ(p.pixel(static_cast<int>(h.x) + 20, static_cast<int>(h.y) + 14), hex(sysclr::kButtonShadow));
  EXPECT_EQ(p.pixel(static_cast<int>(v.x) + 19, static_cast<int>(v.y) + 10), hex(sysclr::kButtonShadow));
}

// The options of a text static place its text.
TEST_F(SceneTest, StaticOptionsAlignTheText) {
  struct Case {
    int options;
    int column;  // 0 left, 1 centre, 2 right third of the part
    int row;     // 0 top, 1 middle, 2 bottom third
  };
  const Case cases[] = {
      {0, 0, 0},
      {staticopt::kCenter, 1, 0},
      {staticopt::kRight, 2, 0},
      {staticopt::kVCenter, 0, 1},
      {staticopt::kBottom | staticopt::kRight, 2, 2},
      {staticopt::kCenter | staticopt::kVCenter, 1, 1},
  };
  for (const Case& c : cases) {
    auto d = dialog(300, 120);
    auto st = newPart<XbpStatic>(area(d), Value(), pointValue(10, 10), pointValue(240, 60));
    st->setCaption(Value("II"));
    st->options = c.options;
    st->create();
    Picture p = render::renderWindow(d);
    render::WindowScene scene(d, true);
    render::Rect r = scene.rectOf(*st);
    // The bounding box of the text's dark pixels.
    int x0 = 10000, x1 = -1, y0 = 10000, y1 = -1;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.bottom()); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.right()); ++x)
        if ((p.pixel(x, y) & 0xff) < 0x80) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, 0) << "options " << c.options << ": the text is drawn";
    double cx = ((x0 + x1) / 2.0 - r.x) / r.w, cy = ((y0 + y1) / 2.0 - r.y) / r.h;
    EXPECT_EQ(static_cast<int>(cx * 3), c.column) << "options " << c.options;
    EXPECT_EQ(static_cast<int>(cy * 3), c.row) << "options " << c.options;
    d->destroy();
  }
}

TEST_F(SceneTest, MarkersAreDrawnWithTheMarkerAttributes) {
  auto d = dialog(200, 150);
  auto a = box(d->drawingArea(), 0, 0, 40, 40, render::clr::kWhite);
  render::WindowScene scene(d, true);
  scene.update();
  auto ps = a->lockPS().as<XbpPresSpace>();
  ps->setAttrLine({arrayValue({Value(render::clr::kBlue)})});
  ps->setAttrMarker({arrayValue({Value(render::clr::kRed), Value(), Value(), Value(), Value(2)})});
  ps->marker(pointValue(10, 10));
  a->unlockPS();
  render::Rect r = scene.rectOf(*a);
  auto px = [&](int x, int y) {
    return scene.picture().pixel(static_cast<int>(r.x) + x, static_cast<int>(r.bottom()) - 1 - y);
  };
  for (auto [x, y] : {std::pair{10, 10}, {13, 10}, {7, 10}, {10, 13}, {10, 7}})
    EXPECT_EQ(px(x, y), hex(render::clr::kRed)) << x << "," << y;
  EXPECT_EQ(px(12, 12), hex(render::clr::kWhite)) << "a plus, not a cross";
}

// Parts of size 0 or below draw nothing, neither their look nor through their
// presentation space, and a multi-line part still lays out its text.
TEST_F(SceneTest, PartsOfNoSizeDrawNothing) {
  auto d = dialog(200, 120);
  Picture empty = render::renderWindow(d);
  std::vector<WindowRef> parts;
  for (auto size : {std::pair{0.0, 0.0}, {-10.0, -5.0}, {30.0, 0.0}, {0.0, -20.0}}) {
    auto m = newPart<XbpMle>(area(d), Value(), pointValue(20, 20), pointValue(size.first, size.second));
    m->create();
    m->setData({Value("two words\r\nand more")});
    EXPECT_FALSE(m->rows().empty());
    EXPECT_GE(m->visibleRows(), 1);
    auto st = newPart<XbpStatic>(area(d), Value(), pointValue(60, 20), pointValue(size.first, size.second));
    st->type = statictype::kGroupBox;
    st->setCaption(Value("Gruppe"));
    st->create();
    auto b = newPart<XbpPushButton>(area(d), Value(), pointValue(100, 20), pointValue(size.first, size.second));
    b->create();
    b->setSlot(Slot::paint, Value(makeBlock([b](Args) -> Value {
      auto ps = b->lockPS().as<XbpPresSpace>();
      ps->line(pointValue(-5, -5), pointValue(40, 40));
      b->unlockPS();
      return Value();
    })));
    parts.insert(parts.end(), {m, st, b});
  }
  render::WindowScene scene(d, true);
  scene.update();
  for (auto& p : parts) p->paint();
  EXPECT_EQ(render::comparePictures(scene.picture(), empty, 0).differing, 0);
}

TEST_F(SceneTest, ScreenshotHookReportsErrors) {
  auto d = dialog(100, 80);
  EXPECT_NE(render::screenshotTo(*d, "/nonexistent-dir/x.png"), "");
  std::string file = testing::TempDir() + "/scene-shot.png";
  EXPECT_EQ(render::screenshotTo(*d, file), "");
  std::string why;
  auto back = Picture::readPng(file, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(render::comparePictures(*back, render::renderWindow(d), 0).differing, 0);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace xb::test
