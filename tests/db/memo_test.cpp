// Memo fields and the field types of dBase IV, FoxPro and Visual FoxPro, against tables of
// an outside writer (python3-dbf) and two outside readers (python3-dbf, python3-dbfread):
// every value of every record read here equals what they read.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <tuple>

#include "core/date.h"
#include "core/errcodes.h"
#include "core/text.h"
#include "db_fixture.h"

namespace xb::test {
namespace {

const std::string kHelper = std::string(XB_TEST_SOURCE_DIR) + "/outside_dbf.py";

bool haveOutside() {
  return std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0;
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string outsideDump(const std::string& reader, const std::string& file) {
  return run("/usr/bin/python3 " + kHelper + " dump " + reader + " " + file);
}

std::string hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The table in the current area in the helper's dump format.
std::string ourDump() {
  std::ostringstream out;
  for (uint32_t n = 1; n <= LastRec(); ++n) {
    DbGoto(n);
    out << n << (Deleted() ? " *" : " -");
    for (int f = 1; f <= FCount(); ++f) {
      const std::string type = DbStruct().array()->at(static_cast<size_t>(f)).array()->at(2).str();
      Value v = FieldGet(f);
      out << ' ' << FieldName(f) << '=';
      if (v.isNil()) {
        out << "nil";
      } else if (type == "T") {
        out << (v.str().empty() ? "nil" : "t:" + v.str());
      } else if (v.isChar()) {
        std::string s = v.str();
        s.erase(s.find_last_not_of(' ') + 1);
        out << "s:" << hex(s);
      } else if (v.isNum()) {
        char b[512];
        std::snprintf(b, sizeof b, "n:%.4f", v.num());
        out << b;
      } else if (v.isDate()) {
        if (v.date() == 0) {
          out << "nil";
        } else {
          Ymd d = ymdOf(v.date());
          char b[16];
          std::snprintf(b, sizeof b, "d:%04d%02d%02d", d.year, d.month, d.day);
          out << b;
        }
      } else if (v.isLogical()) {
        out << "l:" << (v.logical() ? 'T' : 'F');
      }
    }
    out << '\n';
  }
  return out.str();
}

uint32_t le32(const std::string& d, size_t at) {
  return static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8 |
         static_cast<unsigned char>(d[at + 2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}
uint16_t le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}
// Byte offset of a field of a record in a table file (fieldOffset counts the delete flag).
size_t recordAt(const std::string& d, uint32_t recno, int fieldOffset) {
  return le16(d, 8) + (recno - 1) * le16(d, 10) + static_cast<size_t>(fieldOffset);
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

using DbMemoTest = DbTest;

// ---- tables of the outside writer ----

class DbOutsideTableTest : public DbTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DbOutsideTableTest, EveryValueEqualsWhatTheOutsideReadersRead) {
  if (!haveOutside()) GTEST_SKIP() << "python3-dbf and python3-dbfread (Debian) are not installed";
  const std::string file = path(std::string(GetParam()) + ".dbf");
  ASSERT_EQ(run("/usr/bin/python3 " + kHelper + " make " + GetParam() + " " + file), "");
  ASSERT_TRUE(DbUseArea(true, "", file, "", true, true));
  const std::string ours = ourDump();
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << lastError().description;
  EXPECT_EQ(ours, outsideDump("dbf", file));
  EXPECT_EQ(ours, outsideDump("dbfread", file));
  EXPECT_TRUE(contains(ours, " * ")) << "the fixture has a deleted record";
}

INSTANTIATE_TEST_SUITE_P(Writers, DbOutsideTableTest, ::testing::Values("db3", "fp", "vfp"),
                         [](const auto& info) { return std::string(info.param); });

// Values of Visual FoxPro's types written here, read back by the outside readers.
TEST_F(DbMemoTest, VisualFoxProValuesWrittenHereAreReadOutside) {
  if (!haveOutside()) GTEST_SKIP() << "python3-dbf and python3-dbfread (Debian) are not installed";
  const std::string file = path("vfp.dbf");
  ASSERT_EQ(run("/usr/bin/python3 " + kHelper + " make vfp " + file), "");
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  DbGoto(2);  // the record of nulls gets values, the first one nulls
  FieldPut("NOTES", cp("Neu: Grüße"));
  FieldPut("COUNT", -2147483648.0);
  FieldPut("RATE", 0.1);
  FieldPut("PRICE", 99.9999);
  FieldPut("STAMP", "1999-12-31 23:59:59.999");
  FieldPut("BORN", Value::date(dayNumber(2001, 2, 3)));
  FieldPut("OK", true);
  FieldPut("AMOUNT", 7.25);
  DbGoto(1);
  for (const char* f : {"NAME", "COUNT", "STAMP", "BORN", "OK", "AMOUNT"}) FieldPut(f, Value());
  DbGoto(3);
  FieldPut("STAMP", Value::date(dayNumber(2010, 5, 6)));  // a date is midnight
  ASSERT_TRUE(errors.empty()) << lastError().description;
  DbGoto(1);
  EXPECT_TRUE(FieldGet("COUNT").isNil());
  EXPECT_EQ(FieldGet("NOTES").str(), cp("Memo mit ß und \x1a mitten drin"));
  DbGoto(3);
  EXPECT_EQ(FieldGet("STAMP").str(), "2010-05-06 00:00:00.000");
  const std::string ours = ourDump();
  DbCloseArea();
  EXPECT_TRUE(contains(ours, "COUNT=n:-2147483648.0000 RATE=n:0.1000 PRICE=n:99.9999 STAMP=t:1999-12-31 23:59:59.999"))
      << ours;
  EXPECT_TRUE(contains(ours, "1 - NAME=nil")) << ours;
  // python3-dbf reads the null flags; python3-dbfread does not, so only it is asked about the
  // record of nulls.
  EXPECT_EQ(ours, outsideDump("dbf", file));
}

// ---- memo files written here ----

struct Layout {
  const char* engine;
  const char* memoExt;
  size_t block;      // block size of the memo files we create
  size_t overhead;   // bytes a memo takes beside its text in its first block
  bool endMarkInside;  // a memo may hold 0x1A
};

class DbMemoLayoutTest : public DbTest, public ::testing::WithParamInterface<Layout> {
 protected:
  std::string create() {
    const std::string file = path("notes.dbf");
    EXPECT_TRUE(DbeLoad(GetParam().engine));
    EXPECT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 10, 0}), arrayValue({"NOTES", "M", 10, 0})}),
                         GetParam().engine));
    return file;
  }
  std::string memoFile() const { return path(std::string("notes") + GetParam().memoExt); }
};

