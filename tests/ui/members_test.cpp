// Members written by name go through the same code as the C++ code that changes them: the
// kind is checked, and members that change the look ask for a repaint.
#include "ui/sle.h"
#include "tests/ui/ui_fixture.h"

namespace xb {
namespace {

// Adds nothing to `UiTest`; the tests use its dialog helper and its `errors` list.
class MembersTest : public test::UiTest {};

// Gives a code block that does nothing, for members that take a block.
Value block() {
  return Value(makeBlock([](Args) { return Value(); }));
}

TEST_F(MembersTest, WriteByNameChecksTheKindAndRepaintsWhereTheLookChanges) {
  struct Case {
    const char* cls;
    const char* member;
    Value value;
    bool repaints;
    bool raises;
  };
  // Each row gives a class, a member, a value, whether the write must bump the paint serial, and
  // whether it must be refused. For example, `bufferLength` refuses 2.5 but takes 10, and
  // `tabStop` refuses 1 but takes true.
  const Case cases[] = {
      {"XbpSle", "align", 2, true, false},
      {"XbpSle", "align", "abc", false, true},
      {"XbpSle", "bufferLength", "abc", false, true},
      {"XbpSle", "bufferLength", 2.5, false, true},
      {"XbpSle", "bufferLength", 10, false, false},
      {"XbpSle", "editable", Value(), false, true},
      {"XbpSle", "editable", false, true, false},
      {"XbpSle", "unReadable", true, true, false},
      {"XbpSle", "dataLink", block(), false, false},
      {"XbpSle", "tabStop", true, false, false},
      {"XbpSle", "tabStop", 1, false, true},
      {"XbpSle", "keyboard", block(), false, false},
      {"XbpSle", "keyboard", "not a block", false, true},
      {"XbpSle", "killInputFocus", Value(), false, false},
      {"XbpSle", "cargo", "FIELD", false, false},
      {"XbpMle", "wordWrap", false, true, false},
      {"XbpStatic", "type", 2, true, false},
      {"XbpStatic", "type", "2", false, true},
      {"XbpPushButton", "default", true, true, false},
      {"XbpPushButton", "caption", "OK", true, false},
      {"XbpListBox", "vertScroll", false, true, false},
      {"XbpListBox", "markMode", "x", false, true},
      {"XbpComboBox", "type", 1, true, false},
      {"XbpScrollBar", "pageSize", 5, true, false},
      {"XbpTabPage", "tabHeight", Value(), false, true},
  };
  auto d = dialog();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + ":" + c.member + " := " + ValType(c.value));
    // Every part is built by class name with the same parent, position and size.
    Value part = newObjectByName(c.cls, {area(d), Value(), pointValue(10, 10), pointValue(120, 24)});
    Send(part, "create");
    auto w = windowOf(part);
    ASSERT_TRUE(w);
    errors.clear();
    // The value and the paint serial are read after `errors` is cleared, so both comparisons
    // reflect only the `SetMember` call.
    Value before = GetMember(part, c.member);
    uint64_t serial = w->paintSerial();
    SetMember(part, c.member, c.value);
    EXPECT_EQ(w->paintSerial() != serial, c.repaints);
    if (c.raises) {
      ASSERT_EQ(errors.size(), 1u);
      const auto& e = *errors.front();
      EXPECT_EQ(e.genCode, gen::kArgument);
      // The error text must name "Class:member" and the refused value's type.
      EXPECT_NE(e.description.find(std::string(c.cls) + ":" + c.member), std::string::npos) << e.description;
      EXPECT_NE(e.description.find("type " + ValType(c.value)), std::string::npos) << e.description;
      EXPECT_EQ(ValType(GetMember(part, c.member)), ValType(before)) << "a refused write changed the member";
    } else {
      // An accepted write leaves the member holding a value of the written value's type.
      EXPECT_TRUE(errors.empty()) << errors.front()->description;
      EXPECT_EQ(ValType(GetMember(part, c.member)), ValType(c.value));
    }
    // Each case destroys its part before the next one is built.
    Send(part, "destroy");
  }
}

TEST_F(MembersTest, DialogTitleByNameTakesOnlyText) {
  auto d = dialog();
  d->setTitle("Kunden");
  // A number is refused as a title and the old title stays.
  SetMember(Value(d), "title", 5);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front()->description.find("XbpDialog:title"), std::string::npos);
  EXPECT_EQ(d->title(), "Kunden");  // not blanked
  // The member name matches regardless of case.
  SetMember(Value(d), "TITLE", "Artikel");
  EXPECT_EQ(d->title(), "Artikel");
}

// The member keeps its value when the error block asks to go on, and an edit line with a
// wrong bufferLength still takes its text.
TEST_F(MembersTest, RefusedWriteLeavesTheEditLineWorking) {
  auto d = dialog();
  auto sle = newPart<XbpSle>(area(d), Value(), pointValue(10, 10), pointValue(120, 24));
  sle->create();
  // The refused write leaves the `bufferLength` of 32 in place, and the edit line still takes
  // text.
  SetMember(Value(sle), "bufferLength", "abc");
  EXPECT_EQ(sle->bufferLength, 32);
  sle->setData({Value("Hallo")});
  EXPECT_EQ(sle->editBuffer().str(), "Hallo");
}

}  // namespace
}  // namespace xb
