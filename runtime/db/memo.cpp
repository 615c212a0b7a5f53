/*
 * Reads and appends memo texts in the block-structured memo files of dBase III, dBase IV and
 * FoxPro tables. open checks the header and takes the block size from where each layout keeps it;
 * read turns a block number into the memo's text. write formats a memo, stores it at the header's
 * next free block and advances that header; create makes a file that holds only the header.
 * Writers of a shared file serialize block allocation with a byte lock far past the end of the
 * file, and each open descriptor holds another such byte for as long as it is open.
 */
#include "db/memo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/errcodes.h"
#include "core/system.h"

namespace xb::db {
namespace {

namespace fs = std::filesystem;

// Every memo file begins with a 512-byte header, so the first usable block is 512 divided by the
// block size, rounded up: block 1 for 512-byte blocks, block 8 for 64-byte blocks.
constexpr uint32_t kHeaderSize = 512;
// Writers of a shared memo file take this byte while they allocate blocks; like the
// table's locks it lies far beyond any file's end.
constexpr off_t kMemoAllocByte = (off_t{1} << 40) - 4;
// Locked at each open: read-locked when the table is shared or read-only, write-locked otherwise.
constexpr off_t kMemoOpenByte = (off_t{1} << 40) - 1;

// FoxPro keeps the next free block in its header, and the numbers in its block headers,
// big-endian; the dBase layouts keep theirs little-endian.
uint32_t le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint32_t be32(const unsigned char* p) {
  return uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
}
void putLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putBe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<unsigned char>(v >> (8 * i));
}

// Locks one byte with an open-file-description lock, which belongs to this descriptor and is
// released when it closes; with wait it blocks until the lock is granted. Interrupts are retried.
// Any other failure, such as a conflict without wait, returns false with errno set.
bool lockByte(int fd, short type, off_t at, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Writes all len bytes at off and retries interrupts; a write of 0 bytes sets ENOSPC, so callers
// always have an errno to report.
bool writeAll(int fd, const void* buf, size_t len, off_t off) {
  auto* p = static_cast<const char*>(buf);
  while (len > 0) {
    ssize_t n = ::pwrite(fd, p, len, off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
    off += n;
  }
  return true;
}

// Returns the count of bytes read, which is below len only at end of file, or -1 on an error.
ssize_t readAll(int fd, void* buf, size_t len, off_t off) {
  auto* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd, p + done, len - done, off + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

const char* layoutName(MemoLayout l) {
  switch (l) {
    case MemoLayout::Dbase3: return "dBase III";
    case MemoLayout::Dbase4: return "dBase IV";
    case MemoLayout::FoxPro: return "FoxPro";
    default: return "no";
  }
}

}  // namespace

// Prefers an existing file with the lower-case extension, then one with the upper-case extension,
// and otherwise names the lower-case one. For the FoxPro table cust.dbf that gives cust.fpt, or
// cust.FPT if only that file exists.
std::string memoPathOf(const std::string& table, MemoLayout layout) {
  const bool fox = layout == MemoLayout::FoxPro;
  fs::path p(table);
  std::error_code ec;
  for (const char* ext : {fox ? ".fpt" : ".dbt", fox ? ".FPT" : ".DBT"}) {
    fs::path m = fs::path(p).replace_extension(ext);
    if (fs::exists(m, ec)) return m.string();
  }
  return fs::path(p).replace_extension(fox ? ".fpt" : ".dbt").string();
}

// With a place, the message names the memo's field, record and table; without one, as during open,
// it gives only the error and the path.
void MemoFile::fail(int gen, const std::string& what, const MemoPlace* where, int os) const {
  std::string text;
  if (where)
    text = "Memo of field " + where->field + " of record " + std::to_string(where->recno) + " in table " + where->table +
           ": " + what + " (" + path_ + ")";
  else
    text = what + ": " + path_;
  throw DbFailure{gen, os, std::move(text), path_, "DBFDBE", false};
}

std::unique_ptr<MemoFile> MemoFile::open(const std::string& path, MemoLayout layout, bool writable, bool shared,
                                         bool durable) {
  std::unique_ptr<MemoFile> m(new MemoFile());
  m->path_ = path;
  m->layout_ = layout;
  m->shared_ = shared;
  m->durable_ = durable;
  // When the file may not be written, it is opened read-only instead, so its memos can still be
  // read.
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0 && writable && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) m->fail(gen::kNoFile, "The memo file of the table is missing", nullptr, oscode::kFileNotFound);
    m->fail(gen::kOpen, "The memo file cannot be opened", nullptr, osCodeOfErrno(err));
  }
  m->fd_ = fd;
  // Held like the table's own open lock, so the memo file is in use exactly as long.
  lockByte(fd, shared || !writable ? F_RDLCK : F_WRLCK, kMemoOpenByte, false);
  unsigned char h[kHeaderSize];
  if (readAll(fd, h, kHeaderSize, 0) != static_cast<ssize_t>(kHeaderSize))
    m->fail(gen::kCorruption, "The memo file is shorter than its header", nullptr);
  // dBase III blocks are always 512 bytes. dBase IV stores the size little-endian in bytes 20 and
  // 21, and FoxPro big-endian in bytes 6 and 7, so the FoxPro header that create writes gives 64.
  switch (layout) {
    case MemoLayout::Dbase3: m->blockSize_ = 512; break;
    case MemoLayout::Dbase4: m->blockSize_ = uint32_t{h[20]} | uint32_t{h[21]} << 8; break;
    case MemoLayout::FoxPro: m->blockSize_ = uint32_t{h[6]} << 8 | uint32_t{h[7]}; break;
    case MemoLayout::None: break;
  }
  if (m->blockSize_ == 0)
    m->fail(gen::kCorruption,
            std::string("The ") + layoutName(layout) + " memo file's header gives the block size 0", nullptr);
  return m;
}

MemoFile::~MemoFile() { close(); }

void MemoFile::close() {
  if (fd_ >= 0) ::close(fd_);  // drops the locks too
  fd_ = -1;
}

// Checks that the block lies past the header and starts inside the file, then reads up to 4 KiB
// from it. A dBase III memo runs to the first 0x1A byte. The other layouts start with an 8-byte
// block header whose length is checked against the bytes left in the file before the rest is read.
std::string MemoFile::read(uint32_t block, const MemoPlace& where) const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) fail(gen::kRead, "the memo file's size cannot be read", &where, osCodeOfErrno(errno));
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t firstBlock = (kHeaderSize + blockSize_ - 1) / blockSize_;
  const uint64_t at = uint64_t{block} * blockSize_;
  if (block < firstBlock)
    fail(gen::kCorruption, "block " + std::to_string(block) + " lies inside the memo file's header", &where);
  if (at >= size)
    fail(gen::kCorruption, "block " + std::to_string(block) + " lies beyond the end of the memo file (" +
                               std::to_string(size) + " bytes)", &where);
  auto readExact = [&](void* dst, size_t n, uint64_t off) {
    ssize_t got = readAll(fd_, dst, n, static_cast<off_t>(off));
    if (got < 0) fail(gen::kRead, "the memo cannot be read", &where, osCodeOfErrno(errno));
    if (static_cast<size_t>(got) != n) fail(gen::kCorruption, "the memo is cut off by the end of the memo file", &where);
  };
  // One read of the first few KiB holds most memos whole, with their block header.
  char first[4096];
  const size_t firstLen = static_cast<size_t>(std::min<uint64_t>(sizeof first, size - at));
  readExact(first, firstLen, at);
  std::string out;
  if (layout_ == MemoLayout::Dbase3) {
    // Text up to the end mark 0x1A.
    if (firstLen >= 4 && std::memcmp(first, "\xFF\xFF\x08\x00", 4) == 0)
      fail(gen::kCorruption, "block " + std::to_string(block) +
                                 " starts with a dBase IV block header, but the table is of dBase III", &where);
    const char* chunk = first;
    size_t n = firstLen;
    std::string more;
    // Further chunks of up to 64 KiB are read until an end mark turns up or the file ends.
    for (uint64_t off = at + firstLen;;) {
      if (const void* end = std::memchr(chunk, 0x1A, n)) {
        out.append(chunk, static_cast<size_t>(static_cast<const char*>(end) - chunk));
        return out;
      }
      out.append(chunk, n);
      if (off >= size) return out;  // the last memo of a file may end with the file
      n = static_cast<size_t>(std::min<uint64_t>(uint64_t{64} * 1024, size - off));
      more.resize(n);
      readExact(more.data(), n, off);
      chunk = more.data();
      off += n;
    }
  }
  if (firstLen < 8) fail(gen::kCorruption, "block " + std::to_string(block) + " is cut off by the end of the memo file", &where);
  const auto* bh = reinterpret_cast<const unsigned char*>(first);
  uint64_t len = 0;
  if (layout_ == MemoLayout::Dbase4) {
    if (std::memcmp(bh, "\xFF\xFF\x08\x00", 4) != 0)
      fail(gen::kCorruption, "block " + std::to_string(block) +
                                 " has no dBase IV block header (a memo file of another layout?)", &where);
    const uint32_t total = le32(bh + 4);  // counts the 8 bytes of the block header
    if (total < 8)
      fail(gen::kCorruption, "block " + std::to_string(block) + " gives the length " + std::to_string(total), &where);
    len = total - 8;
  } else {
    // FoxPro block types 0 to 2 are accepted and all read the same way; a larger type means the
    // file does not have FoxPro layout.
    const uint32_t type = be32(bh);
    if (type > 2)
      fail(gen::kCorruption, "block " + std::to_string(block) + " has the type " + std::to_string(type) +
                                 " (no FoxPro memo block; a memo file of another layout?)", &where);
    len = be32(bh + 4);
  }
  // firstLen is at least 8 here, so size - at - 8 cannot wrap around; a larger length would reach
  // past the end of the file.
  if (len > size - at - 8)
    fail(gen::kCorruption, "block " + std::to_string(block) + " claims " + std::to_string(len) +
                               " bytes, more than the memo file holds behind it", &where);
  // The part of the memo that the first read already holds is copied, and only the rest is read
  // again.
  const size_t inFirst = static_cast<size_t>(std::min<uint64_t>(len, firstLen - 8));
  out.assign(first + 8, inFirst);
  if (len > inFirst) {
    out.resize(static_cast<size_t>(len));
    readExact(out.data() + inFirst, static_cast<size_t>(len) - inFirst, at + 8 + inFirst);
  }
  return out;
}

