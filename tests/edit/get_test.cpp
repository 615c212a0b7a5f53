/*
 * Tests the Get editing engine through a variable bound by a get/set block. Each test builds a
 * Bound, gives the engine the focus, runs named Steps through call or set, and then checks the
 * buffer, the caret, the flags and what _assign writes back. The table-driven suites EditTable,
 * FieldFlow and BadDates take their rows from EditCase, FieldCase and BadDateCase. FieldFlow
 * imitates the edit field: after setFocus it hands Transform's unfocused text back with setBuffer,
 * and it calls _assign after every step. The remaining fixtures cover dates, focus and clear
 * state, access by member or method name, the replaceable display step, and input the engine must
 * refuse or tolerate, with errors read from the fixture's errors and lastGenCode.
 */
#include "edit/get.h"

#include <sstream>

#include "core/date.h"
#include "core/text.h"
#include "edit/valfuncs.h"
#include "edit_fixture.h"

namespace xb::test {
namespace {

// Builds a date value from year, month and day through dayNumber, so table rows can write D(2026,
// 4, 1) instead of a raw day number.
Value D(int y, int m, int d) { return Value::date(dayNumber(y, m, d)); }

// A variable and an engine bound to it through a get/set block.
struct Bound {
  // The variable sits behind a shared pointer, and the block keeps its own copy of that pointer,
  // so the block reads and writes the same Value the test inspects through var.
  std::shared_ptr<Value> var = std::make_shared<Value>();
  // Counts only calls that carry an argument, that is real writes, so a test can prove that
  // _assign wrote nothing (writes stays 0 for a blank year or a NIL buffer).
  int writes = 0;
  // Created without the focus; every test that edits calls setFocus first.
  std::shared_ptr<Get> get;

