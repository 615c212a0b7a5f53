// The edit field's model and data link: what Create, SetData, GetData and Undo read and
// write, the caret mark, the asterisk colours, and the database hook before a record is
// written.
#include <filesystem>

#include "core/settings.h"
#include "core/system.h"
#include "db/db.h"
#include "editfield/xbpget.h"
#include "ui/ui_fixture.h"

namespace xb::test {
namespace {

// A variable behind a data link that counts what goes through the link.
struct Bound {
  // Called with no arguments, the block counts a read and returns var; with any argument, it
  // counts a write and stores the first one. The counters show exactly how often the field used
  // its link.
  Value var;
  int reads = 0, writes = 0;
  Value link() {
    return Value(makeBlock([this](Args a) -> Value {
      if (a.size() == 0) {
        ++reads;
        return var;
      }
      ++writes;
      var = a[0];
      return var;
    }));
  }
};

// No controller here: the tests call the field's methods directly.
class XbpGetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    registerEditFieldClasses();
    resetSettings();
    dlg = dialog();
  }
  void TearDown() override {
    resetSettings();
    UiTest::TearDown();
  }
  // The link and the picture are set before create, which reads the link; a non-string picture is
  // left unset.
  std::shared_ptr<XbpGet> field(Bound& b, const Value& picture = {}) {
    auto f = newPart<XbpGet>(area(dlg), Value(), pointValue(10, 10), pointValue(150, 22));
    f->dataLink = b.link();
    if (picture.isChar()) f->setPicture(picture);
    f->create();
    return f;
  }
  std::shared_ptr<XbpDialog> dlg;
};

// After create the link has been read once and never written, and value, original and vorigerWert
// are all 12.5. Get holds an InvisibleGet, and bufferLength is 6, the length of the text formatted
// with "999.99".
TEST_F(XbpGetTest, InitMakesATabStopAndCreateReadsTheLinkOnce) {
  Bound b{Value(12.5)};
  auto f = newPart<XbpGet>(area(dlg), Value(), pointValue(10, 10), pointValue(150, 22));
  EXPECT_TRUE(f->tabStop);
  EXPECT_TRUE(f->lIgnoreKillFocus.isLogical() && !f->lIgnoreKillFocus.logical());
  EXPECT_TRUE(f->Get.isNil());
  f->dataLink = b.link();
  f->setPicture(Value("999.99"));
  f->create();
  EXPECT_EQ(b.reads, 1);
  EXPECT_EQ(b.writes, 0);
  for (const Value* v : {&f->value, &f->original, &f->vorigerWert}) EXPECT_EQ(v->num(), 12.5);
  ASSERT_TRUE(f->Get.isObject());
  EXPECT_TRUE(f->Get.object()->isDerivedFrom("InvisibleGet"));
  EXPECT_FALSE(f->engineHasFocus());
  EXPECT_EQ(f->bufferLength, 6);      // the length of the engine's formatted text
  EXPECT_EQ(f->text(), "");           // Create does not fill the visible text
  EXPECT_EQ(f->picture().str(), "999.99");
}

// create reads once and setData with no arguments reads again, giving 2; "@!" turns "Meier" into
// "MEIER". An argument skips the read, and original keeps "Schulz" as given while the text shows
// it upper-cased.
TEST_F(XbpGetTest, SetDataReadsTheLinkOrTakesItsArgumentNilIncluded) {
  Bound b{Value("Meier")};
  auto f = field(b, Value("@!"));
  f->setData(Args{});
  EXPECT_EQ(b.reads, 2);
  EXPECT_EQ(f->text(), "MEIER");
  EXPECT_FALSE(f->changed);
  b.var = Value("Huber");
  f->setData(Args{Value("Schulz")});
  EXPECT_EQ(b.reads, 2);  // an argument means no read
  EXPECT_EQ(f->text(), "SCHULZ");
  EXPECT_EQ(f->original.str(), "Schulz");
  f->setData(Args{Value()});  // an explicit NIL is stored
  EXPECT_TRUE(f->value.isNil());
  EXPECT_TRUE(f->original.isNil());
  EXPECT_EQ(b.writes, 0);
}

