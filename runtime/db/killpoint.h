// A seam for crash tests: named points inside the writes of a commit, an append and an
// index save where a process can be made to die with SIGKILL, as `kill -9` or a crash
// would stop it there (the kernel's page cache survives it, unlike a power cut). Chosen with the environment variable XB_DB_KILL_AT=name[:n] (die the
// n-th time the point is reached, default 1), read once at the first point reached, or from
// a test with setKillPointForTesting. With neither, a point costs one test of a flag.
//
//   append.record   the appended record is written, its count not yet
//   append.count    the count is written, the append lock still held
//   index.journal   a record's index change is noted, the record not yet written
//   write.record    a record is written, its index not yet saved
//   index.file      the new index file is in place, its notes not yet cleared
#pragma once
#include <csignal>
#include <string>

namespace xb::db {

namespace detail {
extern bool killPointsArmed;
void reachKillPoint(const char* name);
}  // namespace detail

inline void killPoint(const char* name) {
  if (detail::killPointsArmed) detail::reachKillPoint(name);
}

// Sends `signal` (SIGKILL: dies; SIGSTOP: stops until continued) to the process the n-th
// time `name` is reached from now on. set replaces the points armed ("" disarms them all),
// add arms one more.
void setKillPointForTesting(const std::string& name, int n = 1, int signal = SIGKILL);
void addKillPointForTesting(const std::string& name, int n = 1, int signal = SIGKILL);

}  // namespace xb::db
