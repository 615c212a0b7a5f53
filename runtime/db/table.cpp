/*
 * Holds the engine-neutral parts of Table: its failure helper, the fallback for field kinds an
 * engine does not handle, and checkStructure, which normalises a field list and rejects bad ones
 * before an engine creates the table.
 */
#include "db/table.h"

#include <cctype>
#include <set>

#include "core/errcodes.h"
#include "core/text.h"

namespace xb::db {

// Every engine failure carries the table's path and engine name, so work-area code can build the
// run-time error without knowing which engine failed.
void Table::fail(int genCode, std::string description, int osCode, bool canRetry) const {
  throw DbFailure{genCode, osCode, std::move(description), path_, engine(), canRetry};
}

// Fallback for engines without extra field kinds: the value is always NIL, and with raise a
// corruption failure naming field, record and table is thrown instead of returning false.
bool Table::readOther(size_t index, const char*, uint32_t recno, Value& out, bool raise) {
  out = Value();
  if (raise)
    fail(gen::kCorruption, "Field " + fields_[index].name + " of record " + std::to_string(recno) + " cannot be read: " + path_);
  return false;
}

// Fallback for engines without extra field kinds: any write of such a field throws an unsupported
// failure.
void Table::writeOther(size_t index, char*, uint32_t, const Value&) {
  fail(gen::kUnsupported, "Field " + fields_[index].name + " cannot be written: " + path_);
}

void checkStructure(std::vector<FieldDef>& fields, const std::string& file, const char* engine) {
  auto bad = [&](int gen, const std::string& what) {
    throw DbFailure{gen, 0, what + " (" + file + ")", file, engine, false};
  };
  // An empty structure is rejected before any other check.
  if (fields.empty()) bad(gen::kArgument, "A table needs at least one field");
  std::set<std::string, ILess> names;
  // Byte 0 of each record is the delete flag, so the first field starts at offset 1.
  int offset = 1;
  for (auto& f : fields) {
    // Names are upper-cased first, so the length check and the case-insensitive duplicate check
    // both see the stored form.
    f.name = cpUpper(f.name);
    if (f.name.empty() || f.name.size() > 10) bad(gen::kArgument, "Field name \"" + f.name + "\" must have 1 to 10 characters");
    // The c >= 128 test rejects bytes that isalnum may accept as letters under some locales.
    for (unsigned char c : f.name)
      if (!(std::isalnum(c) || c == '_') || c >= 128)
        bad(gen::kArgument, "Field name \"" + f.name + "\" may only hold letters A-Z, digits and _");
    if (std::isdigit(static_cast<unsigned char>(f.name[0]))) bad(gen::kArgument, "Field name \"" + f.name + "\" must not start with a digit");
    if (!names.insert(f.name).second) bad(gen::kArgument, "Field " + f.name + " appears twice");
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    switch (f.type) {
      case 'C':
        if (f.len < 1 || f.len > 254) bad(gen::kArgument, "Field " + f.name + ": a character field holds 1 to 254 characters");
        f.dec = 0;
        break;
      case 'N':
      case 'F':
        // F is stored as N, so the structure only ever holds N for numbers.
        f.type = 'N';
        if (f.len < 1 || f.len > 20) bad(gen::kArgument, "Field " + f.name + ": a numeric field is 1 to 20 wide");
        // The decimals need room for the point and a digit before it: width 5 allows at most 3
        // decimals, while 0 decimals fit any width.
        if (f.dec < 0 || (f.dec > 0 && f.dec > f.len - 2)) bad(gen::kArgument, "Field " + f.name + ": the decimals do not fit the width");
        break;
      case 'D': f.len = 8; f.dec = 0; break;
      case 'L': f.len = 1; f.dec = 0; break;
      case 'M':
        // Memo fields need a memo file beside the table: DBF tables only.
        if (std::string_view(engine) != "DBFDBE") bad(gen::kUnsupported, "Field " + f.name + ": memo fields are not supported");
        // A memo field always takes a width of 10 in the record, whatever width was asked for.
        f.len = 10;
        f.dec = 0;
        break;
      default:
        bad(gen::kArgument, "Field " + f.name + ": unknown field type \"" + std::string(1, f.type) + "\"");
    }
    f.offset = offset;
    offset += f.len;
  }
  // offset ends one past the last field, which is the record length with its delete flag: fields
  // of 10 and 8 give 19.
  if (offset > 65535) bad(gen::kArgument, "The record is longer than 65535 bytes");
}

}  // namespace xb::db