// Takes the next free block from the header's first 4 bytes. It is accepted only if it lies
// between the first block past the header and the block just after the file's last block, counting
// a partial block as whole. For example, a dBase III file holding only its 512-byte header has one
// block: a stored 0 becomes 1, 1 is accepted and 2 fails.
uint32_t MemoFile::nextFree(const MemoPlace& where) const {
  unsigned char h[4];
  if (readAll(fd_, h, 4, 0) != 4) fail(gen::kRead, "the memo file's header cannot be read", &where, osCodeOfErrno(errno));
  uint32_t next = layout_ == MemoLayout::FoxPro ? be32(h) : le32(h);
  struct stat st {};
  if (fstat(fd_, &st) != 0) fail(gen::kRead, "the memo file's size cannot be read", &where, osCodeOfErrno(errno));
  const uint64_t first = (kHeaderSize + blockSize_ - 1) / blockSize_;
  const uint64_t blocksInFile = (static_cast<uint64_t>(st.st_size) + blockSize_ - 1) / blockSize_;
  // dBase III files start at block 1 with a next-block of 0 or 1; anything else inside the
  // header, or beyond the file's last block, is a header we do not write after.
  if (next < first && layout_ == MemoLayout::Dbase3 && next <= 1) next = 1;
  if (next < first || next > std::max(blocksInFile, first))
    fail(gen::kCorruption, "the memo file's header names block " + std::to_string(next) +
                               " as the next free one, which does not fit the file (" +
                               std::to_string(st.st_size) + " bytes); nothing was written", &where);
  return next;
}

