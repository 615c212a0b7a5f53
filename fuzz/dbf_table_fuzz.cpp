// DBF tables, their memo files and index files made of the input's bytes: open, read every
// field of every record in natural and index order, seek, jump and walk backwards. Damaged
// files must give an error and leave the program running; no walk may visit more records
// than the file can hold (an endless loop is a finding, not a timeout to wait for).
//
// Input: a flag byte, then the table, the index and the memo, the first two each preceded
// by a 16-bit little-endian length; the memo is the rest. With flag bit 0 the index's
// checksum is made right, so the fuzzer gets past it to the entries and the key fields.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "db/db.h"
#include "fuzz_support.h"

using namespace xb;
namespace fs = std::filesystem;

namespace {

struct Parts {
  uint8_t flags = 0;
  std::string_view table, index, memo;
};

std::string_view take(std::string_view& in) {
  if (in.size() < 2) {
    in = {};
    return {};
  }
  size_t n = static_cast<unsigned char>(in[0]) | static_cast<size_t>(static_cast<unsigned char>(in[1])) << 8;
  in.remove_prefix(2);
  n = std::min(n, in.size());
  std::string_view part = in.substr(0, n);
  in.remove_prefix(n);
  return part;
}

Parts split(std::string_view in) {
  Parts p;
  if (in.empty()) return p;
  p.flags = static_cast<uint8_t>(in[0]);
  in.remove_prefix(1);
  p.table = take(in);
  p.index = take(in);
  p.memo = in;
  return p;
}

uint32_t fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

void write(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const fs::path& dir() {
  static const fs::path d = fs::temp_directory_path() / ("xb-fuzz-dbf-" + std::to_string(::getpid()));
  return d;
}

// Reads every field of the records from the current one on, `step` at a time, and checks
// the walk ends within what the file holds.
void walk(long step, size_t most, const std::string& what) {
  const int n = FCount();
  size_t visited = 0;
  while (step > 0 ? !Eof() : !Bof()) {
    for (int i = 1; i <= n; ++i) (void)FieldGet(Value(i));
    (void)Deleted();
    XB_FUZZ_CHECK(RecNo() <= LastRec() + 1, what + ": record " + std::to_string(RecNo()) + " of " +
                                                 std::to_string(LastRec()));
    XB_FUZZ_CHECK(++visited <= most, what + ": more records visited than the file holds (" +
                                         std::to_string(most) + ")");
    DbSkip(step);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Parts p = split(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::installErrorBlock();
  db::resetForTesting();
  resetSettings();
  Set(set::kLockWait, 0);
  // Made and removed for each input, so a run leaves nothing behind (libFuzzer ends
  // without running exit handlers).
  fs::create_directories(dir());
  const fs::path table = dir() / "t.dbf";
  write(table, p.table);
  if (!p.memo.empty()) {
    write(dir() / "t.dbt", p.memo);
    write(dir() / "t.fpt", p.memo);
  }
  std::string index(p.index);
  if ((p.flags & 1) && index.size() >= 4) {
    const uint32_t h = fnv1a(std::string_view(index).substr(0, index.size() - 4));
    for (int i = 0; i < 4; ++i) index[index.size() - 4 + static_cast<size_t>(i)] = static_cast<char>(h >> (8 * i));
  }
  if (!index.empty()) write(dir() / "t.ntx", index);

  DbeLoad("DBFDBE", true);
  DbeLoad("NTXDBE", true);
  DbeBuild("DBFNTX", "DBFDBE", "NTXDBE");
  const bool readOnly = p.flags & 2;
  const Value shared = Value(static_cast<bool>(p.flags & 4));
  if (DbUseArea(true, (p.flags & 8) ? "DBFDBE" : "DBFNTX", table.string(), "T", shared, readOnly) && Used()) {
    // A record takes at least one byte, so a walk can never see more records than bytes.
    const size_t most = p.table.size() + 1;
    (void)DbStruct();
    DbGoTop();
    walk(1, most, "natural order");
    DbGoBottom();
    walk(-1, most, "natural order backwards");
    DbGoto(static_cast<uint32_t>(p.flags) * 7u);
    (void)FieldGet(Value(1));
    if (!index.empty() && OrdListAdd((dir() / "t.ntx").string()) && OrdCount() > 0) {
      OrdSetFocus(Value(1));
      const size_t entries = index.size() + 1;
      DbGoTop();
      walk(1, entries, "index order");
      DbGoBottom();
      walk(-1, entries, "index order backwards");
      (void)DbSeek(Value(std::string(p.memo.substr(0, std::min<size_t>(p.memo.size(), 8)))), p.flags & 16);
      walk(1, entries, "index order after a seek");
    }
  }
  DbCloseAll();
  db::resetForTesting();
  resetSettings();
  std::error_code ec;
  fs::remove_all(dir(), ec);
  return 0;
}
