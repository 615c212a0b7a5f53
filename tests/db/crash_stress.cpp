// Tables under process kills. Worker processes append and update two shared tables (one
// with an index, one with two) under record and file locks, and log each write once its
// commit has returned. A supervisor SIGKILLs random workers at random moments and starts
// new ones; some workers are told to die at a named point inside an append, a commit or
// an index save (XB_DB_KILL_AT, db/killpoint.h). Now and then the supervisor checks the
// tables under their file locks, and at the end, with every worker dead, once more.
//
//   db_crash_stress [--dir D] [--workers N] [--seconds S] [--seed X] [--kill-ms M]
//                   [--check-s C]
//
// Exit status 0 when every check passed and no worker reported an error.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/settings.h"
#include "crash_check.h"
#include "db/db.h"
#include "db/killpoint.h"

namespace fs = std::filesystem;
using namespace xb;
using namespace xb::test::crash;

namespace {

const char* const kKillPoints[] = {"append.record", "append.count", "index.journal", "write.record", "index.file"};

struct Options {
  std::string dir = "/tmp/xb-crash-stress";
  int workers = 4;
  double seconds = 5;
  unsigned seed = 1;
  double killMs = 150;  // mean time between kills
  double checkS = 2;    // time between checks while the workers run
};

struct Tables {
  std::vector<std::pair<std::string, TableSpec>> list;  // log name, table
  explicit Tables(const std::string& dir) {
    list.push_back({"a", {dir + "/a.dbf", {dir + "/a_key.ntx"}, {"KEY"}}});
    list.push_back({"b", {dir + "/b.dbf", {dir + "/b_key.ntx", dir + "/b_amt.ntx"}, {"KEY", "AMOUNT"}}});
  }
};

// ---- a worker ----

[[noreturn]] void fatal(int id, const std::string& what) {
  std::fprintf(stderr, "worker %d: %s\n", id, what.c_str());
  std::fflush(stderr);
  _exit(3);
}

void put(const Row& r) {
  FieldPut("ID", r.id);
  FieldPut("KEY", r.key);
  FieldPut("VER", static_cast<double>(r.ver));
  FieldPut("AMOUNT", static_cast<double>(r.cents) / 100.0);
  FieldPut("CHK", static_cast<double>(checksum(r)));
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

[[noreturn]] void runWorker(int id, unsigned seed, const Options& o) {
  db::resetForTesting();
  DbeLoad("DBFDBE", true);
  DbeLoad("NTXDBE", true);
  DbeBuild("DBFNTX", "DBFDBE", "NTXDBE");
  Set(set::kLockWait, 0.5);
  // A lock not had in time is a busy colleague; anything else is a finding.
  bool lockFailed = false;
  ErrorBlock(Value(makeBlock([&](Args a) {
    auto e = a[0].as<ErrorObject>();
    if (e->genCode == 78) {
      lockFailed = true;
      return Value(false);
    }
    fatal(id, "error " + std::to_string(e->genCode) + ": " + e->description);
  })));
  const int logFd = ::open((o.dir + "/log-" + std::to_string(id)).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (logFd < 0) fatal(id, "log cannot be opened");
  Tables tables(o.dir);
  for (auto& [name, table] : tables.list) {
    DbUseArea(true, "DBFNTX", table.file, "T" + name, true);
    for (auto& ix : table.indexes) OrdListAdd(ix);
    OrdSetFocus(Value(0));
  }
  std::mt19937 rnd(seed);
  long serial = 0;
  auto fresh = [&](Row r) {
    r.key = "k" + std::to_string(id) + "-" + std::to_string(++serial);
    r.cents = static_cast<long long>(rnd() % 100000000);
    return r;
  };
  // Logged once the commit has returned: a write(2) that returned survives a SIGKILL.
  auto log = [&](const std::string& table, uint32_t recno, const Row& r) {
    std::string line = logLine(table, recno, r);
    if (::write(logFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) fatal(id, "log write failed");
  };
  auto current = [] {
    Row r;
    r.id = trimmed(FieldGet("ID").str());
    r.key = trimmed(FieldGet("KEY").str());
    r.ver = std::llround(FieldGet("VER").num());
    return r;
  };
  const std::string me = "w" + std::to_string(id);
  for (;;) {
    auto& [name, table] = tables.list[rnd() % tables.list.size()];
    DbSelectArea(Value("T" + name));
    lockFailed = false;
    const unsigned op = rnd() % 10;
    if (op < 4) {  // append
      if (!DbAppend()) continue;
      Row r = fresh({});
      r.id = me;
      put(r);
      DbCommit();
      log(name, RecNo(), r);
      DbRUnlock(RecNo());
    } else if (op < 9) {  // update one record under its lock
      const uint32_t n = LastRec();
      if (n == 0) continue;
      DbGoto(1 + rnd() % n);
      if (!DbRLock()) continue;
      Row r = current();
      if (r.id.empty()) r.id = me;  // a blank record a killed appender left
      ++r.ver;
      r = fresh(r);
      put(r);
      DbCommit();
      log(name, RecNo(), r);
      DbRUnlock(RecNo());
    } else {  // several records under the file lock
      if (!FLock()) continue;
      std::vector<std::pair<uint32_t, Row>> done;
      const uint32_t n = LastRec();
      for (int k = 0; k < 3 && n > 0; ++k) {
        DbGoto(1 + rnd() % n);
        Row r = current();
        if (r.id.empty()) r.id = me;
        ++r.ver;
        r = fresh(r);
        put(r);
        done.push_back({RecNo(), r});
      }
      DbCommit();
      // The same record twice in the batch: its last version is the one written.
      for (auto& [recno, r] : done) log(name, recno, r);
      DbUnlock();
    }
  }
}

// ---- the supervisor ----

struct Counts {
  int started = 0, killed = 0, diedAtPoint = 0, failed = 0, checks = 0, checksSkipped = 0;
  std::map<std::string, int> armed;
};

std::vector<std::string> logFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("log-", 0) == 0) out.push_back(e.path().string());
  return out;
}

std::string checkAll(const Options& o, bool underLocks, Counts& c) {
  std::string problems;
  Logged logged = readLogs(logFiles(o.dir), problems);
  for (auto& [name, table] : Tables(o.dir).list) {
    bool checked = true;
    problems += checkTable(table, name, logged, underLocks, 10, &checked);
    if (!checked) ++c.checksSkipped;
  }
  ++c.checks;
  return problems;
}

int supervise(const Options& o) {
  fs::remove_all(o.dir);
  fs::create_directories(o.dir);
  Tables tables(o.dir);
  for (auto& [name, table] : tables.list) createTable(table);
  DbCloseAll();  // no table of ours may be open when a worker is forked: it would share our locks

  std::mt19937 rnd(o.seed);
  Counts c;
  std::map<pid_t, std::string> live;  // pid -> kill point ("" none)
  int nextId = 0;
  auto start = [&] {
    std::string point;
    int nth = 1;
    if (rnd() % 3 == 0) {
      point = kKillPoints[rnd() % std::size(kKillPoints)];
      nth = 1 + static_cast<int>(rnd() % 40);
    }
    const int id = ++nextId;
    const unsigned seed = rnd();
    pid_t pid = fork();
    if (pid == 0) {
      if (!point.empty()) db::setKillPointForTesting(point, nth);
      runWorker(id, seed, o);
    }
    live[pid] = point;
    ++c.started;
    if (!point.empty()) ++c.armed[point];
  };
  auto reap = [&](pid_t pid, int status, bool byUs) {
    const std::string point = live[pid];
    live.erase(pid);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      if (!byUs) ++c.diedAtPoint;
    } else {
      ++c.failed;
      std::fprintf(stderr, "worker pid %d ended with %s %d\n", pid, WIFEXITED(status) ? "status" : "signal",
                   WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    }
  };

  std::string problems;
  for (int i = 0; i < o.workers; ++i) start();
  using clock = std::chrono::steady_clock;
  auto after = [](clock::time_point from, double s) {
    return from + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s));
  };
  const auto end = after(clock::now(), o.seconds);
  std::exponential_distribution<double> gap(1000.0 / o.killMs);
  auto nextKill = after(clock::now(), gap(rnd));
  auto nextCheck = after(clock::now(), o.checkS);
  while (clock::now() < end) {
    // Workers that died at their kill point (or failed) are replaced.
    for (int status; ;) {
      pid_t pid = waitpid(-1, &status, WNOHANG);
      if (pid <= 0) break;
      reap(pid, status, false);
      start();
    }
    const auto now = clock::now();
    if (now >= nextKill && !live.empty()) {
      auto it = std::next(live.begin(), static_cast<long>(rnd() % live.size()));
      const pid_t victim = it->first;
      ::kill(victim, SIGKILL);
      int status = 0;
      waitpid(victim, &status, 0);
      ++c.killed;
      reap(victim, status, true);
      start();
      nextKill = after(now, gap(rnd));
    }
    if (now >= nextCheck) {
      problems += checkAll(o, true, c);
      DbCloseAll();
      nextCheck = after(clock::now(), o.checkS);
      if (!problems.empty()) break;
    }
    // The next kill or check is a moment chosen at random, not a condition to wait for.
    std::this_thread::sleep_until(std::min({nextKill, nextCheck, end, after(now, 0.005)}));
  }
  for (auto& [pid, point] : live) ::kill(pid, SIGKILL);
  for (int status; !live.empty();) {
    pid_t pid = waitpid(-1, &status, 0);
    if (pid <= 0) break;
    const bool mine = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (mine) ++c.killed;
    reap(pid, status, true);
  }
  if (problems.empty()) problems = checkAll(o, false, c);