// getData(false) writes 7 through the link but keeps original at 1 and `changed` set; getData()
// with no argument writes again, moves original to 7 and clears `changed`.
TEST_F(XbpGetTest, GetDataWritesThroughTheLinkAndResetsOnlyWhenAsked) {
  Bound b{Value(1.0)};
  auto f = field(b, Value("999"));
  f->setData(Args{});
  f->value = Value(7.0);
  f->changed = true;
  EXPECT_EQ(f->getData(Args{Value(false)}).num(), 7.0);
  EXPECT_EQ(b.writes, 1);
  EXPECT_EQ(b.var.num(), 7.0);
  EXPECT_EQ(f->original.num(), 1.0);  // kept
  EXPECT_TRUE(f->changed);
  f->getData();
  EXPECT_EQ(b.writes, 2);
  EXPECT_EQ(f->original.num(), 7.0);
  EXPECT_FALSE(f->changed);
}

// Overstriking "x" over "ABC" in the engine gives "xBC", which the "@!" picture turns into "XBC"
// before it is written.
TEST_F(XbpGetTest, GetDataWithTheFocusAssignsTheEngineTextFirst) {
  Bound b{Value("abc")};
  auto f = field(b, Value("@!"));
  f->setData(Args{});
  f->engine()->setFocus();
  f->engine()->Overstrike("x");
  EXPECT_EQ(f->getData().str(), "XBC");  // the picture's "!" holds for the whole value
  EXPECT_EQ(b.var.str(), "XBC");
}

// Without the focus, Undo restores the value, the text and `changed` from original; with the
// focus, the engine buffer is reloaded too. Undo never writes through the link.
TEST_F(XbpGetTest, UndoGoesBackToTheOriginalAndNeverWrites) {
  Bound b{Value("alt")};
  auto f = field(b);
  f->setData(Args{});
  f->value = Value("neu");
  f->changed = true;
  f->SetEditBuffer(Value("neu"));
  f->Undo();
  EXPECT_EQ(f->value.str(), "alt");
  EXPECT_EQ(f->text(), "alt");
  EXPECT_FALSE(f->changed);
  // With the focus the engine reloads its text from the value.
  f->engine()->setFocus();
  f->engine()->Overstrike("X");
  f->Undo();
  EXPECT_EQ(f->engine()->buffer().str(), "alt");
  EXPECT_EQ(f->text(), "alt");
  EXPECT_EQ(b.writes, 0);
}

TEST_F(XbpGetTest, CaretMarkFollowsTheInsertModeWhileTheEngineHasTheFocus) {
  struct Case {
    bool insert;
    double start, end;
  };
  // Insert mode leaves an empty marking {1,1}; overwrite marks the first character, {1,2}. Each
  // case sets the mode before making a fresh variable and field.
  for (Case c : {Case{true, 1, 1}, Case{false, 1, 2}}) {
    SCOPED_TRACE(c.insert ? "insert" : "overwrite");
    Set(set::kInsert, Value(c.insert));
    Bound b{Value("text")};
    auto f = field(b);
    f->engine()->setFocus();
    f->setData(Args{});
    Value m = f->queryMarked();
    EXPECT_EQ(m.array()->at(1).num(), c.start);
    EXPECT_EQ(m.array()->at(2).num(), c.end);
  }
}

