// The edit field's key table, row by row: each case enters a field through a real
// controller, sets the insert mode, the caret and the marking, presses keys through the
// event queue and compares the visible text, the engine text, the marking, the engine
// caret, the value, `changed` and what the controller was asked.
#include <sstream>

#include "editfield/form_fixture.h"
#include "ui/keys.h"
#include "ui/menu.h"

namespace xb::test {
namespace {

using namespace key;

// One row of the key table: the field's starting state (insert mode, value, picture, engine caret,
// marking), the keys to press, and every result checked after them. The marking can run backwards,
// so its first entry may exceed its second, as in ShiftLeftOverstrikeTurnsTheMark, which goes from
// {3,4} to {4,2}.
struct KeyCase {
  const char* name;
  bool insert;
  Value value;
  const char* picture;
  int pos;             // engine caret before the keys
  int mark1, mark2;    // marking before the keys
  // Each key is pressed on its own and the event queue is run until idle after it, so every key
  // sees what the keys before it did.
  std::vector<int> keys;
  const char* visible;  // after
  const char* engine;
  int after1, after2;
  int posAfter;
  Value valueAfter;
  bool changed;
  // Entries read "key N" with the numeric key code, or "pre"/"post" with a field's cargo; an empty
  // string means the pressed keys asked the controller nothing.
  const char* asked;  // the controller's log, "; "-joined
  // False makes the field read-only only after the controller has entered it.
  bool editable = true;
  // Null leaves the clipboard untouched.
  const char* clipboard = nullptr;  // put on the clipboard first
};

// Lets gtest print a failing row by its name rather than as raw struct bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Renders a value for failure messages: strings quoted, numbers bare, anything else by its
// ValType.
std::string repr(const Value& v) {
  std::ostringstream s;
  if (v.isChar()) s << '"' << v.str() << '"';
  else if (v.isNum()) s << v.num();
  else s << ValType(v);
  return s.str();
}

// Puts "; " only between entries, so an empty log gives "", which matches the rows whose `asked`
// is empty.
std::string joined(const std::vector<std::string>& log) {
  std::string out;
  for (auto& l : log) out += (out.empty() ? "" : "; ") + l;
  return out;
}

// Eight characters ending in two blanks, so the text fills the eight positions of kPic exactly;
// the blanks at 7 and 8 are why End stops at 6 in overstrike and at 7 in insert.
const Value kText("ABCDEF  ");
// Three two-letter words with single blanks between them: from caret 7, CtrlLeft lands on 4, where
// "CD" starts.
const Value kWords("AB CD EF");
const char* const kPic = "XXXXXXXX";
// A typed 'x' as a key code, which a read-only field hands on and the controller logs as "key
// 120".
const int kTypeX = 'x';

// Insert rows start with an empty marking at the caret (mark1 == mark2 == pos), and overstrike
// rows with the character under the caret marked (mark2 == pos + 1). The last two rows' codes add
// up to what the log shows: 0x10000 + 0x7B = 65659, and 0x10000 + 0x41 + 0x40000 + 0x80000 =
// 852033.
const std::vector<KeyCase> kCases = {
    // Esc
    {"EscAtOneGoesToTheController", false, kText, kPic, 1, 1, 2, {kEsc}, "ABCDEF  ", "ABCDEF  ", 1, 2, 1, kText, false, "key 27"},
    {"EscElsewhereUndoes", false, kText, kPic, 3, 3, 4, {kTypeX, kEsc}, "ABCDEF  ", "ABCDEF  ", 1, 2, 1, kText, false, ""},
    {"CtrlUUndoes", true, kText, kPic, 3, 3, 3, {kTypeX, kCtrlU}, "ABCDEF  ", "ABCDEF  ", 1, 1, 1, kText, false, ""},
    // Shift+Right / Shift+Left
    {"ShiftRightOverstrikeFromTheCaretMark", false, kText, kPic, 3, 3, 4, {kShiftRight}, "ABCDEF  ", "ABCDEF  ", 3, 5, 4, kText, false, ""},
    {"ShiftRightOverstrikeAtTheEndMarksTheLast", false, kText, kPic, 8, 8, 9, {kShiftRight}, "ABCDEF  ", "ABCDEF  ", 8, 9, 8, kText, false, ""},
    {"ShiftRightInsert", true, kText, kPic, 3, 3, 3, {kShiftRight, kShiftRight}, "ABCDEF  ", "ABCDEF  ", 3, 5, 4, kText, false, ""},
    {"ShiftLeftOverstrikeTurnsTheMark", false, kText, kPic, 3, 3, 4, {kShiftLeft}, "ABCDEF  ", "ABCDEF  ", 4, 2, 2, kText, false, ""},
    {"ShiftLeftInsert", true, kText, kPic, 3, 3, 3, {kShiftLeft}, "ABCDEF  ", "ABCDEF  ", 3, 2, 2, kText, false, ""},
    {"ShiftLeftStopsAtOne", true, kText, kPic, 1, 1, 1, {kShiftLeft}, "ABCDEF  ", "ABCDEF  ", 1, 1, 1, kText, false, ""},
    // Shift+End / Shift+Home
    {"ShiftEnd", false, kText, kPic, 3, 3, 4, {kShiftEnd}, "ABCDEF  ", "ABCDEF  ", 3, 9, 8, kText, false, ""},
    {"ShiftHomeDropsTheCaretMark", false, kText, kPic, 5, 5, 6, {kShiftHome}, "ABCDEF  ", "ABCDEF  ", 6, 1, 1, kText, false, ""},
    {"ShiftHomeKeepsASelection", true, kText, kPic, 6, 4, 6, {kShiftHome}, "ABCDEF  ", "ABCDEF  ", 4, 1, 1, kText, false, ""},
    // Words
    {"CtrlLeft", false, kWords, kPic, 7, 7, 8, {kCtrlLeft}, "AB CD EF", "AB CD EF", 4, 5, 4, kWords, false, ""},
    {"CtrlRight", true, kWords, kPic, 1, 1, 1, {kCtrlRight}, "AB CD EF", "AB CD EF", 4, 4, 4, kWords, false, ""},
    // Left / Right
    {"LeftWithAForwardSelection", true, kText, kPic, 5, 3, 6, {kLeft}, "ABCDEF  ", "ABCDEF  ", 2, 2, 2, kText, false, ""},
    {"RightWithABackwardSelection", true, kText, kPic, 3, 6, 3, {kRight}, "ABCDEF  ", "ABCDEF  ", 6, 6, 6, kText, false, ""},
    {"LeftAtOneStays", false, kText, kPic, 1, 1, 2, {kLeft}, "ABCDEF  ", "ABCDEF  ", 1, 2, 1, kText, false, ""},
    {"RightPastTheLastStandsAfterIt", true, kText, kPic, 8, 8, 8, {kRight}, "ABCDEF  ", "ABCDEF  ", 9, 9, 9, kText, false, ""},
    // Home / End
    {"Home", false, kText, kPic, 5, 5, 6, {kHome}, "ABCDEF  ", "ABCDEF  ", 1, 2, 1, kText, false, ""},
    {"EndOverstrikeOnTheLastCharacter", false, kText, kPic, 1, 1, 2, {kEnd}, "ABCDEF  ", "ABCDEF  ", 6, 7, 6, kText, false, ""},
    {"EndInsertAfterTheLastCharacter", true, kText, kPic, 1, 1, 1, {kEnd}, "ABCDEF  ", "ABCDEF  ", 7, 7, 7, kText, false, ""},
    // Ins / Ctrl+Ins
    {"InsTogglesTheModeAndTheMark", false, kText, kPic, 3, 3, 4, {kIns}, "ABCDEF  ", "ABCDEF  ", 3, 3, 3, kText, false, ""},
    {"CtrlInsKeepsTheSelection", true, kText, kPic, 5, 2, 5, {kCtrlIns}, "ABCDEF  ", "ABCDEF  ", 2, 5, 5, kText, false, ""},
    // Read-only field: rows 1 to 14 work, the rest goes to the controller
    {"ReadOnlyHome", false, kText, kPic, 5, 5, 6, {kHome}, "ABCDEF  ", "ABCDEF  ", 1, 2, 1, kText, false, "", false},
    {"ReadOnlyTypingGoesToTheController", false, kText, kPic, 3, 3, 4, {kTypeX, kBackspace}, "ABCDEF  ", "ABCDEF  ", 3, 4, 3, kText, false, "key 120; key 8", false},
    // Editing
    {"PasteOverASelectionInsertsAsManyAsSelected", true, kText, kPic, 5, 2, 5, {kShiftIns}, "AuvwEF  ", "AuvwEF  ", 5, 5, 5, Value("AuvwEF  "), true, "", true, "uvwxyz"},
    {"PasteAtAnInsertCaretInsertsAll", true, kText, kPic, 2, 2, 2, {kShiftIns}, "AuvBCDEF", "AuvBCDEF", 4, 4, 4, Value("AuvBCDEF"), true, "", true, "uv"},
    {"Backspace", true, kText, kPic, 3, 3, 3, {kBackspace}, "ACDEF   ", "ACDEF   ", 2, 2, 2, Value("ACDEF   "), true, ""},
    {"DelInsertDeletesTheCharacterRight", true, kText, kPic, 3, 3, 3, {kDel}, "ABDEF   ", "ABDEF   ", 3, 3, 3, Value("ABDEF   "), true, ""},
    {"DelOverstrikeDeletesTheMarkedCharacter", false, kText, kPic, 3, 3, 4, {kDel}, "ABDEF   ", "ABDEF   ", 3, 4, 3, Value("ABDEF   "), true, ""},
    {"DelDeletesASelection", true, kText, kPic, 5, 2, 5, {kDel}, "AEF     ", "AEF     ", 2, 2, 2, Value("AEF     "), true, ""},
    {"ShiftDelCuts", true, kText, kPic, 4, 2, 4, {kShiftDel}, "ADEF    ", "ADEF    ", 2, 2, 2, Value("ADEF    "), true, ""},
    {"CtrlYDeletesToTheEnd", true, kText, kPic, 3, 3, 3, {kCtrlY}, "AB      ", "AB      ", 3, 3, 3, Value("AB      "), true, ""},
    {"CtrlTDeletesTheWordRight", true, kWords, kPic, 4, 4, 4, {kCtrlT}, "AB EF   ", "AB EF   ", 4, 4, 4, Value("AB EF   "), true, ""},
    // Typing
    {"OverstrikeOverTheCaretMark", false, kText, kPic, 3, 3, 4, {kTypeX}, "ABxDEF  ", "ABxDEF  ", 4, 5, 4, Value("ABxDEF  "), true, ""},
    {"OverstrikeOverASelectionReplacesIt", false, kText, kPic, 5, 2, 5, {kTypeX}, "AxEF    ", "AxEF    ", 3, 4, 3, Value("AxEF    "), true, ""},
    {"InsertAtTheCaret", true, kText, kPic, 3, 3, 3, {kTypeX}, "ABxCDEF ", "ABxCDEF ", 4, 4, 4, Value("ABxCDEF "), true, ""},
    {"TypingPastTheEndStandsAfterIt", false, kText, kPic, 8, 8, 9, {kTypeX}, "ABCDEF x", "ABCDEF x", 9, 9, 9, Value("ABCDEF x"), true, ""},
    {"TypingTheSameTextIsNoChange", false, kText, kPic, 1, 1, 2, {'A'}, "ABCDEF  ", "ABCDEF  ", 2, 3, 2, kText, false, ""},
    // Numbers: the decimal separator moves to the decimals, trailing blanks are not shown
    {"PointMovesToTheDecimals", false, Value(12.5), "999.99", 2, 2, 3, {kRight, '.'}, " 12.50", " 12.50", 5, 6, 5, Value(12.5), false, ""},
    {"CommaMovesToTheDecimals", true, Value(12.5), "999.99", 2, 2, 2, {kRight, ','}, " 12.50", " 12.50", 5, 5, 5, Value(12.5), false, ""},
    {"FirstDigitClearsANumber", false, Value(12.5), "999.99", 1, 1, 2, {'7'}, "7  .", "7  .  ", 2, 3, 2, Value(7), true, ""},
    // The edit line's own paste and cut shortcuts go through the engine as well
    {"CtrlVPastesThroughTheEngine", true, kText, kPic, 2, 2, 2, {kCtrlV}, "AuvBCDEF", "AuvBCDEF", 4, 4, 4, Value("AuvBCDEF"), true, "", true, "uv"},
    {"CtrlXCutsThroughTheEngine", true, kText, kPic, 4, 2, 4, {kCtrlX}, "ADEF    ", "ADEF    ", 2, 2, 2, Value("ADEF    "), true, ""},
    {"CtrlCCopiesAndKeepsTheSelection", true, kText, kPic, 5, 2, 5, {kCtrlC}, "ABCDEF  ", "ABCDEF  ", 2, 5, 5, kText, false, ""},
    {"CtrlVOnAReadOnlyFieldChangesNothing", true, kText, kPic, 2, 2, 2, {kCtrlV}, "ABCDEF  ", "ABCDEF  ", 2, 2, 2, kText, false, "key 22", false, "uv"},
    // Keys for the controller
    {"UnknownVirtualKeyGoesToTheController", false, kText, kPic, 3, 3, 4, {0x10000 + 0x7B}, "ABCDEF  ", "ABCDEF  ", 3, 4, 3, kText, false, "key 65659"},
    {"OddModifiersGoToTheController", true, kText, kPic, 3, 3, 3, {0x10000 + 0x41 + 0x40000 + 0x80000}, "ABCDEF  ", "ABCDEF  ", 3, 3, 3, kText, false, "key 852033"},
};

// Joins the form fixture with gtest's value parameters, so each KeyCase runs as its own test on a
// fresh dialog.
class KeyTableTest : public FormTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, Row) {
  const KeyCase& c = GetParam();
  // f is made first and so gets the focus from startForm, which the ASSERT below checks; g gives
  // the form a second field.
  auto f = field("f", c.value, c.picture);
  field("g", Value("other"));
  startForm();
  ASSERT_EQ(focusName(), "f");
  // The controller does not enter a read-only field; it becomes one while entered.
  f->editable = c.editable;
  insertMode(c.insert);
  // The caret is set first and the marking after it, so the row's own marking is the one in force
  // when the keys start.
  f->engine()->setPos(Value(c.pos));
  f->setMarked(arrayValue({Value(c.mark1), Value(c.mark2)}));
  if (c.clipboard) backend().setClipboardText(c.clipboard);
  // Cleared again so the comparison holds only what the pressed keys asked, not what the setup
  // steps above asked.
  ctrl->log.clear();
  for (int k : c.keys) press(k);
  // Read once so the trace and the checks below see the same marking.
  const auto [m1, m2] = marked(f);
  std::ostringstream trace;
  // Every actual result goes on one line, so any failing expectation shows the field's whole state
  // and not just the member that differs.
  trace << "visible \"" << f->text() << "\" engine \"" << engineText(f) << "\" marked {" << m1 << "," << m2
        << "} pos " << f->engine()->pos() << " value " << repr(f->value) << " changed " << f->changed
        << " asked \"" << joined(ctrl->log) << "\"";
  SCOPED_TRACE(trace.str());
  EXPECT_EQ(f->text(), c.visible);
  EXPECT_EQ(engineText(f), c.engine);
  EXPECT_EQ(m1, c.after1);
  EXPECT_EQ(m2, c.after2);
  EXPECT_EQ(f->engine()->pos(), c.posAfter);
  // Compared with exactlyEqual and printed with repr when it fails.
  EXPECT_TRUE(exactlyEqual(f->value, c.valueAfter)) << repr(f->value);
  EXPECT_EQ(f->changed, c.changed);
  EXPECT_EQ(joined(ctrl->log), c.asked);
  // The bound variable is written only when the field is left.
  EXPECT_EQ(var(0).writes, 0);
}

// Each instance is named after its row, so row names must be unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace xb::test