  std::string problemsLogged;
  Logged logged = readLogs(logFiles(o.dir), problemsLogged);
  long commits = 0, appends = 0;
  for (auto& f : logFiles(o.dir)) {
    std::FILE* in = std::fopen(f.c_str(), "r");
    char table[8];
    unsigned recno;
    long long ver;
    char rest[128];
    while (in && std::fscanf(in, "%7s %u %lld %127[^\n]", table, &recno, &ver, rest) == 4) {
      ++commits;
      if (ver == 0) ++appends;
    }
    if (in) std::fclose(in);
  }
  long records = 0;
  for (auto& [name, rows] : logged) records += static_cast<long>(rows.size());
  std::printf("processes %d, killed by the supervisor %d, died at a kill point %d, failed %d\n", c.started,
              c.killed, c.diedAtPoint, c.failed);
  std::printf("kill points armed:");
  for (auto& [p, n] : c.armed) std::printf(" %s %d", p.c_str(), n);
  std::printf("\ncommitted writes logged %ld (appends %ld), records written %ld, checks %d (skipped %d)\n",
              commits, appends, records, c.checks, c.checksSkipped);
  problems += problemsLogged;
  if (!problems.empty()) std::printf("PROBLEMS:\n%s", problems.c_str());
  return problems.empty() && c.failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--dir") o.dir = v;
    else if (k == "--workers") o.workers = std::max(1, std::atoi(v.c_str()));
    else if (k == "--seconds") o.seconds = std::atof(v.c_str());
    else if (k == "--seed") o.seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
    else if (k == "--kill-ms") o.killMs = std::max(1.0, std::atof(v.c_str()));
    else if (k == "--check-s") o.checkS = std::max(0.1, std::atof(v.c_str()));
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  return supervise(o);
}
