// The engines' common view of a table: a file of fixed-length records, each starting with
// the delete flag, and the locks of shared use. The DBF engine and the text engines
// implement it; work areas and indexes only talk to this interface.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "db/codepage.h"
#include "db/filemap.h"

namespace xb::db {

// A failure inside an engine. Work-area functions turn it into a run-time error object.
struct DbFailure {
  int genCode = 0;
  int osCode = 0;
  std::string description;
  std::string fileName;
  std::string subSystem;
  bool canRetry = false;
};

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C, N, D, L; the DBF engine also M, G, P, I, B, Y, T, V, Q, +
  int len = 0;
  int dec = 0;
  int offset = 0;  // from the start of the record, the delete flag is byte 0
  // Bits in the table's hidden null-flags field (Visual FoxPro): set when the value is
  // null, and for V/Q fields set when the value is shorter than the field; -1: none.
  int nullBit = -1;
  int varBit = -1;
};

struct OpenOptions {
  bool shared = true;
  bool readOnly = false;
  bool durable = false;  // flush to the disk on commit (setting 41, bit 1)
};

class Table {
 public:
  virtual ~Table() = default;

  virtual const char* engine() const = 0;
  const std::string& path() const { return path_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  int recordLength() const { return recLen_; }
  bool shared() const { return opts_.shared; }
  bool readOnly() const { return opts_.readOnly; }
  const CodePage& codePage() const { return *cp_; }

  // Number of records. `fresh` reads it again from the file (other processes append).
  virtual uint32_t recCount(bool fresh) = 0;
  // Reads record n (1-based) into dst (recordLength() bytes). `sequential` allows a
  // read-ahead buffer for the next records.
  virtual void read(uint32_t recno, char* dst, bool sequential) = 0;
  virtual void write(uint32_t recno, const char* src) = 0;
  // Appends a record and returns its number.
  // The engine may complete the record (auto-increment values) before it is written.
  // `numbered` (may be empty) hears the new number once the record is written and before
  // it is counted, so the indexes can note it while a killed appender could not yet have
  // made it a record.
  virtual uint32_t append(char* rec, const std::function<void(uint32_t)>& numbered) = 0;
  // A new, empty record: blanks, and zeros where a field is binary.
  virtual void blankRecord(char* rec) const { std::memset(rec, ' ', static_cast<size_t>(recLen_)); }
  // Fields of the kinds beyond C, N, D and L (memos, binary numbers, date and time, ...).
  // readOther gives false when the bytes are no value, or with `raise` throws a failure
  // naming the table, field and record; writeOther throws when the value does not fit.
  virtual bool readOther(size_t index, const char* rec, uint32_t recno, Value& out, bool raise);
  virtual void writeOther(size_t index, char* rec, uint32_t recno, const Value& v);
  // Null values of nullable fields.
  bool isNull(size_t index, const char* rec) const {
    const int bit = fields_[index].nullBit;
    return bit >= 0 && (static_cast<unsigned char>(rec[nullOffset_ + bit / 8]) >> (bit % 8) & 1);
  }
  void setNull(size_t index, char* rec, bool null) const {
    const int bit = fields_[index].nullBit;
    if (bit < 0) return;
    auto& b = reinterpret_cast<unsigned char&>(rec[nullOffset_ + bit / 8]);
    b = static_cast<unsigned char>(null ? b | 1u << (bit % 8) : b & ~(1u << (bit % 8)));
  }
  // Why writes are refused when the table is read-only.
  const std::string& readOnlyReason() const { return readOnlyReason_; }
  // Forgets read-ahead data so the next read sees other processes' writes.
  virtual void invalidate() { windowCount_ = 0; }
  // Record n from the read window, or nullptr when it is not there. Inline and not virtual:
  // reading on to the next record is the hot path of every scan of a table. The bytes are
  // only good when windowLost() is false after they were read.
  const char* cachedRecord(uint32_t recno) const {
    if (recno - windowFirst_ >= windowCount_) return nullptr;  // also below windowFirst_
    return window_ + static_cast<size_t>(recno - windowFirst_) * static_cast<size_t>(recLen_);
  }
  bool windowLost() const { return windowLost_ && FileMap::isSet(*windowLost_); }

  // Locks of shared use; without sharing they always succeed. `waitSeconds` 0 tries once.
  virtual bool lockRecord(uint32_t, double) { return true; }
  virtual void unlockRecord(uint32_t) {}
  virtual bool lockFile(double) { return true; }
  virtual void unlockAll() {}
  // Serialises writers of the table's index files among processes.
  virtual void lockIndexes() {}
  virtual void unlockIndexes() {}
  // True when another open table (another process, or another work area) holds a lock
  // that covers record n: a live writer that may still be between the record and its
  // index.
  virtual bool lockedByOther(uint32_t) { return false; }

  // Commit point: write what is pending and, when durable, flush it to the disk.
  virtual void flush() {}
  // Rollback: forgets records appended but not yet in the file and returns the count left.
  // Engines that write an appended record at once (DBF) have nothing pending.
  virtual uint32_t discardPending() { return recCount(false); }
  virtual void close() = 0;

  [[noreturn]] void fail(int genCode, std::string description, int osCode = 0,
                         bool canRetry = false) const;

 protected:
  std::string path_;
  std::vector<FieldDef> fields_;
  int recLen_ = 1;
  OpenOptions opts_;
  std::shared_ptr<const CodePage> cp_;
  std::string readOnlyReason_ = "Table is open read-only";
  int nullOffset_ = 0;  // of the null-flags field
  // The read window of engines that have one: records windowFirst_ ..
  // windowFirst_+windowCount_-1 at window_, in a map of the file or a read-ahead buffer. A
  // map sets windowLost_ when its file was cut short under it.
  const char* window_ = nullptr;
  uint32_t windowFirst_ = 0, windowCount_ = 0;
  const std::atomic<int>* windowLost_ = nullptr;
};

// A record that a window can hand out as it is: a delete flag first, and a last byte that is
// no zero. A record cut off by a shorter file ends in the zeros the kernel shows behind the
// file's end; those (and the rare record that really ends in a zero byte) are read with
// pread, which tells the two apart.
inline bool plainRecord(const char* rec, size_t len) {
  return (rec[0] == ' ' || rec[0] == '*') && rec[len - 1] != '\0';
}

// Copies a record out of a window that other users may be writing into: copied again until
// the copy and the window agree, so a reader never takes half of an old record and half of
// the new one. Bounded, as a writer finishes a record in a single write.
inline void copyWholeRecord(char* dst, const char* src, size_t len) {
  std::memcpy(dst, src, len);
  for (int tries = 0; tries < 64 && std::memcmp(dst, src, len) != 0; ++tries) std::memcpy(dst, src, len);
}

// Checks a structure for DbCreate and fills the offsets; fails with a clear error.
void checkStructure(std::vector<FieldDef>& fields, const std::string& file, const char* engine);

}  // namespace xb::db