  // The start value is stored before the block exists, so the engine's first read through the
  // block already returns it.
  Bound(const Value& start, const Value& picture) {
    *var = start;
    auto v = var;
    // Get/set convention: called with an argument, the block stores it and counts a write; called
    // with none, it only reads; either way it returns the current value.
    Value block(makeBlock([v, this](Args a) -> Value {
      if (a.size() > 0) {
        *v = a[0];
        ++writes;
      }
      return *v;
    }));
    // Row and column are left NIL and the name is "v"; the picture may be text or NIL, as the rows
    // pass it.
    get = Get::New(Value(), Value(), block, "v", picture);
  }
};

// One step: a method called by name, with an optional argument; "=member" assigns.
struct Step {
  // arg defaults to NIL, which run reads as "call the method without an argument".
  Step(std::string o, Value a = {}) : op(std::move(o)), arg(std::move(a)) {}
  std::string op;
  Value arg;
};

// Renders the steps for failure messages, e.g. {{"=pos", 4}, {"Insert", "Z"}} gives `=pos(4)
// Insert("Z") `; an argument that is neither text nor number prints as the bare name.
std::string describe(const std::vector<Step>& steps) {
  std::ostringstream os;
  for (auto& s : steps) {
    os << s.op;
    if (s.arg.isChar()) os << "(\"" << s.arg.str() << "\")";
    if (s.arg.isNum()) os << "(" << s.arg.num() << ")";
    os << " ";
  }
  return os.str();
}

// An op starting with '=' sets the member named by the rest ("=pos" sets pos); otherwise the
// method is called by name, with one argument only when arg is not NIL. op must not be empty,
// because op[0] is read.
void run(Get& g, const std::vector<Step>& steps) {
  for (auto& s : steps) {
    if (s.op[0] == '=') g.set(s.op.substr(1), s.arg);
    else if (s.arg.isNil()) g.call(s.op);
    else g.call(s.op, {s.arg});
  }
}

// One row of EditTable: start value and picture, the steps run after the focus, and the expected
// buffer, caret, typeOut and rejected flags and the value written by _assign.
struct EditCase {
  const char* what;
  Value start;
  const char* picture;
  std::vector<Step> steps;
  std::string buffer;
  // The caret is 1-based and may be len+1, one past the last character, as in the row typing past
  // the end of the 14-character demo at pos 15.
  int pos;
  // Set when the caret cannot move on: Left at position 1, Right or typing at the last position,
  // and a full date or logical typed to its end.
  bool typeOut;
  // Set when the template refused the last key; in those rows the buffer is left as it was.
  bool rejected;
  Value assigned;  // the variable after _assign
};

// Lets gtest name a failing row by its description instead of dumping the struct's bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

class EditTable : public EditTest, public ::testing::WithParamInterface<EditCase> {};

// After the steps, _assign must write a value of the expected type that is exactlyEqual to the
// expected one; for numbers the width must match as well, so a table field keeps Value::number(3,
// 6, 1).
TEST_P(EditTable, StepsGiveBufferCaretAndValue) {
  const auto& c = GetParam();
  Bound b(c.start, c.picture);
  b.get->setFocus();
  run(*b.get, c.steps);
  std::string trace = std::string(c.what) + ": " + describe(c.steps);
  EXPECT_EQ(b.get->buffer().str(), c.buffer) << trace;
  EXPECT_EQ(b.get->pos(), c.pos) << trace;
  EXPECT_EQ(b.get->typeOut(), c.typeOut) << trace;
  EXPECT_EQ(b.get->rejected(), c.rejected) << trace;
  b.get->_assign();
  // The type is compared on its own first, so a row that writes the wrong type says so before the
  // value message.
  EXPECT_EQ(ValType(*b.var), ValType(c.assigned)) << trace;
  EXPECT_TRUE(exactlyEqual(*b.var, c.assigned))
      << trace << " wrote " << Transform(*b.var, "") << " expected " << Transform(c.assigned, "");
  if (c.assigned.isNum()) {
    EXPECT_EQ(b.var->number().width, c.assigned.number().width) << trace;
    // Decimals are compared only when the expected value carries a count of zero or more.
    if (c.assigned.number().decimals >= 0) {
      EXPECT_EQ(b.var->number().decimals, c.assigned.number().decimals) << trace;
    }
  }
  // Writing must not resize the text: the buffer keeps the length the row expects.
  EXPECT_EQ(b.get->buffer().str().size(), c.buffer.size()) << trace;
  EXPECT_TRUE(errors.empty()) << trace;
}

// Two digit positions, a colon literal, two more digit positions and nine free ones, 14 in all.
// Under it "START" shows as "ST:RT" plus nine blanks, because the literal takes the place of the
// third character, the A.
const char* kDemo = "99:99XXXXXXXXX";

// clang-format off
const EditCase kCharacterEdits[] = {
    {"focus loads Transform's text", "START", kDemo, {},
     "ST:RT         ", 1, false, false, "START"},
    {"overstrike a digit", "START", kDemo, {{"Overstrike", "1"}},
     "1T:RT         ", 2, false, false, "1T:RT         "},
    {"9 refuses a letter; untouched text writes the value back", "START", kDemo, {{"Overstrike", "a"}},
     "ST:RT         ", 1, false, true, "START"},
    {"insert shifts the run and drops its last character", "START", kDemo, {{"Insert", "1"}},
     "1S:RT         ", 2, false, false, "1S:RT         "},
    {"typing skips the literal", "START", kDemo, {{"Insert", "12"}},
     "12:RT         ", 4, false, false, "12:RT         "},
    {"insert at the end of a run before a literal", "START", kDemo, {{"Right"}, {"Insert", "9"}},
     "S9:RT         ", 4, false, false, "S9:RT         "},
    {"overstrike at the end of a run before a literal", "START", kDemo, {{"Right"}, {"Overstrike", "9"}},
     "S9:RT         ", 4, false, false, "S9:RT         "},
    {"insert in the middle of a run", "abcdefg", "XX-XXXX", {{"=pos", 4}, {"Insert", "Z"}},
     "ab-Zdef", 5, false, false, "ab-Zdef"},
    {"9 refuses a letter in the second run", "START", kDemo, {{"=pos", 4}, {"Insert", "Z"}},
     "ST:RT         ", 4, false, true, "START"},
    {"typing on a literal goes to the next editable position", "START", kDemo, {{"=pos", 3}, {"Overstrike", "1"}},
     "ST:1T         ", 5, false, false, "ST:1T         "},
    {"typing at the last position sets typeOut", "START", kDemo, {{"=pos", 14}, {"Overstrike", "x"}},
     "ST:RT        x", 14, true, false, "ST:RT        x"},
    {"insert at the last position", "START", kDemo, {{"=pos", 14}, {"Insert", "x"}},
     "ST:RT        x", 14, true, false, "ST:RT        x"},
    {"typing past the end", "START", kDemo, {{"=pos", 15}, {"Overstrike", "x"}},
     "ST:RT         ", 15, true, false, "START"},
    {"right skips the literal", "START", kDemo, {{"Right"}, {"Right"}},
     "ST:RT         ", 4, false, false, "START"},
    {"left at the first position", "START", kDemo, {{"Left"}},
     "ST:RT         ", 1, true, false, "START"},
    {"right at the last position", "START", kDemo, {{"=pos", 14}, {"Right"}},
     "ST:RT         ", 14, true, false, "START"},
    {"end goes to the last non-blank", "START", kDemo, {{"_End"}},
     "ST:RT         ", 5, false, false, "START"},
    {"home after end", "START", kDemo, {{"_End"}, {"home"}},
     "ST:RT         ", 1, false, false, "START"},
    {"backspace across a literal", "START", kDemo, {{"=pos", 4}, {"BackSpace"}},
     "S :RT         ", 2, false, false, "S :RT         "},
    {"backspace at the first position", "START", kDemo, {{"BackSpace"}},
     "ST:RT         ", 1, true, false, "START"},
    {"delete shifts only its run", "START", kDemo, {{"Delete"}},
     "T :RT         ", 1, false, false, "T :RT         "},
    {"delete on a literal does nothing", "START", kDemo, {{"=pos", 3}, {"Delete"}},
     "ST:RT         ", 3, false, false, "START"},
    {"delend keeps literals", "START", kDemo, {{"Right"}, {"DelEnd"}},
     "S :           ", 2, false, false, "S :           "},
    {"delwordleft at a run start takes the word before the literal", "START", kDemo, {{"=pos", 4}, {"DelWordLeft"}},
     "  :RT         ", 1, false, false, "  :RT         "},
    {"delwordleft in a run", "foo bar baz", "XXXXXXXXXXX", {{"=pos", 9}, {"DelWordLeft"}},
     "foo baz    ", 5, false, false, "foo baz    "},
    {"delwordright takes word and blanks", "foo bar baz", "XXXXXXXXXXX", {{"DelWordRight"}},
     "bar baz    ", 1, false, false, "bar baz    "},
    {"delwordright on blanks takes the blanks", "ab  cd", "XXXXXX", {{"=pos", 3}, {"DelWordRight"}},
     "abcd  ", 3, false, false, "abcd  "},
    {"delwordright stops at a literal", "2134567890", "@R (999)999-9999", {{"=pos", 6}, {"DelWordRight"}},
     "(213)   -7890", 6, false, false, "213   7890"},
    {"A refuses digits", "abc", "AAA", {{"Overstrike", "1"}},
     "abc", 1, false, true, "abc"},
    {"A takes umlauts", "abc", "AAA", {{"Overstrike", cp("ö")}},
     cp("öbc"), 2, false, false, cp("öbc")},
    {"N refuses a sign", "abc", "NNN", {{"Overstrike", "-"}},
     "abc", 1, false, true, "abc"},
    {"N takes digits", "abc", "NNN", {{"Overstrike", "7"}},
     "7bc", 2, false, false, "7bc"},
    {"# takes a blank", "123", "###", {{"Overstrike", " "}},
     " 23", 2, false, false, " 23"},
    {"# refuses a letter", "123", "###", {{"Overstrike", "a"}},
     "123", 1, false, true, "123"},
    {"! shows and stores upper case", "abc", "!!!", {{"Overstrike", cp("ä")}},
     cp("ÄBC"), 2, false, false, cp("ÄBC")},
    {"L takes Y and stores upper case", "x", "L", {{"Overstrike", "y"}},
     "Y", 1, true, false, "Y"},
    {"Y refuses T", "x", "Y", {{"Overstrike", "t"}},
     "x", 1, false, true, "x"},
    {"X takes anything printable", "abc", "XXX", {{"Overstrike", "%"}},
     "%bc", 2, false, false, "%bc"},
    {"control characters are refused", "abc", "XXX", {{"Overstrike", "\t"}},
     "abc", 1, false, true, "abc"},
    {"@! upper-cases typing", "abc", "@!", {{"Overstrike", cp("ü")}},
     cp("ÜBC"), 2, false, false, cp("ÜBC")},
    {"@A refuses digits", "abc", "@A", {{"Overstrike", "5"}},
     "abc", 1, false, true, "abc"},
    {"@R writes the value without literals", "2134567890", "@R (999)999-9999", {{"Overstrike", "9"}},
     "(913)456-7890", 3, false, false, "9134567890"},
    {"@R with a short value", "21345", "@R (999)999-9999", {{"_End"}, {"Right"}, {"Overstrike", "6"}},
     "(213)456-    ", 10, false, false, "213456    "},
    {"@K first key empties the text", "hello", "@K XXXXX", {{"Overstrike", "a"}},
     "a    ", 2, false, false, "a    "},
    {"@K ends with a caret move", "hello", "@K XXXXX", {{"Right"}, {"Overstrike", "a"}},
     "hallo", 3, false, false, "hallo"},
    {"characters beyond the template are kept", "abcdef", "XXX", {{"Overstrike", "z"}},
     "zbc", 2, false, false, "zbcdef"},
    {"template longer than the value", "ab", "XXXX", {{"=pos", 3}, {"Overstrike", "c"}},
     "abc ", 4, false, false, "abc "},
    {"no picture edits the whole value", "abc", "", {{"_End"}, {"Overstrike", "z"}},
     "abz", 3, true, false, "abz"},
    {"only @ edits the whole value", "abc", "@", {{"Insert", "z"}},
     "zab", 2, false, false, "zab"},
    {"NIL becomes text only when typed", Value(), "XXX", {{"Overstrike", "a"}},
     "a  ", 2, false, false, "a  "},
    {"NIL untouched stays NIL", Value(), "XXX", {{"Right"}},
     "   ", 2, false, false, Value()},
};

// Number rows start in the clear state, so the first key empties the text except for the point:
// 12.5 under 999.99 shows " 12.50", and Overstrike "7" leaves "7  .  ". ToDecPos right-aligns the
// digits before the point and fills the decimals with zeros. An overflowing value shows stars and
// is written back unchanged while untouched.
const EditCase kNumberEdits[] = {
    {"focus loads Transform's text", 12.5, "999.99", {},
     " 12.50", 1, false, false, 12.5},
    {"first key empties the text", 12.5, "999.99", {{"Overstrike", "7"}},
     "7  .  ", 2, false, false, 7},
    {"digits flow over the point", 12.5, "999.99", {{"Overstrike", "1234"}},
     "123.4 ", 6, false, false, 123.4},
    {"ToDecPos right-aligns the integer digits", 12.5, "999.99", {{"Insert", "5"}, {"ToDecPos"}},
     "  5.00", 5, false, false, 5},
    {"decimals typed after ToDecPos", 12.5, "999.99", {{"ToDecPos"}, {"Overstrike", "2"}},
     " 12.20", 6, false, false, 12.2},
    {"minus sign", 12.5, "999.99", {{"Overstrike", "-"}, {"Overstrike", "5"}, {"ToDecPos"}},
     " -5.00", 5, false, false, -5},
    {"decimal point key clears and moves", 12.5, "999.99", {{"Overstrike", "."}, {"Overstrike", "5"}},
     "  0.50", 6, false, false, 0.5},
    {"minus then point keeps the sign", 12.5, "999.99", {{"Overstrike", "-"}, {"Overstrike", "."}, {"Overstrike", "5"}},
     " -0.50", 6, false, false, -0.5},
    {"comma key acts like the point", 12.5, "999.99", {{"Insert", ","}},
     "  0.00", 5, false, false, 0},
    {"letters are refused and keep clear", 12.5, "999.99", {{"Overstrike", "x"}, {"Overstrike", "3"}},
     "3  .  ", 2, false, false, 3},
    {"refused letter", 12.5, "999.99", {{"Overstrike", "x"}},
     " 12.50", 1, false, true, 12.5},
    {"$ refuses a sign", 12.5, "$$$.99", {{"Overstrike", "-"}},
     "$12.50", 1, false, true, 12.5},
    {"commas are skipped while typing", 1234.5, "9,999.99", {{"Overstrike", "123"}},
     "1 23 .  ", 5, false, false, 123},
    {"commas come back with ToDecPos", 1234.5, "9,999.99", {{"Overstrike", "1234"}, {"ToDecPos"}},
     "1,234.00", 7, false, false, 1234},
    {"backspace across the point", 12.5, "999.99", {{"ToDecPos"}, {"BackSpace"}},
     " 1 .50", 3, false, false, 1.5},
    {"delete in the decimals", 12.25, "999.99", {{"ToDecPos"}, {"Delete"}},
     " 12.5 ", 5, false, false, 12.5},
    {"delend in the integer part", 12.5, "999.99", {{"Right"}, {"Right"}, {"DelEnd"}},
     " 1 .  ", 3, false, false, 1},
    {"CondClear empties", 12.5, "999.99", {{"CondClear"}},
     "   .  ", 1, false, false, 0},
    {"CondClear after a move keeps the text", 12.5, "999.99", {{"Right"}, {"CondClear"}},
     " 12.50", 2, false, false, 12.5},
    {"ToDecPos without decimals goes to the last digit", 42, "9999", {{"Overstrike", "7"}, {"ToDecPos"}},
     "   7", 4, false, false, 7},
    {"@E reads the comma as the point", 1234.5, "@E 9,999.99", {{"ToDecPos"}, {"Overstrike", "75"}},
     "1.234,75", 8, true, false, 1234.75},
    {"@L keeps zeros", 5, "@L 999", {{"Overstrike", "42"}, {"ToDecPos"}},
     "042", 3, false, false, 42},
    {"@( reads parentheses as negative", -5, "@( 999", {{"Right"}, {"Right"}, {"Overstrike", "7"}},
     "( 7)", 3, true, false, -7},
    {"@X reads DB as negative", -5, "@X 999", {{"Right"}, {"Right"}, {"Overstrike", "8"}},
     "  8 DB", 3, true, false, -8},
    // A "-" fill of @L is no sign where the sign shows as DB or parentheses.
    {"@L- fill with @X reads positive", 5, "@L-X 9999", {{"Right"}, {"Right"}, {"Right"}, {"Overstrike", "7"}},
     "---7   ", 4, true, false, 7},
    {"@L- fill with @X and DB reads negative", -5, "@L-X 9999", {{"Right"}, {"Right"}, {"Right"}, {"Overstrike", "7"}},
     "---7 DB", 4, true, false, -7},
    {"@L- fill with @( reads positive", 5, "@L-( 9999", {{"Right"}, {"Right"}, {"Right"}, {"Overstrike", "7"}},
     "---7 ", 4, true, false, 7},
    {"@B typing and ToDecPos keep template positions", 12, "@B 9999", {{"Overstrike", "34"}, {"ToDecPos"}},
     "  34", 4, false, false, 34},
    {"overflow untouched writes the value back", 1000, "999.99", {},
     "******", 1, false, false, 1000},
    {"overflow cleared by the first key", 1000, "999.99", {{"Overstrike", "9"}},
     "9  .  ", 2, false, false, 9},
    {"no template keeps the layout's decimals", 12.5, "", {{"Overstrike", "12"}, {"ToDecPos"}},
     "        12.00", 12, false, false, Value::number(12, -1, 2)},
    {"table field keeps width and decimals", Value::number(12.5, 6, 1), "", {{"Overstrike", "3"}, {"ToDecPos"}},
     "   3.0", 6, false, false, Value::number(3, 6, 1)},
};

// Date rows use the empty picture, under which these rows show day, month and a four-digit year
// with points. A text that is no calendar date, such as 31.04., is not written and the old date
// stays, while DelEnd blanks the text and writes Value::date(0).
const EditCase kDateEdits[] = {
    {"focus loads Transform's text", D(2026, 4, 1), "", {},
     "01.04.2026", 1, false, false, D(2026, 4, 1)},
    {"valid date is written", D(2026, 4, 1), "", {{"Overstrike", "30"}},
     "30.04.2026", 4, false, false, D(2026, 4, 30)},
    {"31.04. is not written", D(2026, 4, 1), "", {{"Overstrike", "31"}},
     "31.04.2026", 4, false, false, D(2026, 4, 1)},
    {"letters refused", D(2026, 4, 1), "", {{"Overstrike", "x"}},
     "01.04.2026", 1, false, true, D(2026, 4, 1)},
    {"delend blanks the date", D(2026, 4, 1), "", {{"DelEnd"}},
     "  .  .    ", 1, false, false, Value::date(0)},
    {"typing over the separators", D(2026, 4, 1), "", {{"Overstrike", "24122025"}},
     "24.12.2025", 10, true, false, D(2025, 12, 24)},
    {"@E day/month with slashes", D(2026, 4, 1), "@E", {{"=pos", 4}, {"Overstrike", "05"}},
     "01/05/2026", 7, false, false, D(2026, 5, 1)},
};

// Logical rows: Y shows Y or N, and L or no picture shows T or F; y typed in an L field stores
// true, and a blank logical writes false.
const EditCase kLogicalEdits[] = {
    {"Y field", true, "Y", {{"Overstrike", "n"}},
     "N", 1, true, false, false},
    {"Y refuses x", true, "Y", {{"Overstrike", "x"}},
     "Y", 1, false, true, true},
    {"L field takes y as T", false, "L", {{"Overstrike", "y"}},
     "T", 1, true, false, true},
    {"default field", true, "", {{"Overstrike", "f"}},
     "F", 1, true, false, false},
    {"blank logical is false", true, "", {{"DelEnd"}},
     " ", 1, false, false, false},
};
// clang-format on

// ---- as the edit field drives the engine ----

// The field shows Transform's text without the focus. On entry it gives the engine the
// focus and assigns that shown text back as the buffer; it types, re-aligns numbers with
// ToDecPos ("." and End), writes with _assign after every key and takes the focus away
// when left. Entering again must show what was left (`again`, the same text unless noted).
struct FieldCase {
  const char* what;
  Value start;
  const char* picture;
  std::string entered;  // the engine's text right after entry
  std::vector<Step> steps;
  std::string buffer;
  // The caret after the steps, before the focus is taken away.
  int pos;
  Value assigned;
  std::string shown;  // Transform of the value written: the text once the field is left
  std::string again;  // the engine's text on the next entry ("" = same as `buffer`)
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.what; }

class FieldFlow : public EditTest, public ::testing::WithParamInterface<FieldCase> {};

// Runs a row as the edit field would and checks three texts: the one just after entry, the one
// shown once the field is left (Transform of the value written), and the one the engine holds when
// the field is entered again.
TEST_P(FieldFlow, WhatTheFieldShowsIsWhatTheValueWillBe) {
  const auto& c = GetParam();
  Bound b(c.start, c.picture);
  std::string trace = std::string(c.what) + ": " + describe(c.steps);
  const std::string unfocused = Transform(c.start, c.picture);
  b.get->setFocus();
  // On entry the field hands back the unfocused text. Under @B or @Z that text differs from the
  // engine's focus text (a zero under @Z shows blank), so setBuffer must map it back and must not
  // count it as a change.
  b.get->setBuffer(unfocused);
  EXPECT_EQ(b.get->buffer().str(), c.entered) << trace;
  EXPECT_FALSE(b.get->changed()) << trace;
  for (auto& s : c.steps) {
    run(*b.get, {s});
    // Writing after every step mirrors the field, so values in between are written too and must
    // not disturb the editing that follows.
    b.get->_assign();
  }
  EXPECT_EQ(b.get->buffer().str(), c.buffer) << trace;
  EXPECT_EQ(b.get->pos(), c.pos) << trace;
  EXPECT_TRUE(exactlyEqual(*b.var, c.assigned))
      << trace << " wrote " << Transform(*b.var, "") << " expected " << Transform(c.assigned, "");
  // Once the focus is gone, the field shows Transform under the full picture: @B left-justifies,
  // and @Z blanks a zero, as in "      " for "@Z 999.99".
  b.get->killFocus();
  EXPECT_EQ(Transform(*b.var, c.picture), c.shown) << trace;
  // Entering again repeats the entry sequence on the written value; an `again` text is given only
  // where it differs from the buffer, e.g. after End re-aligned a @Z zero to "  0.00".
  b.get->setFocus();
  b.get->setBuffer(Transform(*b.var, c.picture));
  EXPECT_EQ(b.get->buffer().str(), c.again.empty() ? c.buffer : c.again) << trace;
  EXPECT_TRUE(errors.empty()) << trace;
}

// clang-format off
const FieldCase kFieldFlows[] = {
    {"@Z zero keeps its point on entry", 0, "@Z 999.99", "   .  ", {},
     "   .  ", 1, 0, "      ", ""},
    {"@Z zero: '.' then 5 shows 0.50", 0, "@Z 999.99", "   .  ", {{"Overstrike", "."}, {"Overstrike", "5"}},
     "  0.50", 6, 0.5, "  0.50", ""},
    {"@Z zero: insert mode '.' then 25", 0, "@Z 999.99", "   .  ", {{"Insert", "."}, {"Insert", "2"}, {"Insert", "5"}},
     "  0.25", 6, 0.25, "  0.25", ""},
    {"@Z zero: End re-aligns to 0.00", 0, "@Z 999.99", "   .  ", {{"ToDecPos"}, {"_End"}},
     "  0.00", 6, 0, "      ", "   .  "},
    {"@Z zero: digits, '.', decimals", 0, "@Z 999.99", "   .  ", {{"Overstrike", "7"}, {"Overstrike", "."}, {"Overstrike", "5"}},
     "  7.50", 6, 7.5, "  7.50", ""},
    {"@Z zero: '-' '.' 5", 0, "@Z 999.99", "   .  ", {{"Overstrike", "-"}, {"Overstrike", "."}, {"Overstrike", "5"}},
     " -0.50", 6, -0.5, " -0.50", ""},
    {"@Z zero with comma and literal", 0, "@Z 9,999.99 kg", "     .   kg", {{"Overstrike", "."}, {"Overstrike", "5"}},
     "    0.50 kg", 8, 0.5, "    0.50 kg", ""},
    {"@Z value emptied keeps the point", 5, "@Z 999.99", "  5.00", {{"DelEnd"}},
     "   .  ", 1, 0, "      ", ""},
    {"@Z without decimals", 0, "@Z 999", "   ", {{"Overstrike", "4"}, {"ToDecPos"}},
     "  4", 3, 4, "  4", ""},
    {"@B point stays in its template position on entry", 7, "@B 9999.99", "   7.00", {},
     "   7.00", 1, 7, "7.00   ", ""},
    {"@B '.' keeps the point in place", 12, "@B 9999.99", "  12.00", {{"Overstrike", "7"}, {"Overstrike", "."}, {"Overstrike", "5"}},
     "   7.50", 7, 7.5, "7.50   ", ""},
    {"@B decimals edited after ToDecPos", 7, "@B 9999.99", "   7.00", {{"ToDecPos"}, {"Overstrike", "25"}},
     "   7.25", 7, 7.25, "7.25   ", ""},
    {"@B negative", -7, "@B 9999.99", "  -7.00", {{"ToDecPos"}, {"Overstrike", "5"}},
     "  -7.50", 7, -7.5, "-7.50  ", ""},
    {"@B with literals", 12, "@B 999 kg", " 12 kg", {{"Overstrike", "345"}},
     "345 kg", 3, 345, "345 kg", ""},
    {"@BZ zero", 0, "@BZ 999.99", "   .  ", {{"Overstrike", "."}, {"Overstrike", "5"}},
     "  0.50", 6, 0.5, "0.50  ", ""},
    {"@X negative shows DB, not stars", -100, "@X 999", "100 DB", {},
     "100 DB", 1, -100, "100 DB", ""},
    {"@X typed minus becomes DB", 5, "@X 999.99", "  5.00   ", {{"Overstrike", "-"}, {"Overstrike", "1"}, {"ToDecPos"}},
     "  1.00 DB", 5, -1, "  1.00 DB", ""},
    {"@X digits typed over a DB value stay negative", -100, "@X 999", "100 DB", {{"Right"}, {"Overstrike", "5"}},
     "150 DB", 3, -150, "150 DB", ""},
    {"@CX negative typed", 5, "@CX 999", "  5 CR", {{"Overstrike", "-"}, {"Overstrike", "5"}, {"ToDecPos"}},
     "  5 DB", 3, -5, "  5 DB", ""},
    {"@(X negative", -5, "@(X 999", "( 5) DB", {{"Right"}, {"Right"}, {"Overstrike", "7"}},
     "( 7) DB", 3, -7, "( 7) DB", ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Field, FieldFlow, ::testing::ValuesIn(kFieldFlows));

// Each value type runs as its own instantiation over the same test, so a failure names the table,
// and PrintTo names the row.
INSTANTIATE_TEST_SUITE_P(Character, EditTable, ::testing::ValuesIn(kCharacterEdits));
INSTANTIATE_TEST_SUITE_P(Number, EditTable, ::testing::ValuesIn(kNumberEdits));
INSTANTIATE_TEST_SUITE_P(Date, EditTable, ::testing::ValuesIn(kDateEdits));
INSTANTIATE_TEST_SUITE_P(Logical, EditTable, ::testing::ValuesIn(kLogicalEdits));

// ---- bad dates ----

struct BadDateCase {
  // The start date; under the empty picture it shows as day.month.year, so pos 1 is the day and
  // pos 4 the month.
  Value start;
  int pos;
  // Two digits typed over whatever pos points at; the separator is never typed over here.
  const char* typed;
  bool bad;
};

class BadDates : public EditTest, public ::testing::WithParamInterface<BadDateCase> {};

// badDate judges the edited text only; nothing is assigned, so the variable plays no part in the
// answer.
TEST_P(BadDates, OnlyRealCalendarDatesOrBlank) {
  const auto& c = GetParam();
  Bound b(c.start, "");
  b.get->setFocus();
  b.get->setPos(c.pos);
  b.get->Overstrike(c.typed);
  EXPECT_EQ(b.get->badDate(), c.bad) << b.get->buffer().str();
}

// 29 over 01.02.2025 is bad, but over 01.02.2024 it is not, because 2024 is a leap year; month 13,
// month 0 and day 0 are bad, and 28 in January is a plain date.
INSTANTIATE_TEST_SUITE_P(Edit, BadDates,
                         ::testing::Values(BadDateCase{D(2026, 4, 1), 1, "31", true},      // 31.04.
                                           BadDateCase{D(2025, 2, 1), 1, "29", true},      // 29.02.2025
                                           BadDateCase{D(2024, 2, 1), 1, "29", false},     // leap year
                                           BadDateCase{D(2026, 1, 15), 4, "13", true},     // month 13
                                           BadDateCase{D(2026, 1, 15), 4, "00", true},     // month 0
                                           BadDateCase{D(2026, 1, 15), 1, "00", true},     // day 0
                                           BadDateCase{D(2026, 1, 15), 1, "28", false}));  // plain

using GetDates = EditTest;

// A fully blank date stands for Value::date(0) and is not bad. Typing "1505" fills day and month,
// skipping the point, but the year stays blank, so the date is bad; _assign then writes nothing
// and leaves the text for the user.
TEST_F(GetDates, BlankDateIsNotBadButAPartlyBlankOneIs) {
  Bound b(Value::date(0), "");
  b.get->setFocus();
  EXPECT_EQ(b.get->buffer().str(), "  .  .    ");
  EXPECT_FALSE(b.get->badDate());
  b.get->Overstrike("1505");
  EXPECT_EQ(b.get->buffer().str(), "15.05.    ");
  EXPECT_TRUE(b.get->badDate());  // a blank year is no year
  b.get->_assign();
  EXPECT_EQ(b.get->buffer().str(), "15.05.    ");
  EXPECT_TRUE(exactlyEqual(*b.var, Value::date(0)));
  EXPECT_EQ(b.writes, 0);
}

// With the century off the year shows in two digits, at positions 7 and 8 of "15.09.90". With
// epoch 1950, 26 is read as 2026 and 51 as 1951, so a two-digit year maps into the hundred years
// starting at the epoch.
TEST_F(GetDates, TwoDigitYearsFollowTheEpoch) {
  Set(set::kCentury, false);
  Set(set::kEpoch, 1950);
  Bound b(D(1990, 9, 15), "");
  b.get->setFocus();
  EXPECT_EQ(b.get->buffer().str(), "15.09.90");
  b.get->setPos(7);
  b.get->Overstrike("26");
  b.get->_assign();
  EXPECT_TRUE(exactlyEqual(*b.var, D(2026, 9, 15)));
  b.get->setPos(7);
  b.get->Overstrike("51");
  b.get->_assign();
  EXPECT_TRUE(exactlyEqual(*b.var, D(1951, 9, 15)));
}

// ---- focus, clear and loading ----

using GetFocus = EditTest;

// The clear state starts with the focus only for numbers and @K pictures, including a date under
// @K, and killFocus always ends it.
TEST_F(GetFocus, ClearIsSetForNumbersAndKOnly) {
  struct {
    Value v;
    const char* pic;
    bool clear;
  } cases[] = {{12, "999", true}, {"ab", "XX", false}, {"ab", "@K XX", true}, {true, "L", false},
               {D(2026, 1, 1), "@K", true}, {D(2026, 1, 1), "", false}};
  for (auto& c : cases) {
    Bound b(c.v, c.pic);
    EXPECT_FALSE(b.get->hasFocus());
    b.get->setFocus();
    EXPECT_TRUE(b.get->hasFocus());
    EXPECT_EQ(b.get->clear(), c.clear) << c.pic;
    b.get->killFocus();
    EXPECT_FALSE(b.get->hasFocus());
    EXPECT_FALSE(b.get->clear());
  }
}

// reset loads the text without giving the focus; each editing method then does nothing, so the
// text stays "abc" and the caret stays at 1.
TEST_F(GetFocus, WithoutFocusEditingDoesNothing) {
  Bound b("abc", "XXX");
  b.get->reset();
  EXPECT_EQ(b.get->buffer().str(), "abc");
  b.get->Overstrike("z");
  b.get->DelEnd();
  b.get->Right();
  EXPECT_EQ(b.get->buffer().str(), "abc");
  EXPECT_EQ(b.get->pos(), 1);
}

// UpdateBuffer reloads from the variable, keeps the caret at 5 and takes the new value as
// original. reset also reloads, but returns the caret to 1; "ab" under the demo template shows as
// "ab:" plus blanks.
TEST_F(GetFocus, ResetAndUpdateBufferReloadFromTheVariable) {
  Bound b("START", kDemo);
  b.get->setFocus();
  b.get->setPos(5);
  *b.var = "12345";
  b.get->UpdateBuffer();
  EXPECT_EQ(b.get->buffer().str(), "12:45         ");
  EXPECT_EQ(b.get->pos(), 5);
  EXPECT_TRUE(exactlyEqual(b.get->original(), Value("12345")));
  *b.var = "ab";
  b.get->reset();
  EXPECT_EQ(b.get->buffer().str(), "ab:           ");
  EXPECT_EQ(b.get->pos(), 1);
}

// changed compares the text with the text at the focus and does not count keys: z typed over a and
// then a typed back makes it false again.
TEST_F(GetFocus, ChangedFollowsTheText) {
  Bound b("abc", "XXX");
  b.get->setFocus();
  EXPECT_FALSE(b.get->changed());
  b.get->Overstrike("z");
  EXPECT_TRUE(b.get->changed());
  b.get->home();
  b.get->Overstrike("a");
  EXPECT_FALSE(b.get->changed());
}

// One letter per variable type, U for NIL; each call builds a temporary Bound just to read its
// type.
TEST_F(GetFocus, TypeNamesTheVariable) {
  EXPECT_EQ(Bound("a", "").get->type(), "C");
  EXPECT_EQ(Bound(1, "").get->type(), "N");
  EXPECT_EQ(Bound(D(2026, 1, 1), "").get->type(), "D");
  EXPECT_EQ(Bound(false, "").get->type(), "L");
  EXPECT_EQ(Bound(Value(), "").get->type(), "U");
}

// setPicture reformats the buffer at once, and a NIL picture shows the raw value. A number as
// picture is an argument error and is not taken, so the picture stays NIL from the step before.
TEST_F(GetFocus, PictureAssignmentReformats) {
  Bound b("abc", "XXX");
  b.get->setFocus();
  b.get->setPicture("@!");
  EXPECT_EQ(b.get->buffer().str(), "ABC");
  b.get->setPicture(Value());
  EXPECT_EQ(b.get->buffer().str(), "abc");
  b.get->setPicture(Value(5));
  EXPECT_EQ(lastGenCode(), gen::kArgument);
  EXPECT_TRUE(b.get->picture().isNil());
}

// ---- by name, as the edit field reaches it ----

using GetByName = EditTest;

// Names are matched without regard to case ("SETFOCUS", "Pos", "BUFFER"). Pos 6 is the first free
// position after "ST:RT", so inserting x there gives "ST:RTx" plus blanks. initClass returns the
// descriptor registered under "get".
TEST_F(GetByName, MembersAndMethodsAreReachable) {
  Bound b("START", kDemo);
  Value g(b.get);
  for (const char* m : {"buffer", "pos", "type", "picture", "hasFocus", "clear", "typeOut", "rejected",
                        "changed", "original"}) {
    EXPECT_TRUE(IsMemberVar(g, m)) << m;
  }
  for (const char* m : {"setFocus", "killFocus", "reset", "UpdateBuffer", "_assign", "badDate", "home",
                        "_End", "Left", "Right", "ToDecPos", "Insert", "Overstrike", "BackSpace", "Delete",
                        "DelWordLeft", "DelWordRight", "DelEnd", "CondClear", "display", "init", "initClass"}) {
    EXPECT_TRUE(IsMethod(g, m)) << m;
  }
  Send(g, "SETFOCUS");
  SetMember(g, "Pos", 6);
  Send(g, "insert", {"x"});
  EXPECT_EQ(GetMember(g, "BUFFER").str(), "ST:RTx        ");
  EXPECT_TRUE(GetMember(g, "changed").isTrue());
  EXPECT_EQ(GetMember(g, "type").str(), "C");
  EXPECT_FALSE(Send(g, "badDate").isTrue());
  SetMember(g, "clear", true);
  EXPECT_TRUE(GetMember(g, "clear").isTrue());
  EXPECT_EQ(ClassDesc::find("get"), &Get::staticClass());
  EXPECT_EQ(&Get::initClass(), &Get::staticClass());
}

// init takes the block, the name, the picture, a pre-block and one more argument; "!X" upper-cases
// only the first position, so "ab" shows as "Ab". A pre-block that is no block is an argument
// error and leaves preBlock NIL, and calling init again drops the focus.
TEST_F(GetByName, InitTakesBlockNamePictureAndTwoMore) {
  auto g = std::make_shared<Get>();
  Value var = "ab";
  Value block(makeBlock([&var](Args a) { return a.size() ? (var = a[0]) : var; }));
  Value pre(makeBlock([](Args) { return Value(true); }));
  g->call("init", {block, "cName", "!X", pre, Value()});
  EXPECT_EQ(g->name(), "cName");
  EXPECT_TRUE(g->preBlock().isBlock());
  g->setFocus();
  EXPECT_EQ(g->buffer().str(), "Ab");
  g->call("init", {block, "n", "", Value(5), Value()});
  EXPECT_EQ(lastGenCode(), gen::kArgument);
  EXPECT_TRUE(g->preBlock().isNil());
  EXPECT_FALSE(g->hasFocus());
}

// Insert must get text; a number is an argument error and the buffer is left untouched.
TEST_F(GetByName, InsertWithoutTextIsAnError) {
  Bound b("ab", "XX");
  b.get->setFocus();
  b.get->call("Insert", {Value(5)});
  EXPECT_EQ(lastGenCode(), gen::kArgument);
  EXPECT_EQ(b.get->buffer().str(), "ab");
}

// A subclass replaces display, as the edit field's invisible engine does.
class CountingGet : public Get {
 public:
  // Counts draws instead of drawing, so the base display never fills visibleText.
  void display() override { ++draws; }
  int draws = 0;
};

TEST_F(GetByName, DisplayIsTheReplaceableDrawingStep) {
  Value var = "ab";
  auto g = Get::make<CountingGet>(1, 2, Value(makeBlock([&var](Args a) { return a.size() ? (var = a[0]) : var; })),
                                  "", "XX");
  EXPECT_EQ(g->row.num(), 1);
  int before = g->draws;
  g->setFocus();
  g->Overstrike("z");
  g->Right();
  // setFocus, Overstrike and Right each draw exactly once, hence 3.
  EXPECT_EQ(g->draws - before, 3);
  EXPECT_EQ(g->visibleText(), "");  // the base drawing step never ran
}

// @S4 shows a four-character window that follows the caret: at 7 it shows positions 4 to 7,
// "defg"; home returns to the start; End moves to the last non-blank, 10, showing "ghij".
TEST_F(GetByName, BaseDisplayScrollsWithS) {
  Bound b("abcdefghij", "@S4");
  b.get->setFocus();
  EXPECT_EQ(b.get->visibleText(), "abcd");
  b.get->setPos(7);
  EXPECT_EQ(b.get->visibleText(), "defg");
  b.get->home();
  EXPECT_EQ(b.get->visibleText(), "abcd");
  b.get->_End();
  EXPECT_EQ(b.get->visibleText(), "ghij");
}

// ---- bad input ----

using GetBadInput = EditTest;

// A short text from outside is padded with blanks to the template's length, and literals are put
// back at their positions: in "12x45" the colon replaces the x, and no error is raised.
TEST_F(GetBadInput, ShortBufferFromOutsideIsPaddedAndLiteralsKept) {
  Bound b("START", kDemo);
  b.get->setFocus();
  b.get->setBuffer("ST");
  EXPECT_EQ(b.get->buffer().str(), "ST:           ");
  b.get->setBuffer("12x45");
  EXPECT_EQ(b.get->buffer().str(), "12:45         ");
  EXPECT_TRUE(errors.empty());
}

// Under @( 999 a negative shows as "( 5)", four characters. The field hands "  6" back without its
// trailing blank, the engine pads it to "  6 ", and with no parenthesis it reads positive 6.
TEST_F(GetBadInput, NumberBufferWithoutTrailingBlanks) {
  // The edit field hands back a numeric text with trailing blanks removed.
  Bound b(-5, "@( 999");
  b.get->setFocus();
  EXPECT_EQ(b.get->buffer().str(), "( 5)");
  Bound c(5, "@( 999");
  c.get->setFocus();
  c.get->setBuffer("  6");
  EXPECT_EQ(c.get->buffer().str(), "  6 ");
  c.get->_assign();
  EXPECT_TRUE(exactlyEqual(*c.var, Value(6)));
}

// A text longer than the template is a width error and a non-text is an argument error; both leave
// the buffer as it was, so _assign writes "START" back.
TEST_F(GetBadInput, LongOrWrongBufferIsRefusedAndChangesNothing) {
  Bound b("START", kDemo);
  b.get->setFocus();
  b.get->setBuffer("ST:RT          too long");
  EXPECT_EQ(lastGenCode(), gen::kDataWidth);
  EXPECT_EQ(b.get->buffer().str(), "ST:RT         ");
  b.get->setBuffer(Value(42));
  EXPECT_EQ(lastGenCode(), gen::kArgument);
  EXPECT_EQ(b.get->buffer().str(), "ST:RT         ");
  b.get->_assign();
  EXPECT_TRUE(exactlyEqual(*b.var, Value("START")));
}

// A NIL buffer writes nothing on _assign; the next editing method reloads the text from the
// variable before acting, so Overstrike "1" lands on the fresh "ST:RT".
TEST_F(GetBadInput, NilBufferIsReloadedByTheNextEdit) {
  Bound b("START", kDemo);
  b.get->setFocus();
  b.get->setBuffer(Value());
  EXPECT_TRUE(b.get->buffer().isNil());
  b.get->_assign();
  EXPECT_EQ(b.writes, 0);
  b.get->Overstrike("1");
  EXPECT_EQ(b.get->buffer().str(), "1T:RT         ");
}

// The variable turned from text into a number behind the engine's back; _assign reports a type
// error, does not call the block, and the 5 stays.
TEST_F(GetBadInput, TypeChangedBetweenFocusAndAssignIsAnError) {
  Bound b("abc", "XXX");
  b.get->setFocus();
  b.get->Overstrike("z");
  *b.var = 5;
  b.get->_assign();
  EXPECT_EQ(lastGenCode(), gen::kDataType);
  EXPECT_TRUE(exactlyEqual(*b.var, Value(5)));
  EXPECT_EQ(b.writes, 0);
}

// The first _assign turns the NIL variable into text; the second sees text and raises no type
// error. After "a" the caret is at 2, so "b" follows it and the result is "ab".
TEST_F(GetBadInput, NilThatBecameTextIsNoTypeChange) {
  Bound b(Value(), "XX");
  b.get->setFocus();
  b.get->Overstrike("a");
  b.get->_assign();
  b.get->Overstrike("b");
  b.get->_assign();
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(exactlyEqual(*b.var, Value("ab")));
}

// After Right the stars stay, and "1" replaces the second star, so the text cannot be read back as
// a number.
TEST_F(GetBadInput, OverflowTextEditedIsNotANumber) {
  Bound b(1000, "999.99");
  b.get->setFocus();
  b.get->Right();  // ends the clear state: the stars stay
  b.get->Overstrike("1");
  EXPECT_EQ(b.get->buffer().str(), "*1****");
  // Not yet a number: no error (typing must never end the program), the variable keeps
  // its value and the text stays for the user to mend.
  EXPECT_FALSE(b.get->untransform());
  b.get->_assign();
  EXPECT_EQ(lastGenCode(), 0);
  EXPECT_TRUE(exactlyEqual(*b.var, Value(1000)));
  EXPECT_EQ(b.get->buffer().str(), "*1****");
}

// An array cannot be shown: the focus reports an argument error and leaves an empty buffer, and
// later typing and _assign leave the array untouched.
TEST_F(GetBadInput, ArrayVariableIsReportedAndKept) {
  Value arr = arrayValue({1});
  Bound b(arr, "XXX");
  b.get->setFocus();
  EXPECT_EQ(lastGenCode(), gen::kArgument);
  EXPECT_EQ(b.get->buffer().str(), "");
  b.get->Overstrike("a");
  b.get->_assign();
  EXPECT_TRUE(exactlyEqual(*b.var, arr));
}

// Reading through a non-block raises kNotABlock. Under the fixture the handler answers false, so
// the engine sees a logical and shows "F " under "XX".
TEST_F(GetBadInput, BlockThatIsNoBlockRaisesOnRead) {
  auto g = Get::New(Value(), Value(), Value("not a block"), "", "XX");
  g->setFocus();
  EXPECT_EQ(lastGenCode(), gen::kNotABlock);
  // The handler's answer (false here) stands in for the value.
  EXPECT_EQ(g->type(), "L");
  EXPECT_EQ(g->buffer().str(), "F ");
}

// Pictures with functions but no template edit the value at its own length: inserting z at the end
// still leaves three characters, dropping the last one, and no error is raised.
TEST_F(GetBadInput, PicturesWithoutTemplate) {
  for (const char* pic : {"", "@", "@Q", "@!Q", "@S"}) {
    Bound b("abc", pic);
    b.get->setFocus();
    EXPECT_EQ(b.get->buffer().str().size(), 3u) << pic;
    b.get->_End();
    b.get->Insert("z");
    EXPECT_EQ(b.get->buffer().str().size(), 3u) << pic;
  }
  EXPECT_TRUE(errors.empty());
}

// setPos clamps into 1..len+1, so 99 gives 4 and -3 gives 1 for a three-character text; setting
// pos to a non-number is an argument error and keeps the caret.
TEST_F(GetBadInput, PosIsClamped) {
  Bound b("abc", "XXX");
  b.get->setFocus();
  b.get->setPos(99);
  EXPECT_EQ(b.get->pos(), 4);
  b.get->setPos(-3);
  EXPECT_EQ(b.get->pos(), 1);
  b.get->set("pos", "x");
  EXPECT_EQ(lastGenCode(), gen::kArgument);
  EXPECT_EQ(b.get->pos(), 1);
}

}  // namespace
}  // namespace xb::test
