// Field types of DBF tables beyond C, N, D and L: memos (M, and the binary G, P, B of
// dBase), and Visual FoxPro's I, B, Y, T, +, V and Q.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <cmath>
#include <cstring>

#include "core/date.h"
#include "core/errcodes.h"
#include "db/dbf.h"

namespace xb::db {
namespace {

// Reads four bytes as an unsigned little-endian number, low byte first; going through unsigned
// char keeps bytes of 0x80 and up from sign-extending, so the bytes 01 02 00 00 give 513.
uint32_t le32(const char* p) {
  auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{u[0]} | uint32_t{u[1]} << 8 | uint32_t{u[2]} << 16 | uint32_t{u[3]} << 24;
}
// The inverse of le32: writes the low byte first, so 513 becomes 01 02 00 00.
void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
// Builds the value from the last byte down, shifting left by 8 each step, so p[0] ends lowest; the
// final cast gives negative Y amounts their two's-complement sign.
int64_t le64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return static_cast<int64_t>(v);
}
void put64(char* p, int64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
}

// Fields whose bytes hold binary numbers, not text: blankRecord fills them with zeros instead of
// spaces. B is a binary double only in Visual FoxPro, and an M, G or P field of length 4 holds a
// binary block number.
bool binaryField(const FieldDef& f, bool vfp) {
  switch (f.type) {
    case 'I': case '+': case 'Y': case 'T': case 'Q': return true;
    case 'B': return vfp;
    case 'M': case 'G': case 'P': return f.len == 4;
    default: return false;
  }
}

// B is a memo only outside Visual FoxPro, where it holds a double instead.
bool isMemo(const FieldDef& f, bool vfp) {
  return f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && !vfp);
}

// A T value's second word counts milliseconds since midnight and must stay below this.
constexpr int64_t kMsPerDay = 86400000;

// "YYYY-MM-DD hh:mm:ss.fff" (also without the milliseconds, the seconds or the time) into a
// day number and milliseconds; false when the text is no such moment.
bool parseDateTime(std::string_view s, int32_t& day, int64_t& ms) {
  // Parses exactly n digits at `at`; fails when the text is too short, or when from_chars meets a
  // non-digit before the end.
  auto num = [&](size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + n, out);
    return ec == std::errc() && p == s.data() + at + n;
  };
  int y, mo, d, h = 0, mi = 0, se = 0, f = 0;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d)) return false;
  // Only the lengths 10, 16, 19 and 23 pass: date, then minutes, seconds and milliseconds added in
  // turn, each with its separator checked.
  if (s.size() > 10) {
    if (s.size() < 16 || s[10] != ' ' || s[13] != ':' || !num(11, 2, h) || !num(14, 2, mi)) return false;
    if (s.size() > 16 && (s.size() < 19 || s[16] != ':' || !num(17, 2, se))) return false;
    if (s.size() > 19 && (s.size() != 23 || s[19] != '.' || !num(20, 3, f))) return false;
  }
  // A coarse range check; the round trip below rejects days that the month lacks.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return false;
  day = dayNumber(y, mo, d);
  const Ymd back = ymdOf(day);
  // A date that does not come back unchanged from its day number is no real date, so it is refused
  // rather than stored.
  if (back.year != y || back.month != mo || back.day != d) return false;
  // 01:02:03.004 gives ((1*60+2)*60+3)*1000+4 = 3723004.
  ms = ((int64_t{h} * 60 + mi) * 60 + se) * 1000 + f;
  return true;
}

}  // namespace

// Names the field, the record and the table in the message, so a corrupt value can be found in the
// file.
void DbfTable::failField(int gen, const FieldDef& f, uint32_t recno, const std::string& what) const {
  fail(gen, "Field " + f.name + " of record " + std::to_string(recno) + " " + what + ": " + path_);
}

// Spaces for text fields first, then zeros over binary fields and the null flags; the order
// matters, as the second pass overwrites parts of the first.
void DbfTable::blankRecord(char* rec) const {
  std::memset(rec, ' ', static_cast<size_t>(recLen_));
  for (const FieldDef& f : fields_)
    if (binaryField(f, vfp_)) std::memset(rec + f.offset, 0, static_cast<size_t>(f.len));
  if (nullLen_) std::memset(rec + nullOffset_, 0, static_cast<size_t>(nullLen_));
  // An empty V or Q value: length 0 in its last byte.
  for (const FieldDef& f : fields_)
    if (f.varBit >= 0) {
      // Sets the variable-length bit, so the last byte counts as the length, and that length is 0.
      rec[nullOffset_ + f.varBit / 8] = static_cast<char>(rec[nullOffset_ + f.varBit / 8] | 1 << (f.varBit % 8));
      rec[f.offset + f.len - 1] = 0;
    }
}

