/*
 * Keeps a table's index as an in-memory ordered set of (key, record number) pairs, loaded whole
 * from a checksummed file and rewritten whole through a temporary file renamed over it. keyOf
 * builds keys from record bytes and keyOfValue from seek values, both in the same per-field form.
 * A writer calls noteChange before writing a record, update after a key changes, and save at a
 * commit point. save takes the table's index lock, merges in what other processes saved, repairs
 * the journalled records and writes the file. The journal of record numbers lets the next open or
 * save rebuild keys that a killed writer changed but never saved.
 */
#include "db/index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/date.h"
#include "core/errcodes.h"
#include "core/format.h"
#include "core/system.h"
#include "core/text.h"
#include "db/killpoint.h"

namespace xb::db {
namespace {

namespace fs = std::filesystem;

// Every index file starts with these 8 bytes, and load rejects a file that does not. The 32-byte
// header then holds a version at byte 8, the key length at 12, the entry count at 16 and the key
// field count at 20, followed by one zero-padded 11-byte name per key field.
constexpr char kMagic[8] = {'X', 'B', 'N', 'T', 'X', '1', '\0', '\0'};
constexpr size_t kHeader = 32;
constexpr size_t kNameLen = 11;

// Every index error is thrown from here as a DbFailure that names the file; its last member is
// true only for open and write failures.
[[noreturn]] void failIndex(const std::string& path, int gen, const std::string& what, int os = 0) {
  throw DbFailure{gen, os, what + " (" + path + ")", path, "NTXDBE", gen == gen::kOpen || gen == gen::kWrite};
}

// Little-endian 32-bit store and load at a byte offset into a buffer the caller has already sized,
// used for every number in the index file and its journal.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<unsigned char>(s[at + static_cast<size_t>(i)])} << (8 * i);
  return v;
}

// 32-bit FNV-1a over the bytes. writeFile stores it as the file's last 4 bytes, covering
// everything before them, and load recomputes it to catch a damaged or half-written file.
uint32_t fnv1a(const char* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 16777619u;
  }
  return h;
}

// A number as text that sorts like the number: a sign place ('0' negative, '1' otherwise)
// and the digits of the amount, for negatives each digit complemented to 9.
std::string numberKey(double v, int len, int dec) {
  // Blanks become zeros so the text sorts by its digits. For example, if the amount's text is
  // 001.5, then -1.5 keys as 0998.4 and 1.5 as 1001.5, so every negative sorts below every
  // positive, and -2.5 (0997.4) sorts below -1.5.
  std::string t = numberToText(std::fabs(v), len, dec);
  for (auto& c : t)
    if (c == ' ') c = '0';
  // A value whose text is all zeros, such as -0.0 or a negative that rounds to zero at dec places,
  // is keyed as non-negative, so it gets the same key as zero.
  bool negative = v < 0 && t.find_first_not_of("0.") != std::string::npos;
  if (negative)
    for (auto& c : t)
      if (c >= '0' && c <= '9') c = static_cast<char>('9' - (c - '0'));
  return (negative ? "0" : "1") + t;
}

// A numeric part takes one byte more than its field, for the sign place that numberKey puts in
// front. keyLen_ is the sum of these widths, and load checks it against the key length stored in
// the file.
int keyWidth(const FieldDef& f) { return f.type == 'N' ? f.len + 1 : f.len; }

}  // namespace

// Appends one Part per name and sums keyLen_; callers use it only while parts_ is empty. Names
// match case-insensitively, and when two fields match, the later one is taken. An unknown name or
// a non-key type throws.
void Index::resolveFields(const std::vector<std::string>& names) {
  const auto& fields = table_.fields();
  if (names.empty()) failIndex(path_, gen::kArgument, "An index needs at least one key field");
  keyLen_ = 0;
  for (auto& n : names) {
    int found = -1;
    for (size_t i = 0; i < fields.size(); ++i)
      if (iequals(fields[i].name, n)) found = static_cast<int>(i);
    if (found < 0) failIndex(path_, gen::kNoField, "Key field " + n + " does not exist in " + table_.path());
    // Keys are built from the field's bytes: a memo's block number or a binary number
    // would sort nonsense.
    if (std::string_view("CNDL").find(fields[static_cast<size_t>(found)].type) == std::string_view::npos)
      failIndex(path_, gen::kDataType, "Key field " + n + " of type " + std::string(1, fields[static_cast<size_t>(found)].type) +
                                            " cannot be a key; keys are made of C, N, D and L fields");
    parts_.push_back({found});
    keyLen_ += keyWidth(fields[static_cast<size_t>(found)]);
  }
}

