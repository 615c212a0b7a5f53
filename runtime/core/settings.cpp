/*
 * Keeps the runtime's global settings as a table of the known numbers with their kind and start
 * value, plus a value array indexed by setting number that is filled from that table on first use.
 * Set checks the number against the table and the new value against the entry's kind; a value of
 * the wrong kind raises a warning and the setting keeps its value. File settings store the name
 * only after the output module has opened the file. The typed readers and resetSettings work on
 * the same array.
 */
#include "core/settings.h"

#include <array>
#include <vector>

#include "core/error.h"
#include "core/output.h"

namespace xb {
namespace {

enum class Kind { Flag, Number, Text, File };

struct Entry {
  Kind kind;
  Value initial;
};

// Settings the runtime knows; a number without an entry does not exist.
const std::vector<std::pair<int, Entry>>& table() {
  static const std::vector<std::pair<int, Entry>> t = {
      {set::kExact, {Kind::Flag, false}},
      {set::kDecimals, {Kind::Number, 2}},
      {set::kDateFormat, {Kind::Text, "mm/dd/yy"}},
      {set::kEpoch, {Kind::Number, 1900}},
      {set::kExclusive, {Kind::Flag, true}},
      {set::kConsole, {Kind::Flag, true}},
      {set::kAlternate, {Kind::Flag, false}},
      {set::kAltFile, {Kind::File, ""}},
      {set::kDevice, {Kind::Text, "SCREEN"}},
      {set::kExtra, {Kind::Flag, false}},
      {set::kExtraFile, {Kind::File, ""}},
      {set::kPrinter, {Kind::Flag, false}},
      {set::kPrintFile, {Kind::File, ""}},
      {set::kInsert, {Kind::Flag, false}},
      {set::kCentury, {Kind::Flag, false}},
      {set::kDbOption, {Kind::Number, 0}},
      {set::kLockWait, {Kind::Number, 1}},
  };
  return t;
}

std::array<Value, set::kLast + 1>& values() {
  static std::array<Value, set::kLast + 1> v = [] {
    std::array<Value, set::kLast + 1> a;
    // Each table number indexes the array directly, so every number in the table must be at most
    // set::kLast.
    for (auto& [n, e] : table()) a[n] = e.initial;
    return a;
  }();
  return v;
}

// A linear search over the table; nullptr marks a number with no entry, such as 2, which both Set
// overloads turn into an unknown-setting error.
const Entry* entry(int n) {
  for (auto& [k, e] : table())
    if (k == n) return &e;
  return nullptr;
}

Value unknownSetting(int n) {
  auto e = makeError(gen::kUnknownSetting, "Setting " + std::to_string(n) + " does not exist", "SET");
  e->args = arrayValue({Value(n)});
  e->canSubstitute = true;
  return substituteError(e);
}

Value badSettingValue(int n, const Value& v, const std::string& what) {
  auto e = makeError(gen::kArgument, "Setting " + std::to_string(n) + " needs " + what, "SET");
  e->args = arrayValue({Value(n), v});
  e->canDefault = true;
  e->severity = kWarning;  // the setting keeps its value
  return settleError(e, {}, {});
}

}  // namespace

Value Set(int n) {
  if (!entry(n)) return unknownSetting(n);
  return values()[static_cast<size_t>(n)];
}

Value Set(int n, const Value& value, std::optional<bool> additive) {
  const Entry* e = entry(n);
  if (!e) return unknownSetting(n);
  Value& slot = values()[static_cast<size_t>(n)];
  // Taken before any change, so Set returns the previous value whether the new one was stored,
  // rejected or failed to open.
  Value old = slot;
  switch (e->kind) {
    case Kind::Flag:
      if (value.isLogical()) slot = value;
      else if (value.isChar() && iequals(value.str(), "ON")) slot = true;
      else if (value.isChar() && iequals(value.str(), "OFF")) slot = false;
      else badSettingValue(n, value, "a logical value or \"ON\"/\"OFF\"");
      break;
    case Kind::Number:
      if (value.isNum()) slot = value;
      else badSettingValue(n, value, "a number");
      break;
    case Kind::Text:
      if (value.isChar()) slot = value;
      else badSettingValue(n, value, "a text");
      break;
    case Kind::File: {
      if (!value.isChar() && !value.isNil()) {
        badSettingValue(n, value, "a file name");
        break;
      }
      // Its own copy: the error block the loop may call runs application code, which must not
      // change the name under us.
      const std::string name = value.str();  // NOLINT(performance-unnecessary-copy-initialization)
      int osCode = 0;
      // On failure openOutputFile leaves the previous file open, so the slot stays as it was. An
      // answer of true from the error block counts a try and opens again, and any other answer
      // ends the loop unchanged.
      for (;;) {
        if (detail::openOutputFile(n, name, additive, osCode)) {
          slot = Value(name);
          break;
        }
        auto err = makeError(gen::kCreate, "Cannot open output file", "SET", "TERM");
        err->fileName = name;
        err->osCode = osCode;
        err->canRetry = true;
        err->canDefault = true;
        Value answer = raiseError(err);
        if (answer.isTrue()) {
          ++err->tries;
          continue;
        }
        break;
      }
      break;
    }
  }
  return old;
}

bool setFlag(int n) { return Set(n).isTrue(); }
int setNumber(int n) { return static_cast<int>(Set(n).num()); }
std::string setText(int n) { return Set(n).str(); }

void resetSettings() {
  // Closing the files first also clears the per-setting lists of files held in this run, so after
  // a reset a reopened file is started anew rather than continued.
  detail::closeOutputFiles();
  for (auto& [n, e] : table()) values()[static_cast<size_t>(n)] = e.initial;
}

}  // namespace xb