// The memo block a record points to; 0 for none. False when the field holds no block number.
bool DbfTable::memoBlock(const FieldDef& f, const char* raw, uint32_t& block) const {
  // A 4-byte field holds the block number in binary; any other width holds decimal digits padded
  // with spaces or NULs, so "   12 " gives block 12 and an all-blank field gives 0.
  if (f.len == 4) {
    block = le32(raw);
    return true;
  }
  size_t b = 0, e = static_cast<size_t>(f.len);
  while (b < e && (raw[b] == ' ' || raw[b] == '\0')) ++b;
  while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0')) --e;
  block = 0;
  if (b == e) return true;
  // from_chars into uint32_t refuses signs, stray characters and numbers too large, so a garbled
  // field is reported, not misread.
  auto [p, ec] = std::from_chars(raw + b, raw + e, block);
  return ec == std::errc() && p == raw + e;
}

// The switch decodes the binary Visual FoxPro types itself; M, G, P and non-VFP B fall through to
// the memo path. With raise false a bad value returns false with out cleared instead of failing.
bool DbfTable::readOther(size_t index, const char* rec, uint32_t recno, Value& out, bool raise) {
  const FieldDef& f = fields_[index];
  const char* raw = rec + f.offset;
  auto bad = [&](const std::string& what) {
    if (raise) failField(gen::kCorruption, f, recno, what);
    out = Value();
    return false;
  };
  // V and Q: the bit says the value is shorter than the field, its length in the last byte.
  auto varLength = [&]() -> size_t {
    // With the bit clear the value fills the whole field; with it set the last byte holds the
    // length, so a field of 10 ending in byte 3 yields 3 bytes.
    if (f.varBit < 0 || !(static_cast<unsigned char>(rec[nullOffset_ + f.varBit / 8]) >> (f.varBit % 8) & 1))
      return static_cast<size_t>(f.len);
    return static_cast<unsigned char>(raw[f.len - 1]);
  };
  switch (f.type) {
    case 'I':
    case '+':
      // The cast to int32_t restores the sign; shown 11 wide with no decimals.
      out.assignNumber(Number{static_cast<double>(static_cast<int32_t>(le32(raw))), 11, 0});
      return true;
    case 'Y':
      // Y stores the amount times 10000, so a stored 12345 reads as 1.2345 with 4 decimals.
      out.assignNumber(Number{static_cast<double>(le64(raw)) / 10000.0, 20, 4});
      return true;
    case 'B':
      if (vfp_) {
        double v;
        std::memcpy(&v, raw, 8);
        // NaN and infinity are refused as corruption.
        if (!std::isfinite(v)) return bad("holds no number");
        out.assignNumber(Number{v, 20, static_cast<int16_t>(f.dec)});
        return true;
      }
      break;
    case 'T': {
      const uint32_t jd = le32(raw);
      const uint32_t ms = le32(raw + 4);
      // Both words zero, or eight spaces, mean an empty timestamp and read as empty text.
      if ((jd == 0 && ms == 0) || std::all_of(raw, raw + 8, [](char c) { return c == ' '; })) {
        out.assignText("");
        return true;
      }
      if (jd < 1721426 || jd > 5373484 || ms >= kMsPerDay) return bad("holds no date and time");
      const Ymd d = ymdOf(static_cast<int32_t>(jd));
      char t[32];
      // ms 3723004 prints as 01:02:03.004.
      std::snprintf(t, sizeof t, "%04d-%02d-%02d %02u:%02u:%02u.%03u", d.year, d.month, d.day, ms / 3600000,
                    ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
      out.assignText(t);
      return true;
    }
    case 'V': {
      const size_t n = varLength();
      // A length byte can claim more than the field holds; that is corruption.
      if (n > static_cast<size_t>(f.len)) return bad("gives a length beyond the field");
      codePage().decode(std::string_view(raw, n), memoScratch_);
      out.assignText(memoScratch_);
      return true;
    }
    case 'Q': {
      const size_t n = varLength();
      if (n > static_cast<size_t>(f.len)) return bad("gives a length beyond the field");
      out.assignText(std::string_view(raw, n));
      return true;
    }
  }
  // Any type reaching here that is no memo cannot be decoded.
  if (!isMemo(f, vfp_)) return bad("has a type that cannot be read");
  uint32_t block = 0;
  if (!memoBlock(f, raw, block)) return bad("holds no memo block number: \"" + std::string(raw, static_cast<size_t>(f.len)) + "\"");
  if (block == 0) {
    out.assignText("");
    return true;
  }
  // Without a memo file the stored reason is reported under its own error code.
  if (!memo_) {
    if (raise) failField(memoProblemGen_, f, recno, "cannot be read: " + memoProblem_);
    return false;
  }
  try {
    const std::string data = memo_->read(block, MemoPlace{path_, f.name, recno});
    if (f.type == 'M') {
      codePage().decode(data, memoScratch_);
      out.assignText(memoScratch_);
    } else {
      out.assignText(data);  // binary: as the file holds it
    }
  } catch (const DbFailure&) {
    if (raise) throw;
    return false;
  }
  return true;
}

void DbfTable::writeOther(size_t index, char* rec, uint32_t recno, const Value& v) {
  const FieldDef& f = fields_[index];
  char* raw = rec + f.offset;
  auto wrongType = [&](const char* want) {
    fail(gen::kDataType, "Field " + f.name + " takes " + want + ", not a value of type " + ValType(v) + ": " + path_);
  };
  auto tooWide = [&](const std::string& what) { fail(gen::kDataWidth, what + " for field " + f.name + ": " + path_); };
  switch (f.type) {
    case 'I': {
      if (!v.isNum()) wrongType("a number");
      // Rounds before the range check, so 2.5 stores 3; NaN fails the check because every
      // comparison with it is false.
      const double r = std::round(v.num());
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) tooWide("Number is out of the range of an integer");
      put32(raw, static_cast<uint32_t>(static_cast<int32_t>(r)));
      return;
    }
    case '+':
      fail(gen::kUnsupported, "Field " + f.name + " is numbered by the table and cannot be written: " + path_);
    case 'Y': {
      if (!v.isNum()) wrongType("a number");
      // 1.23456 becomes 12345.6, rounded to 12346; the bound keeps the result within int64_t.
      const double r = std::round(v.num() * 10000.0);
      if (!(std::fabs(r) < 9.2e18)) tooWide("Amount is out of the range of a currency value");
      put64(raw, static_cast<int64_t>(r));
      return;
    }
    case 'T': {
      // A date value stores its day with 0 milliseconds; empty or blank text leaves both words 0,
      // which readOther reads back as empty.
      int32_t day = 0;
      int64_t ms = 0;
      if (v.isDate()) {
        day = v.date();
      } else if (v.isChar()) {
        std::string_view s = v.str();
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        if (!s.empty() && !parseDateTime(s, day, ms))
          fail(gen::kDataType, "Field " + f.name + " takes a date and time as \"YYYY-MM-DD hh:mm:ss.fff\", not \"" +
                                   std::string(s) + "\": " + path_);
      } else {
        wrongType("a date or a text \"YYYY-MM-DD hh:mm:ss.fff\"");
      }
      put32(raw, static_cast<uint32_t>(day));
      put32(raw + 4, static_cast<uint32_t>(ms));
      return;
    }
    case 'V':
    case 'Q': {
      if (!v.isChar()) wrongType("a text");
      // V is encoded through the table's code page, which can fail; Q keeps the bytes as given.
      std::optional<std::string> enc = f.type == 'V' ? codePage().encode(v.str()) : std::string(v.str());
      if (!enc) fail(gen::kDataType, "Text for field " + f.name + " holds characters that code page " + codePage().name() + " cannot store: " + path_);
      const size_t n = enc->size();
      if (n > static_cast<size_t>(f.len)) tooWide("Text of " + std::to_string(n) + " bytes is too wide");
      std::memcpy(raw, enc->data(), n);
      // V pads with spaces, Q with zeros.
      std::memset(raw + n, f.type == 'V' ? ' ' : 0, static_cast<size_t>(f.len) - n);
      if (f.varBit >= 0) {
        auto& b = reinterpret_cast<unsigned char&>(rec[nullOffset_ + f.varBit / 8]);
        const unsigned mask = 1u << (f.varBit % 8);
        // A 3-byte value in a 10-byte field sets the bit and puts 3 in the last byte; a value
        // filling the field clears the bit so all bytes count.
        if (n < static_cast<size_t>(f.len)) {
          b = static_cast<unsigned char>(b | mask);
          raw[f.len - 1] = static_cast<char>(n);
        } else {
          b = static_cast<unsigned char>(b & ~mask);
        }
      }
      return;
    }
    case 'B':
      if (vfp_) {
        if (!v.isNum()) wrongType("a number");
        const double d = v.num();
        std::memcpy(raw, &d, 8);
        return;
      }
      break;
  }
  // Non-VFP B, G and P memos can be read but not written.
  if (f.type != 'M') fail(gen::kUnsupported, "Binary memo field " + f.name + " cannot be written: " + path_);
  if (!v.isChar()) wrongType("a text");
  if (!memo_) fail(gen::kTableReadOnly, readOnlyReason_);
  auto enc = codePage().encode(v.str());
  if (!enc) fail(gen::kDataType, "Text for memo field " + f.name + " holds characters that code page " + codePage().name() + " cannot store: " + path_);
  uint32_t block = 0;
  // Empty text takes no block and leaves block 0, which reads back as an empty memo.
  if (!enc->empty()) block = memo_->write(*enc, MemoPlace{path_, f.name, recno});
  if (f.len == 4) {
    put32(raw, block);
  } else if (block == 0) {
    std::memset(raw, ' ', static_cast<size_t>(f.len));
  } else {
    char t[16];
    // Writes the block right-aligned in the field's width, so block 12 in a 10-byte field becomes
    // eight spaces then "12".
    std::snprintf(t, sizeof t, "%*u", f.len, block);
    std::memcpy(raw, t, static_cast<size_t>(f.len));
  }
}

}  // namespace xb::db
