// The presentation space's attributes: what the setters return restores exactly, NIL means
// "no change", bad arrays are refused whole.
#include <gtest/gtest.h>

#include <limits>

#include "tests/ui/ui_fixture.h"
#include "ui/parts.h"
#include "ui/presspace.h"

namespace xb::test {
namespace {

// Each test gets a 40 x 20 push button in a new dialog, together with its presentation space from
// lockPS. The ASSERT ends the test if the part yields none.
class PresSpaceTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    part = newPart<XbpPushButton>(area(dlg), Value(), pointValue(10, 10), pointValue(40, 20));
    part->create();
    ps = part->lockPS().as<XbpPresSpace>();
    ASSERT_TRUE(ps);
  }
  // Returns the elements of an array, or an empty vector for anything else, so the loops over it
  // run zero times on a non-array.
  static std::vector<Value> items(const Value& a) {
    return a.isArray() ? a.array()->items() : std::vector<Value>{};
  }
  // {4,NIL,3} as text, so arrays compare and print.
  static std::string show(const Value& a) {
    // Numbers go through std::to_string, which prints six decimals, so 9 shows as "9.000000", as
    // the expectations spell it.
    if (!a.isArray()) return a.isNil() ? "NIL" : a.isNum() ? std::to_string(a.num()) : "?";
    std::string s = "{";
    for (const Value& v : a.array()->items()) s += show(v) + ",";
    return s + "}";
  }
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpPushButton> part;
  std::shared_ptr<XbpPresSpace> ps;
};

using Setter = Value (XbpPresSpace::*)(Args);
// Holds one attribute setter as a member pointer, so a single loop runs the same checks over the
// line, area, marker and string setters.
struct AttrCase {
  const char* name;
  Setter set;
  Value change;  // a new array with some NIL elements
};

// The change arrays are 4 long for line and 5 for the others. Each leaves some elements NIL to
// check that NIL keeps the old value.
std::vector<AttrCase> attrCases() {
  return {
      {"line", &XbpPresSpace::setAttrLine, arrayValue({Value(4), Value(), Value(3), Value(2)})},
      {"area", &XbpPresSpace::setAttrArea, arrayValue({Value(2), Value(5), Value(), Value(), Value(3)})},
      {"marker", &XbpPresSpace::setAttrMarker, arrayValue({Value(), Value(6), Value(), Value(), Value(2)})},
      {"string", &XbpPresSpace::setAttrString, arrayValue({Value(12), Value(), Value(), Value(), Value(2)})},
  };
}

TEST_F(PresSpaceTest, WhatASetterReturnsPutsTheAttributesBackExactly) {
  for (const AttrCase& c : attrCases()) {
    // A call with no arguments changes nothing and returns the current attributes.
    Value before = (ps.get()->*c.set)({});
    for (const Value& v : items(before)) EXPECT_FALSE(v.isNil()) << c.name << ": real defaults, no NIL";
    Value old = (ps.get()->*c.set)({c.change});
    EXPECT_EQ(show(old), show(before)) << c.name;
    Value now = (ps.get()->*c.set)({});
    auto ch = items(c.change);
    // Element i of the new state is the change where it is set and the old value where the change
    // is NIL. For line, {4, NIL, 3, 2} keeps element 2 from before.
    for (size_t i = 0; i < ch.size(); ++i)
      EXPECT_EQ(show(items(now)[i]), show(ch[i].isNil() ? items(before)[i] : ch[i])) << c.name << " element " << i + 1;
    (ps.get()->*c.set)({old});
    // Passing old back must give before again exactly.
    EXPECT_EQ(show((ps.get()->*c.set)({})), show(before)) << c.name << ": restored";
    // NIL as the argument is no change.
    Value r = (ps.get()->*c.set)({Value()});
    EXPECT_EQ(show(r), show(before)) << c.name;
    EXPECT_EQ(show((ps.get()->*c.set)({})), show(before)) << c.name;
  }
  // No step in any of the four runs may have raised an error.
  EXPECT_TRUE(errors.empty());
}