TEST_P(DbMemoLayoutTest, TextsRoundTripAndTheOutsideReadersAgree) {
  const Layout& l = GetParam();
  const std::string file = create();
  ASSERT_TRUE(fs::exists(memoFile()));
  const std::string oneBlock(l.block - l.overhead, 'x');
  std::vector<std::pair<std::string, std::string>> rows = {
      {"empty", ""},
      {"one block", oneBlock},
      {"many", std::string(5000, 'm') + "ende"},
      {"cp850", cp("Grüße, Ärger, ½ und ß\r\nzweite Zeile")},
      {"longer", "kurz"},
      {"shorter", std::string(3000, 'l')},
  };
  if (l.endMarkInside) rows.push_back({"endmark", "vor\x1a\x1a" "dahinter"});
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  for (auto& [name, text] : rows) {
    ASSERT_TRUE(DbAppend());
    FieldPut("NAME", name);
    const auto before = fs::file_size(memoFile());
    FieldPut("NOTES", text);
    if (name == "one block") {
      EXPECT_EQ(fs::file_size(memoFile()) - before, l.block);
    }
    if (name == "empty") {
      EXPECT_EQ(fs::file_size(memoFile()), before);
    }
  }
  DbCommit();
  // Updates: one to a longer text, one to a shorter one.
  DbGoto(5);
  ASSERT_TRUE(DbRLock());
  FieldPut("NOTES", std::string(2000, 'L'));
  rows[4].second = std::string(2000, 'L');
  DbGoto(6);
  ASSERT_TRUE(DbRLock());
  FieldPut("NOTES", "s");
  rows[5].second = "s";
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << lastError().description;

  ASSERT_TRUE(DbUseArea(true, "", file, "", true, true));
  ASSERT_EQ(LastRec(), rows.size());
  for (uint32_t n = 1; n <= rows.size(); ++n) {
    DbGoto(n);
    EXPECT_EQ(FieldGet("NOTES").str(), rows[n - 1].second) << rows[n - 1].first;
  }
  const std::string ours = ourDump();
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << lastError().description;
  if (!haveOutside()) GTEST_SKIP() << "python3-dbf and python3-dbfread (Debian) are not installed";
  EXPECT_EQ(ours, outsideDump("dbf", file));
  EXPECT_EQ(ours, outsideDump("dbfread", file));
}