// dBase III text gets two 0x1A end marks. dBase IV gets an 8-byte header whose length counts the
// header itself. FoxPro gets an 8-byte header with type 1 and the text length. The result is
// padded with zeros to whole blocks: for example, 100 bytes of FoxPro text take 108 bytes, which
// with 64-byte blocks fill 2 blocks, 128 bytes.
uint32_t MemoFile::write(std::string_view data, const MemoPlace& where) {
  // A dBase III memo stores no length, so an 0x1A inside the text would cut the memo short when it
  // is read back.
  if (layout_ == MemoLayout::Dbase3 && data.find('\x1A') != std::string_view::npos)
    throw DbFailure{gen::kDataType, 0,
                    "Text for memo field " + where.field + " of record " + std::to_string(where.recno) + " in table " +
                        where.table + " holds the character 0x1A, which ends a memo in a dBase III memo file",
                    path_, "DBFDBE", false};
  std::string block;
  switch (layout_) {
    case MemoLayout::Dbase3:
      block.assign(data);
      block += "\x1A\x1A";
      break;
    case MemoLayout::Dbase4: {
      unsigned char h[8] = {0xFF, 0xFF, 0x08, 0x00};
      putLe32(h + 4, static_cast<uint32_t>(data.size() + 8));
      block.assign(reinterpret_cast<char*>(h), 8);
      block += data;
      block += '\x1F';  // what dBase IV leaves behind a memo; some readers stop there
      break;
    }
    case MemoLayout::FoxPro: {
      unsigned char h[8];
      putBe32(h, 1);  // text
      putBe32(h + 4, static_cast<uint32_t>(data.size()));
      block.assign(reinterpret_cast<char*>(h), 8);
      block += data;
      break;
    }
    case MemoLayout::None: break;
  }
  const size_t blocks = (block.size() + blockSize_ - 1) / blockSize_;
  block.resize(blocks * blockSize_, '\0');

  // The guard releases the allocation byte when write returns or throws, but only once the lock
  // has been taken.
  struct Unlock {
    int fd;
    bool held;
    ~Unlock() {
      if (held) lockByte(fd, F_UNLCK, kMemoAllocByte, false);
    }
  } guard{fd_, false};
  if (shared_) {
    if (!lockByte(fd_, F_WRLCK, kMemoAllocByte, true))
      fail(gen::kLock, "the memo file cannot be locked for writing", &where, osCodeOfErrno(errno));
    guard.held = true;
  }
  // Read under the allocation lock, so two writers of a shared file do not take the same blocks.
  const uint32_t at = nextFree(where);
  // Block numbers are stored in 32 bits, so a memo that would reach past block 0xFFFFFFFF is
  // refused before anything is written.
  if (uint64_t{at} + blocks > 0xFFFFFFFFu) fail(gen::kWrite, "the memo file is full", &where);
  // The memo first, then the header's next block: a writer killed in between leaves blocks
  // nobody points to, which the next writer takes again.
  if (!writeAll(fd_, block.data(), block.size(), static_cast<off_t>(uint64_t{at} * blockSize_)))
    fail(gen::kWrite, "the memo cannot be written", &where, osCodeOfErrno(errno));
  unsigned char h[4];
  const uint32_t next = at + static_cast<uint32_t>(blocks);
  if (layout_ == MemoLayout::FoxPro) putBe32(h, next);
  else putLe32(h, next);
  if (!writeAll(fd_, h, 4, 0)) fail(gen::kWrite, "the memo file's header cannot be written", &where, osCodeOfErrno(errno));
  // With durable set, the memo and the header reach the disk before the block number is returned.
  if (durable_ && fdatasync(fd_) != 0) fail(gen::kWrite, "the memo cannot be written to the disk", &where, osCodeOfErrno(errno));
  return at;
}

// The FoxPro header names block 8 (512 / 64) as the first free block and sets 64-byte blocks; the
// dBase header names block 1.
void MemoFile::create(const std::string& path, MemoLayout layout) {
  unsigned char h[kHeaderSize] = {};
  if (layout == MemoLayout::FoxPro) {
    putBe32(h, kHeaderSize / 64);
    h[6] = 0;
    h[7] = 64;
  } else {
    putLe32(h, 1);
    h[16] = 0x03;
  }
  // Lack of space, a quota or a file size limit is reported as a write failure, and any other
  // error as a create failure.
  auto failCreate = [&](int err) {
    throw DbFailure{err == ENOSPC || err == EDQUOT || err == EFBIG ? gen::kWrite : gen::kCreate, osCodeOfErrno(err),
                    "Memo file cannot be created: " + path, path, "DBFDBE", true};
  };
  // The header is written under a name that carries this process's id and then renamed into place,
  // so the path never holds a half-written header and two processes creating the file at once do
  // not share a temporary file.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) failCreate(errno);
  if (!writeAll(fd, h, sizeof h, 0)) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    failCreate(err);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    failCreate(err);
  }
}

}  // namespace xb::db
