// Memo files of DBF tables: dBase III and dBase IV .dbt, FoxPro .fpt.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/table.h"

namespace xb::db {

enum class MemoLayout : uint8_t { None, Dbase3, Dbase4, FoxPro };

// Where a memo is read or written, for the errors: table, field and record.
struct MemoPlace {
  const std::string& table;
  const std::string& field;
  uint32_t recno;
};

class MemoFile {
 public:
  // Opens the memo file of a table. Throws DbFailure (naming the memo file) when it is
  // missing or its header is no header of the layout; the table keeps that text and reports
  // it with the field and record when a memo is read.
  static std::unique_ptr<MemoFile> open(const std::string& path, MemoLayout layout, bool writable, bool shared,
                                        bool durable);
  // A new, empty memo file (written beside the target and renamed over it).
  static void create(const std::string& path, MemoLayout layout);
  ~MemoFile();

  MemoLayout layout() const { return layout_; }
  const std::string& path() const { return path_; }
  uint32_t blockSize() const { return blockSize_; }

  // The memo in block `block` as the file holds it (table code page).
  std::string read(uint32_t block, const MemoPlace& where) const;
  // Writes a memo into new blocks behind the last one and returns its first block. The
  // memo is in the file (and on the disk when durable) before this returns, and no block
  // of another memo is touched, so a record that still points at its old memo keeps it.
  uint32_t write(std::string_view data, const MemoPlace& where);
  void close();

 private:
  MemoFile() = default;
  [[noreturn]] void fail(int gen, const std::string& what, const MemoPlace* where, int os = 0) const;
  uint32_t nextFree(const MemoPlace& where) const;

  std::string path_;
  MemoLayout layout_ = MemoLayout::None;
  int fd_ = -1;
  uint32_t blockSize_ = 512;
  bool shared_ = true;
  bool durable_ = false;
};

// The memo file's name for a table: .dbt for dBase, .fpt for FoxPro (an existing file of
// either case wins).
std::string memoPathOf(const std::string& table, MemoLayout layout);

}  // namespace xb::db