TEST_P(DbMemoLayoutTest, RollbackRestoresTheOldMemo) {
  const std::string file = create();
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  ASSERT_TRUE(DbAppend());
  FieldPut("NOTES", "alt");
  DbCommit();
  FieldPut("NOTES", "neu und viel länger als der alte Text");
  EXPECT_EQ(FieldGet("NOTES").str(), "neu und viel länger als der alte Text");
  DBRROLLBACK();
  EXPECT_EQ(FieldGet("NOTES").str(), "alt");
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  EXPECT_EQ(FieldGet("NOTES").str(), "alt");
  EXPECT_TRUE(errors.empty());
}

// A memo is written before its record points at it: a record written by a process that was
// killed before the commit still points at the old text, whole.
TEST_P(DbMemoLayoutTest, WriterKilledWhileWritingLeavesEveryMemoWhole) {
  const std::string file = create();
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(DbAppend());
    FieldPut("NOTES", "alt " + std::to_string(i) + std::string(static_cast<size_t>(i) * 100, 'a'));
  }
  DbCloseArea();
  // Killed three times, each time somewhere else in its writing.
  for (int kills = 0; kills < 3; ++kills) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = spawn([&] {
      ::close(fds[0]);
      if (!DbUseArea(true, "", file, "", true)) return 2;
      for (int round = 0;; ++round) {
        for (uint32_t n = 1; n <= 20; ++n) {
          DbGoto(n);
          if (!DbRLock()) return 3;
          FieldPut("NOTES", "neu " + std::to_string(n - 1) + std::string(static_cast<size_t>(round % 7) * 700, 'n'));
          DbRUnlock(n);
          if (round == 1 && n == 1) (void)!::write(fds[1], "x", 1);  // busy writing now
        }
      }
    });
    ::close(fds[1]);
    char c;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::close(fds[0]);
    kill(child, SIGKILL);
    EXPECT_EQ(waitFor(child), 128 + SIGKILL);
    ASSERT_TRUE(DbUseArea(true, "", file, "", true));
    for (uint32_t n = 1; n <= 20; ++n) {
      DbGoto(n);
      const std::string text = FieldGet("NOTES").str();
      const bool old = text == "alt " + std::to_string(n - 1) + std::string((n - 1) * 100, 'a');
      const bool fresh = text.rfind("neu " + std::to_string(n - 1), 0) == 0 && text.size() >= 4 &&
                         text.find_first_not_of('n', 4 + std::to_string(n - 1).size()) == std::string::npos &&
                         (text.size() - 4 - std::to_string(n - 1).size()) % 700 == 0;
      EXPECT_TRUE(old || fresh) << "record " << n << ": " << text.substr(0, 40);
    }
    DbCloseArea();
  }
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  // The next writer carries on behind whatever the killed one left.
  DbGoto(1);
  ASSERT_TRUE(DbRLock());
  FieldPut("NOTES", "danach");
  DbCommit();
  EXPECT_EQ(FieldGet("NOTES").str(), "danach");
  EXPECT_TRUE(errors.empty()) << lastError().description;
}

