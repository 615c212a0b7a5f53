// The text engines: comma-delimited and fixed-width files through the work-area functions.
#include "core/date.h"
#include "core/error.h"
#include "core/text.h"
#include "db_fixture.h"

namespace xb::test {
namespace {

// Strips trailing blanks only. For an all-blank string, find_last_not_of returns npos, and npos +
// 1 wraps to 0, so the result is empty.
std::string trimmed(const Value& v) {
  std::string s = v.str();
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Both text engines are loaded after the base setup, so that DbCreate and DbUseArea can name them
// in every test.
class DbTextTableTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    DbeLoad("DELDBE");
    DbeLoad("SDFDBE");
  }
  // One field of each type C, N, D and L. The widths 12 + 7 + 8 + 1 give the 28 characters of a
  // fixed-width line.
  Value structure() {
    return arrayValue({arrayValue({"NAME", "C", 12, 0}), arrayValue({"AMOUNT", "N", 7, 2}),
                       arrayValue({"BORN", "D", 8, 0}), arrayValue({"ACTIVE", "L", 1, 0})});
  }
  // The first record gets every field. The second gets only NAME, so its other fields stay blank.
  // The close writes the pending second record, and the helper fails if any error was raised.
  void appendTwo(const std::string& engine, const std::string& file) {
    ASSERT_TRUE(DbCreate(file, structure(), engine));
    ASSERT_TRUE(DbUseArea(true, engine, file, "", false));
    ASSERT_TRUE(DbAppend());
    // The comma and quotes inside the value exercise the quoting of the delimited writer.
    FieldPut("NAME", cp("Meier, \"Jö\""));
    FieldPut("AMOUNT", -12.5);
    FieldPut("BORN", Value::date(dayNumber(1970, 2, 28)));
    FieldPut("ACTIVE", true);
    ASSERT_TRUE(DbAppend());
    FieldPut("NAME", "Zwei");
    DbCloseArea();
    ASSERT_TRUE(errors.empty()) << errors.front()->description;
  }
  // AMOUNT must come back with the two decimals of the structure. The unfilled date of the second
  // record reads as day number 0.
  void expectTwo(const std::string& engine, const std::string& file) {
    ASSERT_TRUE(DbUseArea(true, engine, file, "", false));
    EXPECT_EQ(LastRec(), 2u);
    EXPECT_EQ(trimmed(FieldGet("NAME")), cp("Meier, \"Jö\""));
    EXPECT_EQ(FieldGet("AMOUNT").num(), -12.5);
    EXPECT_EQ(FieldGet("AMOUNT").number().decimals, 2);
    EXPECT_EQ(FieldGet("BORN").date(), dayNumber(1970, 2, 28));
    EXPECT_TRUE(FieldGet("ACTIVE").isTrue());
    DbSkip();
    EXPECT_EQ(trimmed(FieldGet("NAME")), "Zwei");
    EXPECT_EQ(FieldGet("BORN").date(), 0);
    DbSkip();
    EXPECT_TRUE(Eof());
  }
};

TEST_F(DbTextTableTest, DelimitedFilesAreWrittenAndReadBack) {
  std::string file = path("kunden.txt");
  appendTwo("DELDBE", file);
  // Text is quoted with inner quotes doubled, the number carries two decimals, the date is
  // YYYYMMDD and the logical is T. Blank fields of the second line are left empty between the
  // commas.
  EXPECT_EQ(readFile(file), cp("\"Meier, \"\"Jö\"\"\",-12.50,19700228,T\r\n\"Zwei\",,,\r\n"));
  expectTwo("DELDBE", file);
  // Appending goes on at the end.
  ASSERT_TRUE(DbAppend());
  FieldPut("NAME", "Drei");
  DbCloseArea();
  const std::string all = readFile(file);
  // The 13 characters are the previous line's CRLF (2) plus "Drei" quoted (6), three commas and a
  // CRLF. So the new line is added after the old content, and the old terminator is not doubled.
  EXPECT_EQ(all.substr(all.size() - 13), "\r\n\"Drei\",,,\r\n");
  EXPECT_TRUE(errors.empty());
}

TEST_F(DbTextTableTest, FixedWidthFilesAreWrittenAndReadBack) {
  std::string file = path("kunden.sdf");
  appendTwo("SDFDBE", file);
  // Each field is padded to its width. -12.50 is right-aligned in 7 and gets one leading blank.
  // The second line is "Zwei" plus 24 blanks, which fills 28.
  EXPECT_EQ(readFile(file), cp("Meier, \"Jö\"  -12.5019700228T\r\nZwei" + std::string(24, ' ') + "\r\n"));
  expectTwo("SDFDBE", file);
}

// With no structure given, the file has only LF line ends. Fields are named FIELDn and typed from
// their content. The third column mixes 3.5 and 10.25, and its decimals come out as 2.
TEST_F(DbTextTableTest, DelimitedFileOfAnotherProgramWithoutStructure) {
  std::string file = path("fremd.csv");
  writeFile(file, "\"Anna\",12,3.5,T\n\"Bernd, B.\",-7,10.25,F\n");
  ASSERT_TRUE(DbUseArea(true, "DELDBE", file, "", true));
  Value s = DbStruct();
  ASSERT_EQ(Len(s), 4u);
  EXPECT_EQ(s.array()->at(1).array()->at(2).str(), "C");
  EXPECT_EQ(s.array()->at(2).array()->at(2).str(), "N");
  EXPECT_EQ(s.array()->at(3).array()->at(4).num(), 2);
  EXPECT_EQ(s.array()->at(4).array()->at(2).str(), "L");
  EXPECT_EQ(FieldName(1), "FIELD1");
  DbGoBottom();
  EXPECT_EQ(trimmed(FieldGet(1)), "Bernd, B.");
  EXPECT_EQ(FieldGet(2).num(), -7);
  EXPECT_EQ(FieldGet(3).num(), 10.25);
  EXPECT_FALSE(FieldGet(4).isTrue());
  EXPECT_TRUE(errors.empty());
}

// The first part checks that changing an existing line of a delimited file fails at commit with
// kUnsupported. The rollback then drops the change before the close.
TEST_F(DbTextTableTest, BadLinesAndRewritesAreErrors) {
  std::string file = path("kunden.txt");
  appendTwo("DELDBE", file);
  ASSERT_TRUE(DbUseArea(true, "DELDBE", file, "", false));
  FieldPut("NAME", "anders");
  DbCommit();
  EXPECT_EQ(lastGenCode(), gen::kUnsupported);
  DBRROLLBACK();
  DbCloseArea();
  errors.clear();
  const std::string good = readFile(file);

  struct Case {
    const char* label;
    std::string line;
    const char* mentions;
  };
  const Case cases[] = {
      {"open quote", "\"offen,1,19700101,T\r\n", "Line 3"},
      {"too many values", "\"a\",1,19700101,T,9\r\n", "Line 3"},
      {"no date", "\"a\",1,19701399,T\r\n", "BORN"},
      {"no number", "\"a\",1x,19700101,T\r\n", "AMOUNT"},
      {"too wide", "\"dreizehn Zeich\",1,19700101,T\r\n", "NAME"},
  };
  for (auto& c : cases) {
    errors.clear();
    writeFile(file, good + c.line);
    // The whole file is checked at open. One bad line makes the open fail with exactly one
    // corruption error naming the line or field.
    EXPECT_FALSE(DbUseArea(true, "DELDBE", file, "", true)) << c.label;
    ASSERT_EQ(errors.size(), 1u) << c.label;
    EXPECT_EQ(lastGenCode(), gen::kCorruption) << c.label;
    EXPECT_NE(lastError().description.find(c.mentions), std::string::npos) << lastError().description;
    EXPECT_EQ(lastError().fileName, file);
    // A failed open leaves the file byte for byte as written.
    EXPECT_EQ(readFile(file), good + c.line);
  }
}

// A record appended and filled, then rolled back: the values never reach the file, and the
// close after the rollback has nothing left to write. The DBF engine wrote the record blank
// at the append (crash-safe order), so it stays as a blank record; the text engines had it
// pending and drop it.
TEST_F(DbTextTableTest, RollbackDiscardsAPendingAppendOnEveryEngine) {
  // After the rollback, DBF keeps a blank second record, giving 2. The text engines keep only
  // "kept", giving 1.
  struct Case {
    const char* engine;
    const char* file;
    uint32_t recordsAfter;
  } cases[] = {{"DBFDBE", "r.dbf", 2}, {"DELDBE", "r.txt", 1}, {"SDFDBE", "r.sdf", 1}};
  for (auto& c : cases) {
    std::string file = path(c.file);
    ASSERT_TRUE(DbCreate(file, structure(), c.engine)) << c.engine;
    ASSERT_TRUE(DbUseArea(true, c.engine, file, "", false)) << c.engine;
    ASSERT_TRUE(DbAppend());
    FieldPut("NAME", "kept");
    DbCommit();
    ASSERT_TRUE(DbAppend());
    FieldPut("NAME", "dropped");
    DBRROLLBACK();
    // After the rollback, the area is either at Eof (pending line dropped) or on the blank DBF
    // record.
    EXPECT_TRUE(Eof() || trimmed(FieldGet("NAME")).empty()) << c.engine;
    DbCloseArea();
    EXPECT_FALSE(Used()) << c.engine;
    EXPECT_TRUE(errors.empty()) << c.engine << ": " << (errors.empty() ? "" : errors.front()->description);
    EXPECT_EQ(readFile(file).find("dropped"), std::string::npos) << c.engine;
    ASSERT_TRUE(DbUseArea(true, c.engine, file, "", false)) << c.engine;
    EXPECT_EQ(LastRec(), c.recordsAfter) << c.engine;
    EXPECT_EQ(trimmed(FieldGet("NAME")), "kept") << c.engine;
    DbCloseArea();
  }
}

// The exit procedure's way: every area committed and closed under an error block that only
// breaks; an area whose commit fails is rolled back and closed. The second of three areas
// is a text table whose file was replaced by a directory, so its pending line cannot be
// written: the first and third reach the disk, the second closes without its line, and
// no break is left unrecovered.
TEST_F(DbTextTableTest, ExitWithThreeAreasWhereTheSecondCannotBeCommitted) {
  std::string first = makeCustomers("first.dbf"), third = makeCustomers("third.dbf");
  std::string text = path("second.txt");
  ASSERT_TRUE(DbCreate(text, structure(), "DELDBE"));
  fill(first, {{"eins", 1}});
  fill(third, {{"drei", 3}});
  ASSERT_TRUE(DbUseArea(true, "", first, "", false));
  FieldPut("AMOUNT", 10);
  ASSERT_TRUE(DbUseArea(true, "DELDBE", text, "", false));
  ASSERT_TRUE(DbAppend());
  FieldPut("NAME", "zwei");
  ASSERT_TRUE(DbUseArea(true, "", third, "", false));
  FieldPut("AMOUNT", 30);
  // A directory at the text path makes the pending line impossible to write at commit.
  fs::remove(text);
  fs::create_directory(text);

  std::vector<int> rolledBack;
  bool unrecovered = false;
  // The error block turns each error into a break, so the surrounding recoverable handlers catch
  // it. The previous block is restored after the loop.
  Value previous = ErrorBlock(Value(makeBlock([](Args a) -> Value { Break(a[0]); })));
  const Value areas = WorkSpaceList();
  recoverable([&] {
    for (const Value& area : areas.array()->items()) {
      // The inner handler catches a failed commit for one area only. It rolls that area back and
      // closes it, so the loop goes on to the third area.
      recoverable(
          [&] {
            DbInArea(area, Value(makeBlock([](Args) {
                       DbCommit();
                       DbCloseArea();
                       return Value();
                     })));
          },
          [&](const Value&) {
            rolledBack.push_back(static_cast<int>(area.num()));
            DbInArea(area, Value(makeBlock([](Args) {
                       DBRROLLBACK();
                       DbCloseArea();
                       return Value();
                     })));
          });
    }
  }, [&](const Value&) { unrecovered = true; });
  ErrorBlock(previous);

  EXPECT_FALSE(unrecovered);
  // Only area 2 failed, and all three areas end up closed.
  EXPECT_EQ(rolledBack, std::vector<int>{2});
  EXPECT_EQ(WorkSpaceList().array()->size(), 0u);
  // The FieldPut values of areas 1 and 3 were pending until the exit loop, so reading them back
  // proves their commits reached the disk.
  for (auto& [file, amount] : {std::pair{first, 10.0}, std::pair{third, 30.0}}) {
    ASSERT_TRUE(DbUseArea(true, "", file, "", false));
    EXPECT_EQ(FieldGet("AMOUNT").num(), amount) << file;
    DbCloseArea();
  }
  fs::remove(text);
}

}  // namespace
}  // namespace xb::test
