// Text output of QOut/QQOut/OutErr to the console and the files switched on by Set.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace xb {

// QOut starts a new line (CR LF) and writes its arguments separated by blanks; QQOut writes
// them where the last output ended. Each goes to every output switched on: the console
// (17), the alternate file (18/19), the extra file (21/22), the printer file (23/24).
// A write that fails raises error 74 (subsystem TERM) with the system's code and the file;
// retry writes again, the default leaves the text unwritten on that output.
void QOut(Args args = {});
void QOut(std::initializer_list<Value> args);
void QQOut(Args args = {});
void QQOut(std::initializer_list<Value> args);
// Writes to the standard error stream as it is.
void OutErr(std::string_view cp850Text);
void OutErr(Args args);

// Where console output goes (tests capture it). The sink gets CP850 text.
using ConsoleSink = void (*)(std::string_view cp850Text);
void setConsoleSink(ConsoleSink sink);  // nullptr: standard output, converted to UTF-8
void setErrorSink(ConsoleSink sink);    // nullptr: standard error, converted to UTF-8

// The text form of a value for output (numbers as Str without a width, dates by setting 4).
std::string outputText(const Value& v);
// The text form of any value for a protocol: texts as they are, numbers without leading
// blanks, dates by setting 4, ".T."/".F.", "NIL", arrays as {a, b} with texts in quotes
// (an array inside itself as {...}), objects by class name, blocks as {||...}.
std::string Var2Char(const Value& v);

// The console cursor of character mode, 0-based. QOut/QQOut move it as they write to the
// console: a line break goes to column 0 of the next row, text to the right.
int Row();
int Col();
// Moves the cursor; on a terminal the console gets the escape sequence that moves there.
// Negative or non-numeric positions raise error 1 and leave the cursor where it was.
void SetPos(const Value& row, const Value& col);

namespace detail {
// Called by Set when an output file changes; closes the previous file once the new one is
// open. additive true appends, false starts the file anew; not given, a file this setting
// already held in this run is continued (a restored setting) and any other started anew.
bool openOutputFile(int which, const std::string& name, std::optional<bool> additive, int& osCode);
void closeOutputFiles();
}  // namespace detail

}  // namespace xb