// Two processes update the memos of one table under record locks; at the end every record
// holds the text of its last update, whole.
TEST_P(DbMemoLayoutTest, TwoProcessesUpdateMemosUnderLocks) {
  const std::string file = create();
  constexpr uint32_t kRecords = 10;
  constexpr int kRounds = 40;
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  for (uint32_t i = 0; i < kRecords; ++i) {
    ASSERT_TRUE(DbAppend());
    FieldPut("NOTES", "0");
  }
  DbCloseArea();
  auto writer = [&](char tag) {
    return spawn([&, tag] {
      Set(set::kLockWait, Value(30));
      if (!DbUseArea(true, "", file, "", true)) return 2;
      for (int round = 0; round < kRounds; ++round)
        for (uint32_t n = 1; n <= kRecords; ++n) {
          DbGoto(n);
          if (!DbRLock()) return 3;
          // Each update adds one line to what the colleague left: a lost update shows.
          std::string text = FieldGet("NOTES").str();
          FieldPut("NOTES", text + "\n" + std::string(static_cast<size_t>(round % 5) * 60 + 1, tag));
          DbRUnlock(n);
        }
      DbCloseArea();
      return 0;
    });
  };
  pid_t a = writer('a'), b = writer('b');
  EXPECT_EQ(waitFor(a), 0);
  EXPECT_EQ(waitFor(b), 0);
  ASSERT_TRUE(DbUseArea(true, "", file, "", true, true));
  for (uint32_t n = 1; n <= kRecords; ++n) {
    DbGoto(n);
    const std::string text = FieldGet("NOTES").str();
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), 2 * kRounds) << "record " << n;
    EXPECT_EQ(text.find_first_not_of("ab\n0"), std::string::npos) << "record " << n;
  }
  EXPECT_TRUE(errors.empty()) << lastError().description;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DbMemoLayoutTest,
                         ::testing::Values(Layout{"DBFDBE", ".dbt", 512, 2, false}, Layout{"FOXDBE", ".fpt", 64, 8, true}),
                         [](const auto& info) { return std::string(info.param.engine); });

// A memo is text like a C field: in a table of another code page it is converted on the way
// in and out, and a character that code page cannot hold is refused before it is written.
TEST_F(DbMemoTest, MemosAreConvertedToTheTablesCodePage) {
  const std::string file = path("ansi.dbf");
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NOTES", "M", 10, 0})})));
  std::string d = readFile(file);
  d[29] = 0x57;  // Windows ANSI (CP1252)
  writeFile(file, d);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  ASSERT_TRUE(DbAppend());
  FieldPut("NOTES", cp("Grüße"));
  DbCommit();
  const auto memoSize = fs::file_size(path("ansi.dbt"));
  FieldPut("NOTES", cp("\u2593"));  // a block graphic of CP850 that CP1252 lacks
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(lastError().genCode, gen::kDataType);
  EXPECT_EQ(fs::file_size(path("ansi.dbt")), memoSize);
  EXPECT_EQ(FieldGet("NOTES").str(), cp("Grüße"));
  DbCloseArea();
  EXPECT_EQ(readFile(path("ansi.dbt")).substr(512, 7), "Gr\xFC\xDF" "e\x1A\x1A");
}

// dBase III ends a memo at 0x1A: a text holding it cannot be stored there, and is refused
// before anything is written.
TEST_F(DbMemoTest, EndMarkInADbase3MemoIsRefused) {
  const std::string file = path("d3.dbf");
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NOTES", "M", 10, 0})})));
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  ASSERT_TRUE(DbAppend());
  FieldPut("NOTES", "gut");
  DbCommit();
  const std::string dbt = readFile(path("d3.dbt")), dbf = readFile(file);
  FieldPut("NOTES", "a\x1a" "b");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(lastError().genCode, gen::kDataType);
  EXPECT_TRUE(contains(lastError().description, "NOTES")) << lastError().description;
  EXPECT_EQ(FieldGet("NOTES").str(), "gut");
  DbCloseArea();
  EXPECT_EQ(readFile(path("d3.dbt")), dbt);
  EXPECT_EQ(readFile(file), dbf);
}

void setBlock(std::string& d, uint32_t recno, uint32_t block, int fieldOffset = 11) {
  char t[16];
  std::snprintf(t, sizeof t, "%10u", block);
  d.replace(recordAt(d, recno, fieldOffset), 10, t);
}

// ---- bad input ----

// A table with a memo written here, then damaged; reading the memo is a clear error naming
// the table, field and record, and nothing is written.
struct BadMemoCase {
  const char* label;
  const char* engine;
  std::function<void(std::string& dbf, std::string& memo)> damage;
  int genCode;
  const char* says;
};

class DbBadMemoTest : public DbTest, public ::testing::WithParamInterface<BadMemoCase> {};