TEST_F(XbpGetTest, AsterisksColourTheFieldAndLaterTextsKeepTheColours) {
  struct Case {
    const char* name;
    Value value;
    Value picture;
    const char* text;
    int bg;
  };
  // 12345 does not fit "999" and shows as "***"; strings that start with '*' are shown as they
  // are. The background is 3 for "*-5" and 5 otherwise, and a later SetData with plain text leaves
  // it unchanged. A plain field keeps a NIL background.
  for (const Case& c : {Case{"number too large for its picture", Value(12345.0), Value("999"), "***", 5},
                        Case{"star and a negative number", Value("*-5"), Value(), "*-5", 3},
                        Case{"star and a positive number", Value("*12"), Value(), "*12", 5}}) {
    SCOPED_TRACE(c.name);
    Bound b{c.value};
    auto f = field(b, c.picture);
    f->setData(Args{});
    EXPECT_EQ(f->text(), c.text);
    EXPECT_EQ(f->presParam(pp::kFgColor).num(), 1);
    EXPECT_EQ(f->presParam(pp::kBgColor).num(), c.bg);
    // Nothing resets the colours of an earlier call.
    f->setData(Args{c.value.isNum() ? Value(5.0) : Value("ok")});
    EXPECT_NE(f->text()[0], '*');
    EXPECT_EQ(f->presParam(pp::kBgColor).num(), c.bg);
  }
  Bound plain{Value(5.0)};
  auto g = field(plain, Value("999"));
  g->setData(Args{});
  EXPECT_TRUE(g->presParam(pp::kBgColor).isNil());
}

// A string assigned to "picture" reaches the engine, a number is ignored, and reading "Picture"
// with other casing gives the same string. The engine applies the new "@!" when it takes the
// focus, showing "ABC".
TEST_F(XbpGetTest, PictureAssignmentsReachTheEngineAndOthersAreIgnored) {
  Bound b{Value("abc")};
  auto f = field(b);
  SetMember(Value(f), "picture", Value("@!"));
  EXPECT_EQ(f->picture().str(), "@!");
  EXPECT_EQ(f->engine()->picture().str(), "@!");
  f->setPicture(Value(3));
  EXPECT_EQ(f->picture().str(), "@!");
  EXPECT_EQ(GetMember(Value(f), "Picture").str(), "@!");
  // The visible text changes only at the next SetData.
  f->engine()->setFocus();
  EXPECT_EQ(f->engine()->buffer().str(), "ABC");
}

// clear returns true, sets the engine's flag and empties the shown text.
TEST_F(XbpGetTest, ClearSetsTheEngineFlagAndEmptiesTheText) {
  Bound b{Value("abc")};
  auto f = field(b);
  f->setData(Args{});
  EXPECT_TRUE(f->clear().isTrue());
  EXPECT_TRUE(f->engine()->clear());
  EXPECT_EQ(f->text(), "");
}

// With no data link, create raises kNotABlock through the error block, yet the field still counts
// as created.
TEST_F(XbpGetTest, AFieldWithoutADataLinkFailsThroughTheErrorBlock) {
  auto f = newPart<XbpGet>(area(dlg), Value(), pointValue(10, 10), pointValue(150, 22));
  f->create();
  EXPECT_TRUE(errorWith(gen::kNotABlock, ""));
  EXPECT_TRUE(f->isCreated());
}

// shownText comes from the engine while it has the focus ("XBC") and from the field's value after
// the focus is lost ("ABC").
TEST_F(XbpGetTest, TheEngineShowsItsTextWhileItHasTheFocus) {
  Bound b{Value("abc")};
  auto f = field(b, Value("@!"));
  f->setData(Args{});
  f->engine()->setFocus();
  f->engine()->Overstrike("x");
  EXPECT_EQ(f->model().shownText(), "XBC");
  f->engine()->killFocus();
  EXPECT_EQ(f->model().shownText(), "ABC");
}

