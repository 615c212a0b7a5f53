// The graphics functions: RGB colour numbers, and the attribute calls forwarded to a
// presentation space with exactly the arguments the caller passed, NIL for the main window's.
#include "core/system.h"
#include "gra/gra.h"
#include "ui/presspace.h"
#include "ui/ui_fixture.h"

namespace xb::test {
namespace {

// Builds an array Value holding the listed numbers in order; the tests use it as the component
// array that GraMakeRGBColor takes.
Value nums(std::initializer_list<double> l) {
  std::vector<Value> v;
  for (double d : l) v.emplace_back(d);
  return Value(makeArray(std::move(v)));
}

// An RGB number is 16777216 + r + g*256 + b*65536, so {1,2,3} gives 16777216 + 1 + 512 + 196608 =
// 16974337. Fewer than three components, a non-numeric component or a non-array gives NIL, and a
// fourth element is ignored.
TEST(GraRgb, MakeRecogniseAndTakeApart) {
  struct Case {
    Value in;
    Value out;
  };
  const Case cases[] = {
      {nums({255, 255, 255}), Value(33554431)},
      {nums({0, 0, 0}), Value(16777216)},
      {nums({1, 2, 3}), Value(16974337)},
      {arrayValue({Value(1), Value(2), Value(3), Value("x")}), Value(16974337)},
      {nums({1, 2}), Value()},
      {arrayValue({Value(1), Value("2"), Value(3)}), Value()},
      {Value(), Value()},
      {Value("abc"), Value()},
      {nums({0.5, 0, 0}), Value(16777216.5)},  // fractions pass through
  };
  for (const Case& c : cases) {
    Value r = GraMakeRGBColor(c.in);
    // When the result is not a number, -1 is printed in its place so the failure message still
    // shows something.
    EXPECT_TRUE(exactlyEqual(r, c.out)) << ValType(c.in) << " gave " << (r.isNum() ? r.num() : -1);
  }
  // Clamped in the caller's array.
  Value arr = nums({300, -5, 128});
  // {300,-5,128} is clamped to {255,0,128}: 16777216 + 255 + 128*65536 = 25166079. The clamped
  // values are also written back into the caller's array, whose elements are read with 1-based
  // at().
  EXPECT_EQ(GraMakeRGBColor(arr).num(), 25166079);
  EXPECT_TRUE(exactlyEqual(arr.array()->at(1), Value(255)));
  EXPECT_TRUE(exactlyEqual(arr.array()->at(2), Value(0)));
  EXPECT_TRUE(exactlyEqual(arr.array()->at(3), Value(128)));

  // Anything below 16777216 or not a number is refused, including the string "16777216". Every
  // number from 16777216 upward counts, even 1e12.
  for (const Value& v : {Value(15), Value(16777215), Value(-1), Value("16777216")}) EXPECT_FALSE(GraIsRGBColor(v));
  for (double d : {16777216.0, 33554431.0, 1e12}) EXPECT_TRUE(GraIsRGBColor(Value(d)));

  // The components come back at indices 1 to 3 as r, g, b. A number below the RGB range gives NIL.
  Value parts = GraGetRGBIntensity(Value(16974337));
  ASSERT_TRUE(parts.isArray());
  EXPECT_TRUE(exactlyEqual(parts, parts));
  EXPECT_EQ(parts.array()->at(1).num(), 1);
  EXPECT_EQ(parts.array()->at(2).num(), 2);
  EXPECT_EQ(parts.array()->at(3).num(), 3);
  EXPECT_TRUE(GraGetRGBIntensity(Value(15)).isNil());
  // 33554432 is 16777216 + 256*65536, so taking it apart gives a blue of 256; nothing is capped on
  // this side.
  Value high = GraGetRGBIntensity(Value(33554432));
  EXPECT_EQ(high.array()->at(3).num(), 256);
  // Every colour made from integer components comes back whole.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 85)
      for (int b = 0; b < 256; b += 17) {
        // Steps of 51, 85 and 17 reach 255 exactly, so every grid corner makes a round trip.
        Value c = GraGetRGBIntensity(GraMakeRGBColor(nums({double(r), double(g), double(b)})));
        EXPECT_EQ(c.array()->at(1).num(), r);
        EXPECT_EQ(c.array()->at(2).num(), g);
        EXPECT_EQ(c.array()->at(3).num(), b);
      }
}

// A presentation space that records what each method received.
class RecordingPS : public XbpPresSpace {
  // Declares the staticClass() that is defined below.
  XB_CLASS()
 public:
  std::vector<std::string> calls;
  // Stores "name/argcount" followed by one type letter per argument. It returns the name as a
  // character value, so a test can see that the caller hands back the method's result.
  Value record(const char* name, Args a) {
    std::string s = std::string(name) + "/" + std::to_string(a.size());
    for (size_t i = 0; i < a.size(); ++i) s += " " + ValType(a[i]);
    calls.push_back(s);
    return Value(name);
  }
};

// Each listed name is registered as a method that records under that name; everything else is
// inherited from XbpPresSpace. The lambda captures m, a pointer to a string literal, by value.
const ClassDesc& RecordingPS::staticClass() {
  static const ClassDesc d("RecordingPS", &XbpPresSpace::staticClass(), [](ClassDesc& c) {
    for (const char* m : {"setColor", "setAttrLine", "setAttrMarker", "setAttrArea", "setAttrString", "setFont",
                          "drawMode", "lastError"})
      c.method(m, [m](Object& o, Args a) { return static_cast<RecordingPS&>(o).record(m, a); });
  });
  return d;
}

class GraForward : public UiTest {};

// The first argument selects the presentation space and is not passed on. The "/n" count includes
// explicit NILs, so trailing NIL arguments must reach the method too.
TEST_F(GraForward, ArgumentsArePassedAsTheyCame) {
  auto ps = std::make_shared<RecordingPS>();
  const Value p(ps);
  struct Case {
    Value (*fn)(Args);
    std::vector<Value> args;
    const char* call;
  };
  const std::vector<Case> cases = {
      {GraSetColor, {p, Value(4), Value(5)}, "setColor/2 N N"},
      {GraSetColor, {p, Value(4)}, "setColor/1 N"},
      {GraSetColor, {p}, "setColor/0"},
      {GraSetColor, {p, Value(), Value()}, "setColor/2 U U"},
      {GraSetAttrLine, {p, arrayValue({Value(1)})}, "setAttrLine/1 A"},
      {GraSetAttrLine, {p}, "setAttrLine/0"},
      {GraSetAttrLine, {p, Value()}, "setAttrLine/1 U"},  // an explicit NIL counts
      {GraSetAttrMarker, {p, Value()}, "setAttrMarker/1 U"},
      {GraSetAttrArea, {p, arrayValue({})}, "setAttrArea/1 A"},
      {GraSetAttrString, {p}, "setAttrString/0"},
      {GraSetFont, {p, Value("10.Mono")}, "setFont/1 C"},
      {GraSegDrawMode, {p, Value(2)}, "drawMode/1 N"},
      {GraError, {p}, "lastError/0"},
  };
  // Clearing before each call lets the size check prove that each function makes exactly one call.
  for (const Case& c : cases) {
    ps->calls.clear();
    Value r = c.fn(Args(c.args));
    ASSERT_EQ(ps->calls.size(), 1u) << c.call;
    EXPECT_EQ(ps->calls[0], c.call);
    EXPECT_TRUE(r.isChar()) << c.call << ": the method's result is returned";
  }
}

// A NIL presentation space argument resolves to the presentation space of the window set with
// SetAppWindow.
TEST_F(GraForward, NilMeansTheMainWindowsPresentationSpace) {
  auto dlg = dialog();
  SetAppWindow(Value(dlg));
  Value ps = Send(Value(dlg), "presSpace");
  ASSERT_TRUE(ps.isObject());
  std::vector<Value> args = {Value(), Value(4)};
  GraSetColor(Args(args));
  // Called with no arguments, setColor returns the current colours, with the foreground at index
  // 1.
  Value colours = Send(ps, "setColor");
  EXPECT_EQ(colours.array()->at(1).num(), 4);
  // GraLine with a NIL start draws from where the last line ended.
  std::vector<Value> first = {Value(), pointValue(1, 1), pointValue(5, 1)};
  // The second call's NIL start makes the line run on from (5,1), where the first line ended.
  std::vector<Value> second = {Value(), Value(), pointValue(5, 7)};
  GraLine(Args(first));
  GraLine(Args(second));
  auto p = ps.as<XbpPresSpace>();
  ASSERT_GE(p->ops().size(), 2u);
  const DrawOp& op = p->ops().back();
  EXPECT_EQ(op.from.x, 5);
  EXPECT_EQ(op.from.y, 1);
  EXPECT_EQ(op.to.y, 7);
}

// After registerGraFunctions, the functions can be found and called by name. A numeric first
// argument is no presentation space, so it raises an argument error.
TEST_F(GraForward, ByNameForBlocksAndTheApplication) {
  registerGraFunctions();
  EXPECT_TRUE(RoutineExists("GraMakeRGBColor"));
  EXPECT_EQ(RoutineCall("GraMakeRGBColor", {nums({1, 2, 3})}).num(), 16974337);
  std::vector<Value> bad = {Value(7), Value(), pointValue(1, 1)};
  GraLine(Args(bad));
  EXPECT_TRUE(errorWith(gen::kArgument, "no presentation space"));
}

}  // namespace
}  // namespace xb::test