TEST_P(DbBadMemoTest, ReadingTheMemoIsAClearErrorAndNothingIsWritten) {
  const BadMemoCase& c = GetParam();
  const bool fox = std::string(c.engine) == "FOXDBE";
  const std::string file = path("bad.dbf"), memo = path(fox ? "bad.fpt" : "bad.dbt");
  ASSERT_TRUE(DbeLoad(c.engine));
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 10, 0}), arrayValue({"NOTES", "M", 10, 0})}), c.engine));
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  for (const char* text : {"erster", "zweiter"}) {
    ASSERT_TRUE(DbAppend());
    FieldPut("NAME", text);
    FieldPut("NOTES", text);
  }
  DbCloseArea();
  std::string d = readFile(file), m = readFile(memo);
  c.damage(d, m);
  writeFile(file, d);
  if (m.empty()) fs::remove(memo);
  else writeFile(memo, m);
  ASSERT_TRUE(DbUseArea(true, "", file, "", true)) << lastError().description;
  DbGoto(2);
  EXPECT_EQ(FieldGet("NAME").str(), "zweiter   ");  // the record itself is readable
  errors.clear();
  Value v = FieldGet("NOTES");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(v.isNil());
  EXPECT_EQ(lastError().genCode, c.genCode) << lastError().description;
  for (const std::string& part : {file, std::string("NOTES"), std::string("record 2"), std::string(c.says)})
    EXPECT_TRUE(contains(lastError().description, part)) << part << " in: " << lastError().description;
  DbCloseArea();
  EXPECT_EQ(readFile(file), d);
  if (!m.empty()) {
    EXPECT_EQ(readFile(memo), m);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Memos, DbBadMemoTest,
    ::testing::Values(
        BadMemoCase{"PointerBeyondTheFile", "DBFDBE", [](std::string& d, std::string&) { setBlock(d, 2, 900); },
                    gen::kCorruption, "beyond the end"},
        BadMemoCase{"PointerIntoTheHeader", "FOXDBE", [](std::string& d, std::string&) { setBlock(d, 2, 3); },
                    gen::kCorruption, "header"},
        BadMemoCase{"PointerNoNumber", "DBFDBE", [](std::string& d, std::string&) { d.replace(recordAt(d, 2, 11), 10, "   12x4   "); },
                    gen::kCorruption, "no memo block number"},
        BadMemoCase{"BlockSizeZero", "FOXDBE", [](std::string&, std::string& m) { m[6] = m[7] = 0; },
                    gen::kCorruption, "block size 0"},
        BadMemoCase{"BlockSizeAbsurd", "FOXDBE", [](std::string&, std::string& m) { m[6] = static_cast<char>(0xFF); m[7] = static_cast<char>(0xFF); },
                    gen::kCorruption, "beyond the end"},
        BadMemoCase{"LengthThatLies", "FOXDBE", [](std::string&, std::string& m) { m[9 * 64 + 4] = 0x7F; },
                    gen::kCorruption, "more than the memo file holds"},
        BadMemoCase{"TypeThatLies", "FOXDBE", [](std::string&, std::string& m) { m[9 * 64] = 0x33; },
                    gen::kCorruption, "another layout"},
        BadMemoCase{"Dbase4BlocksInADbase3Table", "DBFDBE",
                    [](std::string&, std::string& m) { m.replace(2 * 512, 8, std::string("\xFF\xFF\x08\x00\x14\x00\x00\x00", 8)); },
                    gen::kCorruption, "dBase IV block header"},
        BadMemoCase{"Dbase3MemoForADbase4Table", "DBFDBE", [](std::string& d, std::string& m) { d[0] = static_cast<char>(0x8B); m[20] = 0; m[21] = 2; },
                    gen::kCorruption, "no dBase IV block header"},
        BadMemoCase{"MemoFileMissing", "DBFDBE", [](std::string&, std::string& m) { m.clear(); },
                    gen::kNoFile, "missing"},
        BadMemoCase{"MemoFileOfAnotherLayout", "DBFDBE", [](std::string& d, std::string&) { d[0] = static_cast<char>(0xF5); },
                    gen::kNoFile, "another layout"},
        BadMemoCase{"MemoFileCutShort", "FOXDBE", [](std::string&, std::string& m) { m.resize(100); },
                    gen::kCorruption, "shorter than its header"}),
    [](const auto& info) { return std::string(info.param.label); });

