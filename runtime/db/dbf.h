// The DBF engine ("DBFDBE"): tables of dBase III and IV, FoxPro and Visual FoxPro, with
// their memo files.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "db/memo.h"
#include "db/table.h"

namespace xb::db {

// Byte offsets of the locks (Linux open-file-description locks, so every open table is
// its own owner: two processes and two work areas of one process exclude each other).
// They lie far beyond any table's end and never touch data bytes.
inline constexpr off_t kLockBase = off_t{1} << 40;
inline constexpr off_t kOpenLockByte = kLockBase - 1;    // shared: read lock, exclusive: write lock
inline constexpr off_t kAppendLockByte = kLockBase - 2;  // held while a record is appended
inline constexpr off_t kIndexLockByte = kLockBase - 3;   // held while an index file is rewritten

// Room a map of a table leaves to grow behind the file's end (tests make it small to see the
// map renewed); returns the previous room.
size_t setMapRoomForTesting(size_t bytes);

class DbfTable : public Table {
 public:
  static std::unique_ptr<DbfTable> open(const std::string& path, const OpenOptions& opts);
  // Creates (replaces) a table, marked as CP850. The file appears complete or not at all.
  // Memo fields get a dBase III .dbt, or with `fox` a FoxPro .fpt.
  static void create(const std::string& path, std::vector<FieldDef> fields, bool fox = false);
  ~DbfTable() override;

  const char* engine() const override { return "DBFDBE"; }
  uint32_t recCount(bool fresh) override;
  void read(uint32_t recno, char* dst, bool sequential) override;
  void invalidate() override;
  void write(uint32_t recno, const char* src) override;
  uint32_t append(char* rec, const std::function<void(uint32_t)>& numbered) override;
  void blankRecord(char* rec) const override;
  bool readOther(size_t index, const char* rec, uint32_t recno, Value& out, bool raise) override;
  void writeOther(size_t index, char* rec, uint32_t recno, const Value& v) override;
  bool lockRecord(uint32_t recno, double waitSeconds) override;
  void unlockRecord(uint32_t recno) override;
  bool lockFile(double waitSeconds) override;
  void unlockAll() override;
  void lockIndexes() override;
  void unlockIndexes() override;
  bool lockedByOther(uint32_t recno) override;
  void flush() override;
  void close() override;

  uint32_t headerLength() const { return hdrLen_; }
  MemoLayout memoLayout() const { return memoLayout_; }

 private:
  DbfTable() = default;
  void parseHeader();
  void openMemo();
  // Field types beyond C, N, D and L (dbffields.cpp).
  bool memoBlock(const FieldDef& f, const char* raw, uint32_t& block) const;
  [[noreturn]] void failField(int gen, const FieldDef& f, uint32_t recno, const std::string& what) const;
  uint32_t countFromFile();
  void dropUncountedTail();
  // The read window: a map of the whole file with room to grow, or where no map can be had,
  // a read-ahead buffer of the next records.
  void mapFile();
  void dropMap();
  void fitWindow();
  off_t offsetOf(uint32_t recno) const {
    return static_cast<off_t>(hdrLen_) + static_cast<off_t>(recno - 1) * recLen_;
  }

  // Other open tables of this process on the same file: their read-ahead gets the record
  // this one writes, so a second work area never reads a record older than a commit (a
  // map needs nothing: it shows the kernel's pages, which the write changed).
  void registerFile();
  void unregisterFile();
  void othersChanged(uint32_t recno, const char* src);

  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  uint32_t hdrLen_ = 0;
  uint32_t count_ = 0;
  bool written_ = false;
  FileMap map_;
  std::vector<char> readAhead_;
  uint8_t version_ = 0x03;
  bool vfp_ = false;  // Visual FoxPro: binary memo pointers, null flags
  MemoLayout memoLayout_ = MemoLayout::None;
  std::unique_ptr<MemoFile> memo_;
  std::string memoProblem_;  // why the memo file cannot be used; reported when a memo is read
  int memoProblemGen_ = 0;
  int nullLen_ = 0;          // bytes of the hidden null-flags field
  // Auto-increment fields: index and the header offset of their descriptor, whose bytes
  // 19..22 hold the next value and 23 the step.
  std::vector<std::pair<size_t, uint32_t>> autoInc_;
  std::string memoScratch_;
};

}  // namespace xb::db
