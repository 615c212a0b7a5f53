// A writer killed at each point inside an append, a commit and an index save: the next
// user finds the table's count matching its size, the records as the last whole write
// left them, and an index that agrees with the table.
#include <signal.h>
#include <sys/wait.h>

#include <set>

#include "db/dbf.h"
#include "db/index.h"
#include "db/killpoint.h"
#include "db_fixture.h"

namespace xb::test {
namespace {

std::string trimmed(const Value& v) {
  std::string s = v.str();
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

void loadEngines() {
  DbeLoad("DBFDBE", true);
  DbeLoad("NTXDBE", true);
  DbeBuild("DBFNTX", "DBFDBE", "NTXDBE");
}

enum class Op { Append, Update };

class DbKillTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    loadEngines();
    file = makeCustomers();
    fill(file, {{"Schulz", 10}, {"Meier", 2}, {"Zorro", -1.5}});
    ASSERT_TRUE(DbUseArea(true, "", file, "", true));
    ASSERT_TRUE(OrdCreate(path("byname"), "NAME"));
    DbCloseArea();
  }

  // A writer in its own process with the given points armed; it appends "Neu", or renames
  // record 2 to "Anders", and commits. Exits 0 only if no point stopped it.
  pid_t writer(Op op, const std::vector<std::tuple<std::string, int, int>>& points) {
    pid_t pid = fork();
    if (pid == 0) {
      db::resetForTesting();
      loadEngines();
      db::setKillPointForTesting("");
      for (auto& [name, n, sig] : points) db::addKillPointForTesting(name, n, sig);
      bool ok = DbUseArea(true, "", file, "", true) && OrdListAdd(path("byname"));
      if (ok && op == Op::Append) {
        ok = DbAppend();
        FieldPut("NAME", "Neu");
      } else if (ok) {
        DbGoto(2);
        ok = DbRLock();
        FieldPut("NAME", "Anders");
      }
      DbCommit();
      _exit(ok && errors.empty() ? 0 : 1);
    }
    return pid;
  }

  // The records' names in natural order, and what is wrong between the file's count and
  // size and between the index and the table, as the next user opening them sees it.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    EXPECT_TRUE(DbUseArea(true, "", file, "", true));
    for (DbGoTop(); !Eof(); DbSkip()) out.push_back(trimmed(FieldGet("NAME")));
    DbCloseArea();
    return out;
  }
  std::string problems() {
    std::string out;
    auto table = db::DbfTable::open(file, db::OpenOptions{true, false, false});
    const std::string bytes = readFile(file);
    auto u = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
      return v;
    };
    const size_t end = u(8, 2) + size_t{u(4, 4)} * u(10, 2);
    if (bytes.size() != end + 1 || bytes.back() != 0x1A)
      out += "file of " + std::to_string(bytes.size()) + " bytes, count says " + std::to_string(end + 1) + "; ";
    auto ix = db::Index::open(path("byname.ntx"), *table);
    std::set<db::Index::Entry> want;
    std::vector<char> rec(static_cast<size_t>(table->recordLength()));
    for (uint32_t r = 1; r <= table->recCount(true); ++r) {
      table->read(r, rec.data(), false);
      want.emplace(ix->keyOf(rec.data()), r);
    }
    for (auto& e : ix->entries())
      if (!want.count(e)) out += "stale entry \"" + trimmed(Value(e.first)) + "\" of " + std::to_string(e.second) + "; ";
    for (auto& e : want)
      if (!ix->entries().count(e)) out += "record " + std::to_string(e.second) + " not in the index; ";
    table->close();
    return out;
  }

  std::string file;
};

struct KillCase {
  const char* name;
  Op op;
  const char* point;
  int nth;
  std::vector<std::string> after;  // the records' names the next user finds
};

class DbKillPointTest : public DbKillTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(DbKillPointTest, NextUserFindsTheTableWholeAndTheIndexAgreeing) {
  const KillCase& c = GetParam();
  EXPECT_EQ(waitFor(writer(c.op, {{c.point, c.nth, SIGKILL}})), 128 + SIGKILL) << "the writer never reached " << c.point;
  EXPECT_EQ(names(), c.after);
  EXPECT_EQ(problems(), "");
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  ASSERT_TRUE(OrdListAdd(path("byname")));
  for (auto& n : c.after) {
    if (n.empty()) continue;
    EXPECT_TRUE(DbSeek(Value(n))) << n;
  }
  if (c.op == Op::Update) {
    EXPECT_EQ(DbSeek(Value("Meier")), c.after[1] == "Meier");
  }
  EXPECT_TRUE(errors.empty()) << lastError().description;
}