// A table whose memo file cannot be used opens read-only: the other fields can be read,
// nothing can be written, and the error says why.
TEST_F(DbMemoTest, WithoutItsMemoFileATableIsReadOnly) {
  const std::string file = path("ohne.dbf");
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 10, 0}), arrayValue({"NOTES", "M", 10, 0})})));
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  ASSERT_TRUE(DbAppend());
  FieldPut("NAME", "da");
  FieldPut("NOTES", "weg");
  DbCloseArea();
  fs::remove(path("ohne.dbt"));
  const std::string before = readFile(file);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  EXPECT_EQ(FieldGet("NAME").str(), "da        ");
  FieldPut("NAME", "neu");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(lastError().genCode, gen::kTableReadOnly);
  EXPECT_TRUE(contains(lastError().description, "memo file")) << lastError().description;
  EXPECT_FALSE(DbAppend());
  DbCloseArea();
  EXPECT_EQ(readFile(file), before);
  EXPECT_FALSE(fs::exists(path("ohne.dbt")));
}

// An index is made of the fields' bytes: a memo's block number would sort nonsense.
TEST_F(DbMemoTest, AMemoIsNoIndexKey) {
  const std::string file = path("key.dbf");
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 10, 0}), arrayValue({"NOTES", "M", 10, 0})})));
  ASSERT_TRUE(DbeLoad("DBFDBE", true) && DbeLoad("NTXDBE", true) && DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", file, "", false));
  EXPECT_FALSE(OrdCreate(path("notes"), "NAME+NOTES"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(lastError().genCode, gen::kDataType);
  EXPECT_TRUE(contains(lastError().description, "NOTES")) << lastError().description;
  EXPECT_FALSE(fs::exists(path("notes.ntx")));
  EXPECT_TRUE(OrdCreate(path("name"), "NAME"));
}

// A memo file whose header names a next block that does not fit it: nothing is written.
TEST_F(DbMemoTest, LyingNextBlockWritesNothing) {
  const std::string file = path("lie.dbf");
  ASSERT_TRUE(DbeLoad("FOXDBE"));
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NOTES", "M", 10, 0})}), "FOXDBE"));
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  ASSERT_TRUE(DbAppend());
  FieldPut("NOTES", "eins");
  DbCloseArea();
  std::string m = readFile(path("lie.fpt"));
  m[0] = 0x10;  // block 0x10000000
  writeFile(path("lie.fpt"), m);
  const std::string d = readFile(file);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  FieldPut("NOTES", "zwei");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(lastError().genCode, gen::kCorruption);
  EXPECT_TRUE(contains(lastError().description, "next free")) << lastError().description;
  EXPECT_EQ(FieldGet("NOTES").str(), "eins");
  DbCloseArea();
  EXPECT_EQ(readFile(path("lie.fpt")), m);
  EXPECT_EQ(readFile(file), d);
}

// ---- dBase IV, built from the published layout ----

// A dBase IV table (version 0x8B) with its .dbt: blocks of the size its header gives, each
// memo starting with FF FF 08 00 and its length including those 8 bytes.
std::string makeDbase4(const std::string& file, const std::string& memoFile, uint32_t blockSize,
                       const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(0x8B);
  h[1] = 124; h[2] = 5; h[3] = 6;
  const uint16_t hdrLen = 32 + 32 * 2 + 1, recLen = 1 + 8 + 10;
  h[4] = static_cast<char>(rows.size());
  h[8] = static_cast<char>(hdrLen & 0xFF); h[9] = static_cast<char>(hdrLen >> 8);
  h[10] = static_cast<char>(recLen);
  h[29] = 0x02;
  for (auto [name, type, len] : {std::tuple{"NAME", 'C', 8}, std::tuple{"NOTES", 'M', 10}}) {
    std::string d(32, '\0');
    d.replace(0, std::strlen(name), name);
    d[11] = type;
    d[16] = static_cast<char>(len);
    h += d;
  }
  h += '\x0D';
  std::string memo(512, '\0');
  memo.resize(std::max<size_t>(512, blockSize), '\0');
  memo[20] = static_cast<char>(blockSize & 0xFF);
  memo[21] = static_cast<char>(blockSize >> 8);
  std::string recs;
  for (auto& [name, text] : rows) {
    std::string r = " " + name + std::string(8 - name.size(), ' ');
    if (text.empty()) {
      r += std::string(10, ' ');
    } else {
      char t[32];
      std::snprintf(t, sizeof t, "%10zu", memo.size() / blockSize);
      r += t;
      const uint32_t total = static_cast<uint32_t>(text.size() + 8);
      std::string block = std::string("\xFF\xFF\x08\x00", 4);
      for (int i = 0; i < 4; ++i) block += static_cast<char>(total >> (8 * i));
      block += text + "\x1F";
      block.resize((block.size() + blockSize - 1) / blockSize * blockSize, '\0');
      memo += block;
    }
    recs += r;
  }
  const uint32_t next = static_cast<uint32_t>(memo.size() / blockSize);
  for (int i = 0; i < 4; ++i) memo[static_cast<size_t>(i)] = static_cast<char>(next >> (8 * i));
  writeFile(file, h + recs + "\x1A");
  writeFile(memoFile, memo);
  return memo;
}

TEST_F(DbMemoTest, Dbase4MemosAreReadAndWritten) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"kurz", "Ein Text"}, {"leer", ""}, {"lang", std::string(2500, 'q')}, {"umlaut", cp("Öl für Ärzte")}};
  // Blocks of 1024 bytes: read with the size from the header.
  makeDbase4(path("big.dbf"), path("big.dbt"), 1024, rows);
  ASSERT_TRUE(DbUseArea(true, "", path("big.dbf"), "", false));
  for (uint32_t n = 1; n <= rows.size(); ++n) {
    DbGoto(n);
    EXPECT_EQ(FieldGet("NOTES").str(), rows[n - 1].second) << n;
  }
  DbGoto(2);
  FieldPut("NOTES", "nicht mehr leer");
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << lastError().description;
  const std::string m = readFile(path("big.dbt"));
  EXPECT_EQ(m.size() % 1024, 0u);
  EXPECT_EQ(le32(m, 0), m.size() / 1024);

  // Blocks of 512, as python3-dbfread reads them whatever the header says.
  const std::string file = path("d4.dbf");
  makeDbase4(file, path("d4.dbt"), 512, rows);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  std::string ours = ourDump();
  DbGoto(1);
  FieldPut("NOTES", "ganz neu, mit \x1a darin");
  DbGoto(2);
  FieldPut("NOTES", "nicht mehr leer");
  const std::string updated = ourDump();
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << lastError().description;
  EXPECT_TRUE(contains(updated, "NOTES=s:" + hex("ganz neu, mit \x1a darin")));
  if (!haveOutside()) GTEST_SKIP() << "python3-dbfread (Debian) is not installed";
  EXPECT_EQ(updated, outsideDump("dbfread", file));
  makeDbase4(file, path("d4.dbt"), 512, rows);
  EXPECT_EQ(ours, outsideDump("dbfread", file));
}