TEST_F(PresSpaceTest, BadAttributeArraysAreRefusedWhole) {
  for (const AttrCase& c : attrCases()) {
    Value before = (ps.get()->*c.set)({});
    const size_t n = items(before).size();
    // One element more than the current array is already too long.
    std::vector<Value> tooLong(n + 1, Value(1));
    const Value bad[] = {
        Value("red"),                                       // not an array
        Value(3),                                           // not an array
        Value(makeArray(tooLong)),                          // too long
        arrayValue({Value(1), Value("x")}),                 // a text among the numbers
        arrayValue({Value(true)}),                          // a logical
        arrayValue({Value(std::numeric_limits<double>::infinity())}),
    };
    for (const Value& b : bad) {
      // The error list is cleared for each bad value, so the count of 1 belongs to that value
      // alone.
      errors.clear();
      Value r = (ps.get()->*c.set)({b});
      EXPECT_EQ(errors.size(), 1u) << c.name;
      EXPECT_EQ(ps->lastError().num(), gen::kArgument) << c.name;
      EXPECT_EQ(show(r), show(before)) << c.name;
      EXPECT_EQ(show((ps.get()->*c.set)({})), show(before)) << c.name << ": nothing changed";
    }
    // A short array changes what it holds.
    errors.clear();
    (ps.get()->*c.set)({arrayValue({Value(9)})});
    EXPECT_TRUE(errors.empty());
    // A one-element array sets only element 1 and keeps the rest, which is not an error.
    EXPECT_EQ(show(items((ps.get()->*c.set)({}))[0]), "9.000000") << c.name;
    (ps.get()->*c.set)({before});
  }
}

TEST_F(PresSpaceTest, SetColorReturnsForegroundAndBackground) {
  // Only the length of the first return is checked; it is a {foreground, background} pair.
  Value first = ps->setColor({Value(4), Value(14)});
  ASSERT_EQ(items(first).size(), 2u);
  Value old = ps->setColor({Value(2), Value(9)});
  EXPECT_EQ(show(old), "{4.000000,14.000000,}");
  // setColor puts the background into element 2 of the area and string attributes and the
  // foreground into element 1 of each kind.
  EXPECT_EQ(show(items(ps->areaAttrs())[1]), "9.000000") << "the background reaches the area";
  EXPECT_EQ(show(items(ps->stringAttrs())[1]), "9.000000");
  EXPECT_EQ(show(items(ps->markerAttrs())[0]), "2.000000") << "the foreground reaches every kind";
  // One colour keeps the background; none changes nothing.
  EXPECT_EQ(show(ps->setColor({Value(5)})), "{2.000000,9.000000,}");
  EXPECT_EQ(show(ps->setColor({})), "{5.000000,9.000000,}");
  // A NIL foreground with background 3 keeps 5. The return is the old pair, and the next query
  // shows the new one.
  EXPECT_EQ(show(ps->setColor({Value(), Value(3)})), "{5.000000,9.000000,}");
  EXPECT_EQ(show(ps->setColor({})), "{5.000000,3.000000,}");
  // A colour that is no number is refused.
  errors.clear();
  ps->setColor({Value("red")});
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(show(ps->setColor({})), "{5.000000,3.000000,}");
}

TEST_F(PresSpaceTest, DrawingOnADestroyedPartIsAnError) {
  part->destroy();
  errors.clear();
  // ops() is emptied first, so an op recorded after destroy would show up here.
  ps->clearOps();
  EXPECT_FALSE(ps->line(pointValue(0, 0), pointValue(5, 5)).isTrue());
  EXPECT_FALSE(ps->marker(pointValue(3, 3)).isTrue());
  EXPECT_TRUE(errorWith(gen::kDestroyed, "destroyed"));
  EXPECT_TRUE(ps->ops().empty()) << "nothing drawn";
}

TEST_F(PresSpaceTest, MarkersUseTheMarkerAttributes) {
  // The line attributes are changed too; the marker op must still carry the values of the marker
  // attributes.
  ps->setAttrLine({arrayValue({Value(4)})});
  ps->setAttrMarker({arrayValue({Value(2), Value(), Value(), Value(), Value(3)})});
  ps->clearOps();
  EXPECT_TRUE(ps->marker(pointValue(7, 8)).isTrue());
  ASSERT_EQ(ps->ops().size(), 1u);
  EXPECT_EQ(ps->ops()[0].kind, DrawOp::marker);
  EXPECT_EQ(show(items(ps->ops()[0].markerAttrs)[0]), "2.000000");
  EXPECT_EQ(show(items(ps->ops()[0].markerAttrs)[4]), "3.000000");
  // Drawing a marker moves the current position to the marker's point.
  EXPECT_EQ(ps->currentPos().x, 7);
}

}  // namespace
}  // namespace xb::test
