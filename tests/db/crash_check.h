// Checks of tables that processes were killed while writing: the file's record count and
// size agree, every field of every record decodes, each record is whole (blank, or its
// check field matches), every index agrees with the table, and every update a process
// logged as committed is there with exactly that content.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xb::test::crash {

// The tables the stress workers share: ID C12, KEY C16 (unique per version), VER N8,
// AMOUNT N12,2, CHK N10 (hash of the others).
struct TableSpec {
  std::string file;                  // e.g. ".../a.dbf"
  std::vector<std::string> indexes;  // index files, each on one field
  std::vector<std::string> keys;     // their key fields
};

struct Row {
  std::string id, key;
  long long ver = 0, cents = 0;
};

long long checksum(const Row& r);

// A committed write as a worker logs it: one line "table recno ver id key cents".
std::string logLine(const std::string& table, uint32_t recno, const Row& r);

// Latest logged version of each record: table -> recno -> row. Lines of every file given;
// a last line without its newline (the writer was killed while logging) is left out.
using Logged = std::map<std::string, std::map<uint32_t, Row>>;
Logged readLogs(const std::vector<std::string>& files, std::string& problems);

// Creates the table and its indexes (replacing them).
void createTable(const TableSpec& t);

// Everything above for one table; returns the problems found, one per line ("" when
// none). `tableName` is how the logs name the table. With `holdFileLock` the check first
// takes the table's file lock (waiting up to `lockWait` seconds) so that no live writer
// is between its record and its index; false in `checked` when the lock was not had.
std::string checkTable(const TableSpec& t, const std::string& tableName, const Logged& logged,
                       bool holdFileLock, double lockWait, bool* checked = nullptr);

}  // namespace xb::test::crash