// ---- the other field types ----

// Visual FoxPro's V and Q (length in the last byte when the null flags say so), the
// auto-increment field and the null flags, in a table built from the published layout.
TEST_F(DbMemoTest, VariableLengthAutoIncrementAndNullFlags) {
  const std::string file = path("vfp.dbf");
  struct F {
    const char* name;
    char type;
    int len;
    uint8_t flags;
  };
  const F fs[] = {{"ID", 'I', 4, 0x0C}, {"V", 'V', 10, 0x02}, {"Q", 'Q', 6, 0x00}, {"N", 'N', 5, 0x02},
                  {"_NullFlags", '0', 1, 0x05}};
  std::string h(32, '\0');
  h[0] = 0x32;
  h[1] = 124; h[2] = 1; h[3] = 1;
  const uint16_t hdrLen = static_cast<uint16_t>(32 + 32 * 5 + 1 + 263), recLen = 1 + 4 + 10 + 6 + 5 + 1;
  h[8] = static_cast<char>(hdrLen & 0xFF); h[9] = static_cast<char>(hdrLen >> 8);
  h[10] = static_cast<char>(recLen);
  h[29] = 0x02;
  int offset = 1;
  for (const F& f : fs) {
    std::string d(32, '\0');
    d.replace(0, std::strlen(f.name), f.name);
    d[11] = f.type;
    d[12] = static_cast<char>(offset);
    d[16] = static_cast<char>(f.len);
    d[18] = static_cast<char>(f.flags);
    if (f.type == 'I') { d[19] = 7; d[23] = 1; }  // next value 7, step 1
    offset += f.len;
    h += d;
  }
  h += '\x0D';
  h += std::string(263, '\0');
  // Null-flag bits: V's length bit 0, V's null bit 1, Q's length bit 2, N's null bit 3.
  std::string r1 = std::string(" ") + std::string("\x05\x00\x00\x00", 4) + "abc" + std::string(6, ' ') + "\x03" +
                   std::string("\x01\x02\x00\x00\x00", 5) + "\x02" + "  1.5" + "\x05";
  std::string r2 = std::string(" ") + std::string("\x06\x00\x00\x00", 4) + std::string(10, ' ') + "qqqqqq" + "     " +
                   "\x0A";
  ASSERT_EQ(r1.size(), recLen);
  ASSERT_EQ(r2.size(), recLen);
  h[4] = 2;
  writeFile(file, h + r1 + r2 + "\x1A");

  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  EXPECT_EQ(FCount(), 4);  // the null flags are no field of the application
  EXPECT_EQ(FieldGet("ID").num(), 5);
  EXPECT_EQ(FieldGet("V").str(), "abc");
  EXPECT_EQ(FieldGet("Q").str(), std::string("\x01\x02", 2));
  EXPECT_EQ(FieldGet("N").num(), 1.5);
  DbGoto(2);
  EXPECT_TRUE(FieldGet("V").isNil());
  EXPECT_EQ(FieldGet("Q").str(), "qqqqqq");
  EXPECT_TRUE(FieldGet("N").isNil());
  ASSERT_TRUE(errors.empty()) << lastError().description;
  // The auto-increment field is the table's: appends number it, the application cannot.
  ASSERT_TRUE(DbRLock());
  FieldPut("ID", 99);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(lastError().genCode, gen::kUnsupported);
  EXPECT_TRUE(contains(lastError().description, "ID"));
  errors.clear();
  FieldPut("V", "x");
  FieldPut("N", 2);
  FieldPut("Q", "");
  ASSERT_TRUE(DbAppend());
  EXPECT_EQ(FieldGet("ID").num(), 7);
  EXPECT_EQ(FieldGet("V").str(), "");
  ASSERT_TRUE(DbAppend());
  EXPECT_EQ(FieldGet("ID").num(), 8);
  FieldPut("V", "0123456789");
  FieldPut("N", Value());
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << lastError().description;
  ASSERT_TRUE(DbUseArea(true, "", file, "", true, true));
  DbGoto(2);
  EXPECT_EQ(FieldGet("V").str(), "x");
  EXPECT_EQ(FieldGet("N").num(), 2);
  EXPECT_EQ(FieldGet("Q").str(), "");
  DbGoto(4);
  EXPECT_EQ(FieldGet("ID").num(), 8);
  EXPECT_EQ(FieldGet("V").str(), "0123456789");
  EXPECT_TRUE(FieldGet("N").isNil());
  EXPECT_TRUE(errors.empty()) << lastError().description;
}