const std::vector<std::string> kUnchanged{"Schulz", "Meier", "Zorro"};
const std::vector<std::string> kRenamed{"Schulz", "Anders", "Zorro"};
const std::vector<std::string> kBlankAppended{"Schulz", "Meier", "Zorro", ""};
const std::vector<std::string> kAppended{"Schulz", "Meier", "Zorro", "Neu"};

INSTANTIATE_TEST_SUITE_P(
    Points, DbKillPointTest,
    ::testing::Values(
        // An append's record written, not counted: no record, and no tail behind the count.
        KillCase{"AppendBeforeCount", Op::Append, "append.record", 1, kUnchanged},
        // Counted but still blank, its index entry never saved: the note puts it there.
        KillCase{"AppendAfterCount", Op::Append, "append.count", 1, kBlankAppended},
        KillCase{"AppendWhileNoting", Op::Append, "index.journal", 1, kUnchanged},
        // The commit wrote the record; the index file never heard of it.
        KillCase{"AppendCommitBeforeIndexSave", Op::Append, "write.record", 1, kAppended},
        KillCase{"AppendCommitAfterIndexFile", Op::Append, "index.file", 1, kAppended},
        KillCase{"UpdateAfterNote", Op::Update, "index.journal", 1, kUnchanged},
        // The record has its new key, the index file the old one.
        KillCase{"UpdateBeforeIndexSave", Op::Update, "write.record", 1, kRenamed},
        KillCase{"UpdateAfterIndexFile", Op::Update, "index.file", 1, kRenamed}),
    [](const ::testing::TestParamInfo<KillCase>& i) { return std::string(i.param.name); });

// A writer that has noted its change but not yet written it holds the record's lock: a
// user opening the index meanwhile must leave the note, or the writer's death after its
// write leaves the index with the old key and nobody to repair it.
TEST_F(DbKillTest, AnotherUsersOpenKeepsTheNoteOfALiveWriter) {
  pid_t pid = writer(Op::Update, {{"index.journal", 1, SIGSTOP}, {"write.record", 1, SIGKILL}});
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  ASSERT_TRUE(OrdListAdd(path("byname")));
  EXPECT_TRUE(DbSeek(Value("Meier")));  // nothing written yet
  DbCloseArea();
  kill(pid, SIGCONT);
  EXPECT_EQ(waitFor(pid), 128 + SIGKILL);
  EXPECT_EQ(names(), kRenamed);
  EXPECT_EQ(problems(), "");
}

// Only the shape a killed appender leaves behind the counted records is cut by the next
// writer's open: one record and the end mark. Anything else stays, as do read-only opens.
struct TailCase {
  const char* name;
  std::string tail;  // bytes behind the counted records
  bool readOnly;
  bool cut;
};

class DbTailTest : public DbKillTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(DbTailTest, OnlyAKilledAppendersTailIsCut) {
  const TailCase& c = GetParam();
  std::string bytes = readFile(file);
  ASSERT_EQ(bytes.back(), 0x1A);
  bytes.pop_back();
  const size_t counted = bytes.size();
  writeFile(file, bytes + c.tail);
  ASSERT_TRUE(DbUseArea(true, "", file, "", true, c.readOnly));
  EXPECT_EQ(LastRec(), 3u);
  DbCloseArea();
  const std::string now = readFile(file);
  EXPECT_EQ(now, c.cut ? bytes + "\x1A" : bytes + c.tail);
  EXPECT_EQ(now.size(), c.cut ? counted + 1 : counted + c.tail.size());
  EXPECT_TRUE(errors.empty());
}

// A whole record of the customer table: flag, NAME, AMOUNT, BORN, ACTIVE.
const std::string kRecord = " " + std::string("Neu").append(17, ' ') + "      0.00" + std::string(8, ' ') + "F";

INSTANTIATE_TEST_SUITE_P(
    Tails, DbTailTest,
    ::testing::Values(TailCase{"OneRecordAndMark", kRecord + "\x1A", false, true},
                      TailCase{"OneRecordAndMarkReadOnly", kRecord + "\x1A", true, false},
                      TailCase{"TwoRecordsAndMark", kRecord + kRecord + "\x1A", false, false},
                      TailCase{"RecordWithoutMark", kRecord, false, false},
                      TailCase{"PartOfARecordAndMark", kRecord.substr(0, 10) + "\x1A", false, true}),
    [](const ::testing::TestParamInfo<TailCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace xb::test
