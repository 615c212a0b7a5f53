// Composition of the combo-box field: its members, the places of edit line, button and
// list, the styles after Create, and the tick drawn on the button.
#include "tests/combofield/combo_fixture.h"

namespace xb::test {
namespace {

using LayoutTest = ComboTest;

// Turns an array value into its numbers, using -9999 for any element that is not a number so a
// wrong type shows in the failure; a non-array gives an empty vector.
std::vector<double> nums(const Value& pair) {
  if (!pair.isArray()) return {};
  std::vector<double> out;
  for (auto& v : pair.array()->items()) out.push_back(v.isNum() ? v.num() : -9999);
  return out;
}

TEST_F(LayoutTest, NewGivesTheMembersTheirStartingValues) {
  auto f = newPart<ComboBoxGet>(area(dlg), Value(), pointValue(10, 20), pointValue(100, 100));
  // The class adds these to the edit field's members, in this order.
  const std::vector<std::string> own = {"CurSize", "CurPos", "aSLESize", "IsVis", "aButtonSize", "aListSize",
                                        "XbpListBox", "LastTabStop", "oPush", "IsListfocus", "SleHeight", "Type",
                                        "ListActivateKey", "ScrollDownKey", "ScrollUpKey", "SLEAlignment"};
  auto names = f->classDesc().memberNames();
  auto base = XbpGet::staticClass().memberNames();
  // Works only because memberNames lists the base class's members first: dropping as many names as
  // XbpGet has leaves the names the combo-box class adds.
  std::vector<std::string> added(names.begin() + static_cast<long>(base.size()), names.end());
  EXPECT_EQ(added, own);
  struct Expect {
    const char* member;
    Value value;
  };
  // Mixes base members such as the protected, disabled and normal colours with the class's own
  // members; all are read through get by name right after new, before create.
  const std::vector<Expect> expected = {
      {"IsVis", Value()},          {"aSLESize", Value()},         {"changed", Value()},
      {"IsProtected", Value(false)}, {"ProtectBG", Value(1)},     {"ProtectFG", Value(0)},
      {"IsDisabled", Value(false)}, {"DisabledBG", Value(15)},    {"DisabledFG", Value(8)},
      {"BGColor", Value(-47)},     {"FGColor", Value(1)},         {"SelectedBG", Value(-47)},
      {"SelectedFG", Value(1)},    {"LastTabStop", Value(true)},  {"IsListfocus", Value(false)},
      {"SleHeight", Value(20)},    {"Type", Value(2)},            {"ListActivateKey", Value(65651)},
      {"ScrollDownKey", Value(196648)}, {"ScrollUpKey", Value(196646)}, {"SLEAlignment", Value(false)},
  };
  for (const auto& e : expected) EXPECT_TRUE(exactlyEqual(f->get(e.member), e.value)) << e.member;
  // CurPos and CurSize keep the position and size given to new.
  EXPECT_EQ(nums(f->CurPos), (std::vector<double>{10, 20}));
  EXPECT_EQ(nums(f->CurSize), (std::vector<double>{100, 100}));
  // The list is a hidden sibling-to-be, the button a child of the edit part.
  ASSERT_TRUE(f->list());
  EXPECT_FALSE(f->list()->visibleFlag());
  EXPECT_EQ(f->button()->parent(), f);
  EXPECT_FALSE(f->isCreated());
}

TEST_F(LayoutTest, CalcSizesPlacesTheThreeParts) {
  struct Case {
    const char* name;
    std::vector<double> pos, size;
    double sleHeight;
    bool below;
    std::vector<double> slePos, sleSize, buttonPos, buttonSize, listPos, listSize;
  };
  // In each case the list height is the field height minus SleHeight, and the button is
  // SleHeight/2 wide and SleHeight high, with its x relative to the edit part: 100 - 10 - 4 = 86
  // and 200 - 10.5 - 4 = 185.5. With SLEAlignment true the edit line stays at CurPos and the list
  // hangs below (285 - 80 = 205, -5 - 20 = -25). With it false the list takes CurPos and the edit
  // line sits on top (150 + 80 = 230, 0 + 100 = 100).
  const std::vector<Case> cases = {
      {"edit line at CurPos, list below", {10, 285}, {100, 100}, 20, true,
       {10, 285}, {100, 20}, {86, 0}, {10, 20}, {10, 205}, {100, 80}},
      {"field fills the rectangle", {10, 150}, {100, 100}, 20, false,
       {10, 230}, {100, 20}, {86, 0}, {10, 20}, {10, 150}, {100, 80}},
      {"odd height keeps the halves", {0, 0}, {200, 121}, 21, false,
       {0, 100}, {200, 21}, {185.5, 0}, {10.5, 21}, {0, 0}, {200, 100}},
      {"negative position", {-20, -5}, {60, 40}, 20, true,
       {-20, -5}, {60, 20}, {46, 0}, {10, 20}, {-20, -25}, {60, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own bound variable, kept alive in vars while the field uses its data
    // link.
    vars.push_back(std::make_unique<BoundVar>(BoundVar{Value("x")}));
    auto f = newPart<ComboBoxGet>(area(dlg), Value(), pointValue(c.pos[0], c.pos[1]),
                                  pointValue(c.size[0], c.size[1]));
    f->SleHeight = Value(c.sleHeight);
    f->SLEAlignment = Value(c.below);
    f->dataLink = vars.back()->link();
    f->create();
    EXPECT_EQ(nums(f->currentPos()), c.slePos);
    EXPECT_EQ(nums(f->sleSize()), c.sleSize);
    EXPECT_EQ(nums(f->aSLESize), c.sleSize);
    EXPECT_EQ(nums(f->button()->currentPos()), c.buttonPos);
    EXPECT_EQ(nums(f->button()->currentSize()), c.buttonSize);
    EXPECT_EQ(nums(f->aButtonSize), c.buttonSize);
    EXPECT_EQ(nums(f->list()->currentPos()), c.listPos);
    EXPECT_EQ(nums(f->listboxSize()), c.listSize);
    EXPECT_EQ(nums(f->aListSize), c.listSize);
    // The list lies directly below the edit line, as wide as it.
    EXPECT_EQ(f->list()->pos().y + f->list()->size().h, f->pos().y);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(LayoutTest, SetPosAndSetSizeMoveAllPartsAndKeepTheOtherHalf) {
  auto f = combo(Value("x"));
  EXPECT_TRUE(f->setPos(pointValue(50, 250)).isTrue());
  EXPECT_EQ(nums(f->currentPos()), (std::vector<double>{50, 250}));
  EXPECT_EQ(nums(f->list()->currentPos()), (std::vector<double>{50, 170}));
  EXPECT_EQ(nums(f->listboxSize()), (std::vector<double>{120, 80}));
  // The edit line keeps 50, 250 and its height of 20, so the list shrinks to 60 - 20 = 40 and
  // moves to 250 - 40 = 210; the button moves to 150 - 10 - 4 = 136.
  EXPECT_TRUE(f->setSize(pointValue(150, 60)).isTrue());
  EXPECT_EQ(nums(f->currentPos()), (std::vector<double>{50, 250}));
  EXPECT_EQ(nums(f->list()->currentPos()), (std::vector<double>{50, 210}));
  EXPECT_EQ(nums(f->listboxSize()), (std::vector<double>{150, 40}));
  EXPECT_EQ(nums(f->button()->currentPos()), (std::vector<double>{136, 0}));
  // By name, as the application calls them.
  EXPECT_TRUE(f->call("SetPosAndSize", {pointValue(0, 300), pointValue(80, 30)}).isTrue());
  EXPECT_EQ(nums(f->currentPos()), (std::vector<double>{0, 300}));
  EXPECT_EQ(nums(f->list()->currentPos()), (std::vector<double>{0, 290}));
  EXPECT_EQ(nums(f->CurSize), (std::vector<double>{80, 30}));
}

TEST_F(LayoutTest, MissingPositionOrTooHighEditLineIsAClearError) {
  vars.push_back(std::make_unique<BoundVar>(BoundVar{Value("x")}));
  // Value() as the position: create reports an argument error, yet the field still counts as
  // created.
  auto f = newPart<ComboBoxGet>(area(dlg), Value(), Value(), pointValue(100, 100));
  f->dataLink = vars.back()->link();
  f->create();
  EXPECT_TRUE(errorWith(gen::kArgument, "CalcSizes: the field needs a position"));
  EXPECT_TRUE(f->isCreated());
  errors.clear();
  // An edit line higher than the field leaves no room for the list: its size is refused.
  f->SleHeight = Value(150);
  // SleHeight 150 is more than the field's height of 100; setPos lays the parts out again, the
  // list size 100 - 150 is refused, and the edit line keeps 100 x 150.
  f->setPos(pointValue(10, 10));
  EXPECT_TRUE(errorWith(gen::kArgument, "setSize"));
  EXPECT_EQ(nums(f->sleSize()), (std::vector<double>{100, 150}));
}

TEST_F(LayoutTest, AFieldWithoutParentOrInitFailsClearly) {
  vars.push_back(std::make_unique<BoundVar>(BoundVar{Value("x")}));
  auto orphan = newPart<ComboBoxGet>();
  orphan->dataLink = vars.back()->link();
  // Without a parent, create fails with kNoParent, and neither the field nor its hidden list is
  // created.
  orphan->create();
  EXPECT_TRUE(errorWith(gen::kNoParent, "no parent"));
  EXPECT_FALSE(orphan->isCreated());
  EXPECT_FALSE(orphan->list()->isCreated());
  // Made by name without `new`: its parts exist, unplaced, and say what is wrong.
  errors.clear();
  // Made through the class registry rather than newPart: AddItem still returns 1 and DrawTick
  // still draws its three lines, without raising any error.
  auto bare = std::dynamic_pointer_cast<ComboBoxGet>(ClassDesc::find("ComboBoxGet")->create());
  ASSERT_TRUE(bare);
  EXPECT_TRUE(exactlyEqual(bare->AddItem(Value("one")), Value(1)));
  bare->DrawTick();
  EXPECT_EQ(bare->button()->ps()->ops().size(), 3u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(LayoutTest, StylesAfterCreate) {
  struct Case {
    int type;
    bool listShown, buttonShown, listFocus, editEnabled;
  };
  // Style 1 shows the list with the focus in it and hides the button; style 2 shows the button and
  // hides the list; style 3 is like 2 but disables the edit part.
  for (const Case c : {Case{1, true, false, true, true}, Case{2, false, true, false, true},
                       Case{3, false, true, false, false}}) {
    SCOPED_TRACE(c.type);
    auto f = combo(Value("x"), c.type);
    EXPECT_EQ(f->list()->isVisible(), c.listShown);
    EXPECT_EQ(f->button()->isVisible(), c.buttonShown);
    EXPECT_EQ(f->IsListfocus.isTrue(), c.listFocus);
    EXPECT_EQ(f->enabledFlag(), c.editEnabled);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->IsDisabled.isTrue());
    EXPECT_TRUE(f->clipChildren);
    EXPECT_FALSE(f->button()->pointerFocus);
    // The list is the field's sibling and has the platform's default tabStop.
    EXPECT_EQ(f->list()->parent(), f->parent());
    EXPECT_FALSE(f->list()->tabStop);
    // Destroyed so the next case builds its field on a clean area.
    f->destroy();
  }
  auto f = combo(Value("x"), 3);
  // In style 3, the base XbpGet disabled colours are set to the selected colours.
  EXPECT_TRUE(exactlyEqual(f->XbpGet::DisabledBG, f->SelectedBG));
  EXPECT_TRUE(exactlyEqual(f->XbpGet::DisabledFG, f->SelectedFG));
}

TEST_F(LayoutTest, CreatedInvisibleShowsNothingMore) {
  vars.push_back(std::make_unique<BoundVar>(BoundVar{Value("x")}));
  // The last argument, Value(false), creates the field invisible: even style 1, which otherwise
  // shows and focuses the list, leaves the list hidden and IsListfocus false, while the button
  // keeps its visible flag.
  auto f = newPart<ComboBoxGet>(area(dlg), Value(), pointValue(10, 10), pointValue(100, 100), Value(), Value(false));
  f->Type = Value(1);
  f->dataLink = vars.back()->link();
  f->create();
  EXPECT_FALSE(f->IsVis.isTrue());
  EXPECT_FALSE(f->list()->visibleFlag());
  EXPECT_FALSE(f->IsListfocus.isTrue());
  EXPECT_TRUE(f->button()->visibleFlag());
}

// The triangle's outline on the default 10 x 20 button: tip (5, 8), then (7, 9), (3, 9) and
// back to the tip, in line colour 1.
void expectTick(const std::vector<DrawOp>& ops) {
  // Exactly three line operations, each from one point to the next of the closed outline; element
  // 1 of the line attributes holds the colour.
  ASSERT_EQ(ops.size(), 3u);
  const double pts[4][2] = {{5, 8}, {7, 9}, {3, 9}, {5, 8}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ops[i].kind, DrawOp::line);
    EXPECT_EQ(ops[i].from.x, pts[i][0]);
    EXPECT_EQ(ops[i].from.y, pts[i][1]);
    EXPECT_EQ(ops[i].to.x, pts[i + 1][0]);
    EXPECT_EQ(ops[i].to.y, pts[i + 1][1]);
    EXPECT_TRUE(exactlyEqual(ops[i].lineAttrs.array()->at(1), Value(1)));
  }
}

TEST_F(LayoutTest, TheTickIsDrawnAtCreationPaintFocusAndWhenTheListOpensOrCloses) {
  auto f = form();
  auto btn = f->button();
  // Creation drew it once (the focus moves of the form drew it again since).
  newTicks(f);
  struct Step {
    const char* when;
    std::function<void()> act;
  };
  // Each step must draw exactly one tick. The last step only runs the event queue, so its tick
  // comes from events that closing the list left pending, named here as the edit part regaining
  // the focus.
  const std::vector<Step> steps = {
      {"the button is painted", [&] { btn->handleEvent(ev::kPaint, Value(), Value()); }},
      {"Paint", [&] { f->Paint(); }},
      {"the list opens", [&] { press(key::kF4); }},
      {"the list closes", [&] { f->ListboxFocus(Value(false)); }},
      {"the edit part gains the focus", [&] { hb->runUntilIdle(); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.when);
    s.act();
    expectTick(newTicks(f));
  }
  // NIL neither opens nor closes and draws nothing.
  EXPECT_TRUE(f->ListboxFocus(Value()).isNil());
  EXPECT_TRUE(newTicks(f).empty());
}

}  // namespace
}  // namespace xb::test