// A date and time is held as the text "YYYY-MM-DD hh:mm:ss.fff"; a date is its midnight,
// the empty text the empty value.
TEST_F(DbMemoTest, DateTimeValues) {
  if (!haveOutside()) GTEST_SKIP() << "python3-dbf (Debian) is not installed";
  const std::string file = path("vfp.dbf");
  ASSERT_EQ(run("/usr/bin/python3 " + kHelper + " make vfp " + file), "");
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  struct Case {
    Value in;
    const char* stored;  // nullptr: refused
  };
  const Case cases[] = {
      {Value("2024-02-29 13:45:07.123"), "2024-02-29 13:45:07.123"},
      {Value("2024-02-29 13:45"), "2024-02-29 13:45:00.000"},
      {Value("0001-01-01"), "0001-01-01 00:00:00.000"},
      {Value::date(dayNumber(1970, 1, 1)), "1970-01-01 00:00:00.000"},
      {Value(""), ""},
      {Value("2023-02-29 10:00:00"), nullptr},
      {Value("2024-01-01 24:00:00"), nullptr},
      {Value("20240101"), nullptr},
      {Value(5), nullptr},
  };
  for (const Case& c : cases) {
    errors.clear();
    FieldPut("STAMP", "2000-01-01 00:00:00.000");
    FieldPut("STAMP", c.in);
    if (c.stored) {
      EXPECT_TRUE(errors.empty()) << c.stored;
      EXPECT_EQ(FieldGet("STAMP").str(), c.stored);
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(lastError().genCode, gen::kDataType);
      EXPECT_TRUE(contains(lastError().description, "STAMP"));
      EXPECT_EQ(FieldGet("STAMP").str(), "2000-01-01 00:00:00.000");
    }
  }
}

}  // namespace
}  // namespace xb::test