// The database hook: a field bound to a field of a shared table calls the application's
// SATZSP with its oCB and releases the record lock after writing.
class XbpGetTableTest : public XbpGetTest {
 protected:
  // Builds a one-column table in a temp directory named after the process id, adds the record
  // "Meier", opens the table shared and locks that record. SATZSP records its first argument and
  // how many locks exist when it is called.
  void SetUp() override {
    XbpGetTest::SetUp();
    db::resetForTesting();
    dir = std::filesystem::temp_directory_path() / ("xb-get-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    file = (dir / "cust.dbf").string();
    ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 20, 0})})));
    Set(set::kExclusive, Value(false));
    ASSERT_TRUE(DbUseArea(true, "", file, "", true));
    ASSERT_TRUE(DbAppend());
    FieldPut("NAME", "Meier");
    DbCommit();
    ASSERT_TRUE(DbRLock(RecNo()));
    RoutineRegister("SATZSP", [this](Args a) {
      calls.push_back(a.size() ? a[0] : Value("no argument"));
      locksSeen = Len(DbRLockList());
      return Value(true);
    });
    MemVarPut("oCB", Value("the application's oCB"));
  }
  // The hook and the memvar are released before the tables are closed and the directory is
  // removed.
  void TearDown() override {
    RoutineRegister("SATZSP", nullptr);
    MemVarRelease("oCB");
    DbCloseAll();
    db::resetForTesting();
    std::filesystem::remove_all(dir);
    XbpGetTest::TearDown();
  }
  // Binds to NAME with FieldBlock; setData reads "Meier", then the value is set to "Huber" so
  // getData has something new to write.
  std::shared_ptr<XbpGet> nameField(const Value& cargo) {
    auto f = newPart<XbpGet>(area(dlg), Value(), pointValue(10, 10), pointValue(150, 22));
    f->dataLink = FieldBlock("NAME");
    f->cargo = cargo;
    f->create();
    f->setData(Args{});
    f->value = Value("Huber");
    return f;
  }
  std::filesystem::path dir;
  std::string file;
  std::vector<Value> calls;
  size_t locksSeen = 0;
};

// The hook runs once with oCB while the lock is still held, and afterwards no lock is left. NAME
// is 20 wide, so only the first five characters are compared.
TEST_F(XbpGetTableTest, AFieldOfASharedTableCallsTheHookAndReleasesTheLock) {
  auto f = nameField(Value("NAME"));
  f->getData();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].str(), "the application's oCB");
  EXPECT_EQ(locksSeen, 1u);  // the hook runs while the record is still locked
  EXPECT_EQ(Len(DbRLockList()), 0u);
  std::string name = FieldGet("NAME").str();
  EXPECT_EQ(name.substr(0, 5), "Huber");
}

// An undefined oCB reaches the hook as NIL and raises no error.
TEST_F(XbpGetTableTest, ACargoBeginningWithAmpersandCountsAsATableField) {
  MemVarRelease("oCB");  // an undefined oCB is NIL for the hook, not an error
  auto f = nameField(Value("&NAME"));
  f->getData();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].isNil());
  EXPECT_TRUE(errors.empty());
}

// Each case locks the record again; with a NIL, numeric or non-field cargo, or with exclusive
// opening, the hook is not called and the lock stays. Exclusive mode is reset after each case.
TEST_F(XbpGetTableTest, ExclusiveOpeningOrAnotherCargoMeansNoHookAndNoUnlock) {
  struct Case {
    const char* name;
    Value cargo;
    bool exclusive;
  };
  for (const Case& c : {Case{"NIL cargo", Value(), false}, Case{"number cargo", Value(3), false},
                        Case{"not a field", Value("STREET"), false}, Case{"exclusive", Value("NAME"), true}}) {
    SCOPED_TRACE(c.name);
    calls.clear();
    ASSERT_TRUE(DbRLock(RecNo()));
    Set(set::kExclusive, Value(c.exclusive));
    auto f = nameField(c.cargo);
    f->getData();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Len(DbRLockList()), 1u);
    Set(set::kExclusive, Value(false));
  }
}

// With no SATZSP registered, getData raises kNoMethod, and the error names SATZSP.
TEST_F(XbpGetTableTest, AMissingHookIsAnErrorThatNamesIt) {
  RoutineRegister("SATZSP", nullptr);
  auto f = nameField(Value("NAME"));
  f->getData();
  EXPECT_TRUE(errorWith(gen::kNoMethod, "SATZSP"));
}

}  // namespace
}  // namespace xb::test
