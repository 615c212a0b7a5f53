// Many users on one table at once: writers append and update under locks while readers
// open, scan every record field by field and close, round after round. A reader must never
// be told the table is damaged, see a record half old and half new, or lose one.

#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <random>

#include "db_fixture.h"

namespace xb::test {
namespace {

constexpr int kWriters = 3;
constexpr int kReaders = 2;
constexpr int kAppendsEach = 400;
constexpr int kReaderRounds = 60;
constexpr double kFirstDay = 2451545;  // 2000-01-01

// What a record written by writer w as its s-th append, updated v times, holds. Every
// field follows from the name, so a reader can tell a whole record from a torn one.
struct Stamp {
  int writer = 0, seq = 0, version = 0;
  std::string name() const {
    char b[21];
    std::snprintf(b, sizeof b, "w%d s%d v%d", writer, seq, version);
    return b;
  }
  double amount() const { return seq + version / 100.0; }
  double born() const { return kFirstDay + seq + version; }
  bool active() const { return (seq + version) % 2 == 1; }
};

std::optional<Stamp> parseName(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  Stamp s;
  char tail = 0;
  if (std::sscanf(text.c_str(), "w%d s%d v%d%c", &s.writer, &s.seq, &s.version, &tail) != 3) return std::nullopt;
  return s;
}

void put(const Stamp& s) {
  FieldPut("NAME", s.name());
  FieldPut("AMOUNT", s.amount());
  FieldPut("BORN", Value(DateValue{static_cast<int32_t>(s.born())}));
  FieldPut("ACTIVE", s.active());
}

// Empty string when the current record is whole (or still blank: appended, not yet
// filled), otherwise what is wrong with it.
std::string checkCurrent(bool blankAllowed) {
  std::string name = FieldGet("NAME").str();
  name.erase(name.find_last_not_of(' ') + 1);
  const Value amount = FieldGet("AMOUNT"), born = FieldGet("BORN"), active = FieldGet("ACTIVE");
  if (name.empty()) {
    if (blankAllowed && amount.num() == 0 && born.date() == 0 && !active.logical()) return {};
    return "record " + std::to_string(RecNo()) + " is blank";
  }
  auto s = parseName(name);
  if (!s) return "record " + std::to_string(RecNo()) + " has the name \"" + name + "\"";
  // Amounts compared in cents: 1.14 read from the table and 1 + 14 / 100.0 are not the
  // same double.
  if (std::llround(amount.num() * 100) != s->seq * 100 + s->version || born.date() != s->born() ||
      active.logical() != s->active())
    return "record " + std::to_string(RecNo()) + " (" + name + ") is torn";
  return {};
}

using DbStressTest = DbTest;

TEST_F(DbStressTest, WritersAndReadersAtOnceSeeOnlyWholeRecordsAndLoseNone) {
  const std::string file = makeCustomers();
  auto report = [&](const std::string& who, const std::string& what) {
    std::ofstream(path(who + ".report")) << what;
  };

  auto writer = [&](int w) {
    return [&, w] {
      Set(set::kLockWait, 30);
      if (!DbUseArea(true, "", file, "", true)) return 1;
      std::mt19937 rnd(static_cast<unsigned>(w) * 7919u);
      int updates = 0;
      for (int s = 1; s <= kAppendsEach; ++s) {
        if (!DbAppend()) return 2;
        put({w, s, 0});
        DbCommit();
        // Holding the new record's lock while waiting for another's would let two writers
        // wait for each other until the lock wait runs out.
        DbRUnlock();
        // Update some record of anyone's under its lock: the lock re-reads it, so the
        // version counts every update made by any writer.
        const uint32_t target = 1 + rnd() % LastRec();
        if (!DbRLock(target)) {
          report("writer" + std::to_string(w), "lock of record " + std::to_string(target) + " failed: " +
                                                   (errors.empty() ? std::string("no error") : errors.back()->description));
          return 3;
        }
        DbGoto(target);
        auto cur = parseName(FieldGet("NAME").str());
        if (cur && cur->version < 99) {
          ++cur->version;
          put(*cur);
          DbCommit();
          ++updates;
        }
        DbRUnlock(target);
      }
      report("writer" + std::to_string(w), std::to_string(updates));
      return errors.empty() ? 0 : 4;
    };
  };

  auto reader = [&](int r) {
    return [&, r] {
      std::string trouble;
      for (int round = 0; round < kReaderRounds && trouble.empty(); ++round) {
        if (!DbUseArea(true, "", file, "", true)) break;
        uint32_t seen = 0;
        for (DbGoTop(); !Eof() && trouble.empty(); DbSkip()) {
          trouble = checkCurrent(true);
          ++seen;
        }
        if (trouble.empty() && seen > LastRec()) trouble = "more records scanned than counted";
        DbCloseArea();
      }
      if (!errors.empty()) trouble += " error: " + errors.front()->description;
      report("reader" + std::to_string(r), trouble);
      return trouble.empty() ? 0 : 1;
    };
  };

  std::vector<pid_t> pids;
  for (int w = 1; w <= kWriters; ++w) pids.push_back(spawn(writer(w)));
  for (int r = 1; r <= kReaders; ++r) pids.push_back(spawn(reader(r)));
  for (size_t i = 0; i < pids.size(); ++i) {
    const bool isWriter = i < kWriters;
    const std::string who = isWriter ? "writer" + std::to_string(i + 1) : "reader" + std::to_string(i + 1 - kWriters);
    EXPECT_EQ(waitFor(pids[i]), 0) << who << ": " << readFile(path(who + ".report"));
  }

  int updates = 0;
  for (int w = 1; w <= kWriters; ++w) updates += std::atoi(readFile(path("writer" + std::to_string(w) + ".report")).c_str());

  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  EXPECT_EQ(LastRec(), static_cast<uint32_t>(kWriters * kAppendsEach));
  std::map<int, std::vector<int>> seqs;
  int versions = 0;
  for (DbGoTop(); !Eof(); DbSkip()) {
    ASSERT_EQ(checkCurrent(false), "");
    auto s = parseName(FieldGet("NAME").str());
    ASSERT_TRUE(s);
    seqs[s->writer].push_back(s->seq);
    versions += s->version;
  }
  for (int w = 1; w <= kWriters; ++w) {
    std::vector<int> expected(kAppendsEach);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(seqs[w], expected) << "writer " << w;
  }
  EXPECT_EQ(versions, updates) << "an update under a lock was lost";
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace xb::test