std::string Index::name() const { return cpUpper(fs::path(path_).stem().string()); }

std::string Index::keyText() const {
  std::string t;
  for (auto& p : parts_) {
    if (!t.empty()) t += "+";
    t += table_.fields()[static_cast<size_t>(p.field)].name;
  }
  return t;
}

// Concatenates the parts in key-field order. Text is decoded through the table's code page,
// numbers are parsed and rebuilt by numberKey, and logicals become T, or F for anything but T, t,
// Y or y. Dates and other types are copied raw.
std::string Index::keyOf(const char* record) const {
  std::string key;
  key.reserve(static_cast<size_t>(keyLen_));
  for (auto& p : parts_) {
    const FieldDef& f = table_.fields()[static_cast<size_t>(p.field)];
    std::string_view raw(record + f.offset, static_cast<size_t>(f.len));
    switch (f.type) {
      case 'C': key += table_.codePage().decode(raw); break;
      case 'N': {
        std::string t(raw);
        char* end = nullptr;
        // Blank or unparsable text makes strtod return 0, so such a record keys like zero.
        double v = std::strtod(t.c_str(), &end);
        key += numberKey(v, f.len, f.dec);
        break;
      }
      case 'L': key += (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y') ? 'T' : 'F'; break;
      default: key += raw;
    }
  }
  return key;
}

// A scalar fills the first key part and an array fills one part per item. More items than parts,
// or a value of the wrong type for its field, gives nullopt, and the result may be shorter than
// keyLen_.
std::optional<std::string> Index::keyOfValue(const Value& v) const {
  std::vector<Value> parts;
  if (v.isArray()) parts = v.array()->items();
  else parts.push_back(v);
  if (parts.size() > parts_.size()) return std::nullopt;
  std::string key;
  for (size_t i = 0; i < parts.size(); ++i) {
    const FieldDef& f = table_.fields()[static_cast<size_t>(parts_[i].field)];
    const Value& p = parts[i];
    const bool last = i + 1 == parts.size();
    switch (f.type) {
      case 'C': {
        if (!p.isChar()) return std::nullopt;
        std::string s = p.str();
        // The last text given is a prefix (and may run on into the next key fields); an
        // earlier one stands for the whole field.
        if (!last) {
          // For example, with the key NAME+CITY and NAME of width 10, the seek {"Smith", "Bo"}
          // gives "Smith     Bo": the earlier part is padded to its field and the last part is
          // left as given.
          if (s.size() > static_cast<size_t>(f.len)) return std::nullopt;
          s.resize(static_cast<size_t>(f.len), ' ');
        }
        key += s;
        break;
      }
      case 'N':
        if (!p.isNum()) return std::nullopt;
        key += numberKey(p.num(), f.len, f.dec);
        break;
      case 'D': {
        if (!p.isDate()) return std::nullopt;
        // An empty date (0) keys as eight blanks; any other date keys as YYYYMMDD, which sorts in
        // date order.
        if (p.date() == 0) key += "        ";
        else {
          Ymd d = ymdOf(p.date());
          char t[16];
          std::snprintf(t, sizeof t, "%04d%02d%02d", d.year, d.month, d.day);
          key += t;
        }
        break;
      }
      case 'L':
        if (!p.isLogical()) return std::nullopt;
        key += p.logical() ? 'T' : 'F';
        break;
    }
  }
  return key;
}

// Inserts the key of each record from 1 to the count. The hint at the end is cheap when keys
// arrive sorted and still correct when they do not. The index lock is held only while the file is
// written, and the guard releases it even if writeFile throws.
std::unique_ptr<Index> Index::create(const std::string& path, Table& table, const std::vector<std::string>& keyFields) {
  std::unique_ptr<Index> ix(new Index(path, table));
  ix->resolveFields(keyFields);
  std::vector<char> rec(static_cast<size_t>(table.recordLength()));
  const uint32_t n = table.recCount(true);
  table.invalidate();
  for (uint32_t r = 1; r <= n; ++r) {
    table.read(r, rec.data(), true);
    ix->entries_.emplace_hint(ix->entries_.end(), ix->keyOf(rec.data()), r);
  }
  table.lockIndexes();
  struct Unlock {
    Table& t;
    ~Unlock() { t.unlockIndexes(); }
  } unlock{table};
  ix->writeFile();
  return ix;
}

// A writable table repairs under the index lock: it reloads first if another process rewrote the
// file after load, then saves and trims the journal. A read-only table only fixes its entries in
// memory.
std::unique_ptr<Index> Index::open(const std::string& path, Table& table) {
  std::unique_ptr<Index> ix(new Index(path, table));
  ix->load();
  // A writer that died between its record and its save left notes: repair now, so the
  // index is right from the first seek. A read-only table repairs its view only.
  if (!ix->readJournal().empty()) {
    if (table.readOnly()) {
      ix->repair(false, false);
    } else {
      table.lockIndexes();
      struct Unlock {
        Table& t;
        ~Unlock() { t.unlockIndexes(); }
      } unlock{table};
      if (ix->changedOnDisk()) ix->load();
      ix->repair(true, false);
    }
  }
  return ix;
}

// Reads the whole file and checks, in turn, the magic, the size the header counts call for and the
// checksum before trusting any entry. For example, 2 fields, a key length of 10 and 3 entries need
// 32 + 22 + 3 × 14 + 4 = 100 bytes. Only the first load takes its key fields from the names in the
// file.
void Index::load() {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    failIndex(path_, err == ENOENT ? gen::kNoFile : gen::kOpen, "Index file cannot be opened", osCodeOfPathErrno(err, path_));
  }
  struct stat s {};
  fstat(fd, &s);
  std::string data(static_cast<size_t>(s.st_size), '\0');
  size_t done = 0;
  while (done < data.size()) {
    ssize_t r = ::pread(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  ::close(fd);
  // A short read, such as one from a file that shrank after fstat, is reported as a read failure
  // rather than as corruption.
  if (done != data.size()) failIndex(path_, gen::kRead, "Index file cannot be read");
  if (data.size() < kHeader + 4 || std::memcmp(data.data(), kMagic, 8) != 0)
    failIndex(path_, gen::kCorruption, "Not an index file of this engine");
  const uint32_t keyLen = get32(data, 12);
  const uint32_t entries = get32(data, 16);
  const uint32_t nFields = get32(data, 20);
  const size_t body = kHeader + nFields * kNameLen;
  const uint64_t need = body + uint64_t{entries} * (keyLen + 4) + 4;
  // The field count must lie between 1 and 64, and the size computed from the header must equal
  // the real size, so the entry loop below stays inside the buffer.
  if (nFields == 0 || nFields > 64 || need != data.size() ||
      get32(data, data.size() - 4) != fnv1a(data.data(), data.size() - 4))
    failIndex(path_, gen::kCorruption, "Index file is damaged");
  std::vector<std::string> names;
  for (uint32_t i = 0; i < nFields; ++i) {
    const char* p = data.data() + kHeader + i * kNameLen;
    names.emplace_back(p, strnlen(p, kNameLen));
  }
  if (parts_.empty()) resolveFields(names);
  if (static_cast<uint32_t>(keyLen_) != keyLen)
    failIndex(path_, gen::kCorruption, "Index file does not fit the fields of " + table_.path());
  entries_.clear();
  size_t pos = body;
  for (uint32_t i = 0; i < entries; ++i) {
    entries_.emplace_hint(entries_.end(), data.substr(pos, keyLen), get32(data, pos + keyLen));
    pos += keyLen + 4;
  }
  // The stamp comes from the same descriptor that was read, so changedOnDisk can tell whether the
  // file has been rewritten since.
  stamp_.ino = s.st_ino;
  stamp_.mtimeNs = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  stamp_.size = s.st_size;
}

// A save renames a new file into place, which changes the inode, so a different inode, nanosecond
// mtime or size means another save happened. A file that cannot be stat'ed counts as unchanged.
bool Index::changedOnDisk() const {
  struct stat s {};
  if (::stat(path_.c_str(), &s) != 0) return false;
  int64_t m = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  return s.st_ino != stamp_.ino || m != stamp_.mtimeNs || s.st_size != stamp_.size;
}

// Called after our own write, so that our own rename is not taken for another process's save; if
// stat fails, the old stamp stays.
void Index::rememberStamp() {
  struct stat s {};
  if (::stat(path_.c_str(), &s) != 0) return;
  stamp_.ino = s.st_ino;
  stamp_.mtimeNs = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  stamp_.size = s.st_size;
}

// Only shared tables can have other writers. pending_ is replayed in the order the changes were
// made, so this process's unsaved changes stay on top of what others saved.
bool Index::reloadIfChanged() {
  if (!table_.shared() || !changedOnDisk()) return false;
  load();
  for (auto& c : pending_) {
    if (c.add) entries_.insert(c.entry);
    else entries_.erase(c.entry);
  }
  return true;
}

// The notes are applied to this process's view only, without the index lock and without writing.
void Index::refresh() {
  if (reloadIfChanged()) repair(false, false);
}

// The journal sits beside the index: CUST.ntx has the journal CUST.ntj.
std::string Index::journalPath() const { return fs::path(path_).replace_extension(".ntj").string(); }

// Returns the notes in the order they were written, duplicates included. A missing journal gives
// no notes, and a read error ends the list early.
std::vector<uint32_t> Index::readJournal() const {
  std::vector<uint32_t> out;
  int fd = ::open(journalPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  std::string data;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // Whole numbers only: a note cut short was never followed by its record's write.
  for (size_t at = 0; at + 4 <= data.size(); at += 4) out.push_back(get32(data, at));
  return out;
}

// Appends one little-endian 4-byte record number. A read-only table never writes records, so it
// notes nothing.
void Index::noteChange(uint32_t recno) {
  if (table_.readOnly()) return;
  {
    table_.lockIndexes();
    struct Unlock {
      Table& t;
      ~Unlock() { t.unlockIndexes(); }
    } unlock{table_};
    // Appended under the index lock, as a save rewrites the journal under it.
    int fd = ::open(journalPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) failIndex(path_, gen::kWrite, "Index journal cannot be opened", osCodeOfPathErrno(errno, path_));
    std::string note(4, '\0');
    put32(note, 0, recno);
    ssize_t w;
    do w = ::write(fd, note.data(), note.size());
    while (w < 0 && errno == EINTR);
    // A short write that sets no errno is reported as lack of space.
    const int err = w < 0 ? errno : ENOSPC;
    ::close(fd);
    if (w != 4) failIndex(path_, gen::kWrite, "Index journal cannot be written", osCodeOfErrno(err));
  }
  killPoint("index.journal");
}

// Records that another process holds locked belong to live writers and are kept. For every other
// noted record, all entries with that number are dropped and one key is read fresh from the table,
// so a record noted five times is fixed once.
bool Index::repair(bool write, bool mustWrite) {
  const std::vector<uint32_t> notes = readJournal();
  std::set<uint32_t> fix, keep;
  for (uint32_t r : notes) (table_.lockedByOther(r) ? keep : fix).insert(r);
  if (!fix.empty()) {
    for (auto it = entries_.begin(); it != entries_.end();)
      it = fix.count(it->second) ? entries_.erase(it) : std::next(it);
    const uint32_t count = table_.recCount(true);
    std::vector<char> rec(static_cast<size_t>(table_.recordLength()));
    for (uint32_t r : fix) {
      if (r == 0 || r > count) continue;  // an append that died before its count
      table_.read(r, rec.data(), false);
      entries_.emplace(keyOf(rec.data()), r);
    }
  }
  if (!write) return !fix.empty();
  // save passes mustWrite because its own pending changes need writing even when no note has to be
  // fixed.
  if (mustWrite || !fix.empty()) {
    writeFile();
    killPoint("index.file");
  }
  if (notes.empty()) return !fix.empty();
  // The notes of live writers stay; a new journal replaces the old one whole, so a process
  // killed here leaves the old notes, which the next repair takes again.
  const std::string jp = journalPath();
  // When every note was settled, the journal is removed. When notes were kept and none was fixed,
  // the journal stays as it is.
  if (keep.empty()) {
    ::unlink(jp.c_str());
  } else if (!fix.empty()) {
    std::string data(keep.size() * 4, '\0');
    size_t at = 0;
    for (uint32_t r : keep) put32(data, (at += 4) - 4, r);
    const std::string tmp = jp + ".tmp";  // one name: see writeFile
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    if (fd >= 0) ::close(fd);
    if (!ok || ::rename(tmp.c_str(), jp.c_str()) != 0) {
      ::unlink(tmp.c_str());
      failIndex(path_, gen::kWrite, "Index journal cannot be written", osCodeOfErrno(errno));
    }
  }
  return !fix.empty();
}

// Changes entries_ at once and records the change in pending_, so reloadIfChanged can replay it
// over a file reloaded later.
void Index::update(uint32_t recno, const std::string* oldKey, const std::string& newKey) {
  if (oldKey) {
    entries_.erase({*oldKey, recno});
    pending_.push_back({false, {*oldKey, recno}});
  }
  entries_.emplace(newKey, recno);
  pending_.push_back({true, {newKey, recno}});
}

// Under the index lock: merge the file others saved, repair every note not held by a live writer,
// and write the file. pending_ is cleared only after this succeeds, so after a throw the changes
// wait for the next save.
void Index::save() {
  if (pending_.empty()) return;
  table_.lockIndexes();
  struct Unlock {
    Table& t;
    ~Unlock() { t.unlockIndexes(); }
  } unlock{table_};
  reloadIfChanged();  // others' changes first, ours on top
  // Our own notes are settled here (we hold those records), and so are a dead writer's.
  repair(true, true);
  pending_.clear();
}

void Index::writeFile() {
  const size_t body = kHeader + parts_.size() * kNameLen;
  std::string data(body + entries_.size() * (static_cast<size_t>(keyLen_) + 4) + 4, '\0');
  std::memcpy(data.data(), kMagic, 8);
  put32(data, 8, 1);
  put32(data, 12, static_cast<uint32_t>(keyLen_));
  put32(data, 16, static_cast<uint32_t>(entries_.size()));
  put32(data, 20, static_cast<uint32_t>(parts_.size()));
  for (size_t i = 0; i < parts_.size(); ++i) {
    const std::string& n = table_.fields()[static_cast<size_t>(parts_[i].field)].name;
    // Names are cut to 10 bytes so that a zero always ends the 11-byte slot, which load's strnlen
    // relies on.
    std::memcpy(data.data() + kHeader + i * kNameLen, n.data(), std::min(n.size(), kNameLen - 1));
  }
  size_t pos = body;
  for (auto& [key, recno] : entries_) {
    std::memcpy(data.data() + pos, key.data(), key.size());
    put32(data, pos + key.size(), recno);
    pos += key.size() + 4;
  }
  put32(data, pos, fnv1a(data.data(), pos));
  // A new file renamed over the old one: readers see the old or the new index, never half.
  // Every writer holds the index lock here, so one name serves them all, and what a writer
  // killed here leaves is overwritten by the next one instead of piling up a file per pid.
  const std::string tmp = path_ + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) failIndex(path_, gen::kCreate, "Index file cannot be created", osCodeOfPathErrno(errno, path_));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      int err = w < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      failIndex(path_, gen::kWrite, "Index file cannot be written", osCodeOfErrno(err));
    }
    done += static_cast<size_t>(w);
  }
  ::close(fd);
  // rename swaps the file in a single step. rememberStamp then records the new inode, so our own
  // save does not later look like a foreign one.
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    failIndex(path_, gen::kWrite, "Index file cannot be replaced", osCodeOfErrno(err));
  }
  rememberStamp();
}

}  // namespace xb::db
