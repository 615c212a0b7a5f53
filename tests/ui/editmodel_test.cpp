// The line control of the edit parts: what each operation does to text, caret and marking,
// that every key and mouse action of an edit part goes through it, and that a model of its
// own takes over an edit line.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/ui/mask_model.h"
#include "tests/ui/ui_fixture.h"
#include "ui/editmodel.h"
#include "ui/sle.h"

namespace xb::test {
namespace {

// ---- the model alone ----

struct ModelOp {
  // Meaning of a and b per kind: replace uses a as from and b as to; place and extend use a as the
  // position; mark uses a as anchor and b as caret.
  enum Kind { replace, place, extend, mark, setText } kind;
  int a = 0, b = 0;
  std::string s;
};
ModelOp Replace(int from, int to, std::string s) { return {ModelOp::replace, from, to, std::move(s)}; }
ModelOp Place(int pos) { return {ModelOp::place, pos, 0, {}}; }
ModelOp Extend(int pos) { return {ModelOp::extend, pos, 0, {}}; }
ModelOp Mark(int anchor, int caret) { return {ModelOp::mark, anchor, caret, {}}; }
ModelOp SetText(std::string s) { return {ModelOp::setText, 0, 0, std::move(s)}; }

// Formats the text with its positions, for example 'abc' {4,4} for the caret after the last of
// three characters.
std::string stateOf(const EditModel& m) {
  return "'" + m.text() + "' {" + std::to_string(m.anchor()) + "," + std::to_string(m.caret()) + "}";
}

// Positions are 1-based and run up to the length plus one. In "abc", position 4 is after the last
// character, and Place(0) is moved to 1.
struct ModelCase {
  const char* what;
  std::string text;
  int anchor, caret;
  std::vector<ModelOp> ops;
  std::string wantText;
  int wantAnchor, wantCaret;
  std::string wantMarked;
};
// gtest prints a failing parameter with this, so the case's name appears instead of its bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.what; }

// Runs the operations and returns the trace: the state at the start and after each one.
std::string run(EditModel& m, const std::vector<ModelOp>& ops) {
  std::ostringstream trace;
  trace << stateOf(m);
  for (auto& op : ops) {
    switch (op.kind) {
      case ModelOp::replace:
        m.replace(op.a, op.b, op.s);
        trace << " replace(" << op.a << "," << op.b << ",'" << op.s << "')";
        break;
      case ModelOp::place:
        m.placeCaret(op.a, false);
        trace << " place(" << op.a << ")";
        break;
      case ModelOp::extend:
        m.placeCaret(op.a, true);
        trace << " extend(" << op.a << ")";
        break;
      case ModelOp::mark:
        m.setMarked(op.a, op.b);
        trace << " mark(" << op.a << "," << op.b << ")";
        break;
      case ModelOp::setText:
        m.setText(op.s);
        trace << " setText('" << op.s << "')";
        break;
    }
    trace << " -> " << stateOf(m);
  }
  return trace.str();
}

class ModelTable : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelTable, OperationsGiveTextCaretAndMarking) {
  const ModelCase& c = GetParam();
  EditModel m;
  m.setText(c.text);
  // The listener is set after the start state, so only the listed operations are counted.
  // setMarked already clamps here: 'ab' with {1,9} becomes {1,3}.
  m.setMarked(c.anchor, c.caret);
  int notified = 0;
  m.setListener([&] { ++notified; });
  std::string trace = std::string(c.what) + ": " + run(m, c.ops);
  EXPECT_EQ(m.text(), c.wantText) << trace;
  EXPECT_EQ(m.anchor(), c.wantAnchor) << trace;
  EXPECT_EQ(m.caret(), c.wantCaret) << trace;
  EXPECT_EQ(m.markedText(), c.wantMarked) << trace;
  // Exactly one notification per operation, including an empty replace.
  EXPECT_EQ(notified, static_cast<int>(c.ops.size())) << trace << ": every operation tells the part";
}

// Worked example for the backward marking: Replace(5,2,"X") on "abcdef" removes positions 2 to 4
// ("bcd"). That gives "aXef", with the caret after X at 3. For the clamping case, Mark(-5,50) on
// "abc" gives anchor 1, caret 4 and marks "abc".
INSTANTIATE_TEST_SUITE_P(
    EditModel, ModelTable,
    ::testing::Values(
        ModelCase{"typing at the end", "abc", 4, 4, {Replace(4, 4, "d")}, "abcd", 5, 5, ""},
        ModelCase{"typing in the middle", "abc", 2, 2, {Replace(2, 2, "XY")}, "aXYbc", 4, 4, ""},
        ModelCase{"a backward marking is replaced", "abcdef", 5, 2, {Replace(5, 2, "X")}, "aXef", 3, 3, ""},
        ModelCase{"deleting a range", "abcdef", 1, 1, {Replace(2, 4, "")}, "adef", 2, 2, ""},
        ModelCase{"a range past the end is cut at the end", "abc", 1, 1, {Replace(2, 99, "")}, "a", 2, 2, ""},
        ModelCase{"an empty replace changes nothing but the marking", "abc", 1, 3, {Replace(2, 2, "")}, "abc", 2, 2,
                  ""},
        ModelCase{"extending keeps the anchor", "abcdef", 1, 1, {Place(2), Extend(5)}, "abcdef", 2, 5, "bcd"},
        ModelCase{"extending backwards", "abcdef", 1, 1, {Place(5), Extend(2)}, "abcdef", 5, 2, "bcd"},
        ModelCase{"placing drops the marking", "abcdef", 1, 4, {Place(3)}, "abcdef", 3, 3, ""},
        ModelCase{"positions are clamped", "abc", 1, 1, {Mark(-5, 50)}, "abc", 1, 4, "abc"},
        ModelCase{"a caret before the start goes to the start", "abc", 3, 3, {Place(0)}, "abc", 1, 1, ""},
        ModelCase{"a new text puts the caret at the start", "abc", 1, 3, {SetText("xy")}, "xy", 1, 1, ""},
        ModelCase{"marking all then typing replaces all", "abc", 1, 1, {Mark(1, 4), Replace(1, 4, "z")}, "z", 2, 2,
                  ""},
        ModelCase{"the start state is clamped into a shorter text", "ab", 1, 9, {}, "ab", 1, 3, "ab"}));

// ---- an edit line on its model ----

// Records every call the edit part makes on its model, and does what the plain one does.
class RecordingModel : public EditModel {
 public:
  // The log is held by reference, so the vector must outlive every call this model records.
  explicit RecordingModel(std::vector<std::string>& log) : log_(log) {}
  int replace(int from, int to, const std::string& ins) override {
    log_.push_back("replace " + std::to_string(from) + " " + std::to_string(to) + " '" + ins + "'");
    // The base result is passed through unchanged, so the part sees what the plain model would
    // return.
    return EditModel::replace(from, to, ins);
  }
  void placeCaret(int pos, bool extend) override {
    log_.push_back((extend ? "extend " : "place ") + std::to_string(pos));
    EditModel::placeCaret(pos, extend);
  }
  void setMarked(int anchor, int caret) override {
    log_.push_back("mark " + std::to_string(anchor) + " " + std::to_string(caret));
    EditModel::setMarked(anchor, caret);
  }
  void setText(const std::string& t) override {
    log_.push_back("setText '" + t + "'");
    EditModel::setText(t);
  }

 private:
  std::vector<std::string>& log_;
};

// An edit line 200 pixels wide with the focus; position p starts at x = inset + 8 (p - 1).
class EditLineModelTest : public UiTest {
 protected:
  // The edit line gets the focus and the queue runs idle, so keys in each test reach it.
  void SetUp() override {
    UiTest::SetUp();
    dlg = dialog();
    sle = newPart<XbpSle>(area(dlg), Value(), pointValue(10, 10), pointValue(200, 20));
    sle->create();
    SetAppFocus(Value(sle));
    hb->runUntilIdle();
  }
  // Adding 1 lands one pixel inside position pos. For example, xOf(2) is kEditTextInset + 9.
  static double xOf(int pos) { return kEditTextInset + 8.0 * (pos - 1) + 1; }
  std::shared_ptr<XbpDialog> dlg;
  std::shared_ptr<XbpSle> sle;
};

TEST_F(EditLineModelTest, EveryKeyAndMouseActionGoesThroughTheModel) {
  struct Case {
    const char* what;
    std::function<void()> input;
    std::vector<std::string> calls;
    std::string text;
    std::pair<int, int> marked;
  };
  // Trace for typing: text "xy" with the caret at 3 gives replace 3 3 'a', then replace 4 4 'b',
  // leaving the caret at 5. A drag places once and then records an extend for each motion event,
  // repeats included. Backspace at 3 removes range 2 to 3.
  const Case cases[] = {
      {"typing", [this] { hb->type("ab"); }, {"replace 3 3 'a'", "replace 4 4 'b'"}, "xyab", {5, 5}},
      {"a click places the caret once; without a drag the button up moves nothing",
       [this] { hb->click(sle, xOf(2), 10); }, {"place 2"}, "xy", {2, 2}},
      {"a drag through four points", [this] { hb->drag(sle, xOf(1), 10, xOf(3), 10); },
       {"place 1", "extend 2", "extend 2", "extend 3", "extend 3", "extend 3"}, "xy", {1, 3}},
      {"a double click marks the word", [this] { hb->dblClick(sle, xOf(2), 10); },
       {"place 2", "mark 1 3"}, "xy", {1, 3}},
      {"Shift+Left", [this] { hb->key("Shift+Left"); }, {"extend 2"}, "xy", {3, 2}},
      {"Ctrl+A", [this] { hb->key("Ctrl+A"); }, {"mark 1 3"}, "xy", {1, 3}},
      {"Backspace", [this] { hb->key("Backspace"); }, {"replace 2 3 ''"}, "x", {2, 2}},
      {"Del at the start", [this] { hb->key("Home"); hb->key("Del"); }, {"place 1", "replace 1 2 ''"}, "y", {1, 1}},
      {"setData", [this] { sle->setData({Value("new")}); }, {"setText 'new'"}, "new", {1, 1}},
      {"setMarked", [this] { sle->setMarked(arrayValue({Value(3), Value(1)})); }, {"mark 3 1"}, "xy", {3, 1}},
      {"clear", [this] { sle->clear(); }, {"setText ''"}, "", {1, 1}},
  };
  for (auto& c : cases) {
    std::vector<std::string> calls;
    // A fresh recording model per case. setData and setMarked go through it too, so the calls are
    // cleared afterwards and only the input's calls are compared.
    sle->setModel(std::make_unique<RecordingModel>(calls));
    sle->setData({Value("xy")});
    sle->setMarked(arrayValue({Value(3), Value(3)}));
    calls.clear();
    c.input();
    hb->runUntilIdle();
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(sle->text(), c.text) << c.what;
    EXPECT_EQ(std::make_pair(sle->markStart(), sle->markEnd()), c.marked) << c.what;
  }
}

TEST_F(EditLineModelTest, AModelOfItsOwnTakesOverReplacingAndTheCaret) {
  auto own = std::make_unique<MaskModel>();
  // The reference is taken before ownership moves to the edit line, so the test can still read the
  // model's counters.
  MaskModel& mask = *own;
  sle->setModel(std::move(own));
  // The part shows the new model's content as soon as the model is set.
  EXPECT_EQ(sle->editBuffer().str(), "  .  .    ") << "the part holds what its new model holds";
  hb->type("12x0");
  hb->runUntilIdle();
  EXPECT_EQ(sle->text(), "12.0 .    ") << "the model steps over the dot and refuses the letter";
  EXPECT_EQ(sle->caret(), 5);
  EXPECT_EQ(mask.replaces, 4) << "each typed character reached the model's replace";
  // The second dot sits at position 6, and the model moves the caret on to 7.
  hb->click(sle, xOf(6), 10);  // on the second dot
  hb->runUntilIdle();
  EXPECT_EQ(sle->caret(), 7) << "the model keeps the caret off the dot, for a click too";
  hb->type("3");
  // Shift+Home marks from the caret back to the start, so the Del that follows acts on the whole
  // entered part.
  hb->key("Shift+Home");
  hb->key("Del");
  hb->runUntilIdle();
  EXPECT_EQ(sle->text(), "  .  .    ") << "deleting blanks the slots and keeps the dots";
  // The shown text draws the blank slots as underscores, while text() keeps them as spaces.
  EXPECT_EQ(sle->shownText(), "__.__.____");
  EXPECT_GT(mask.places, 0);
  EXPECT_TRUE(sle->changed);
}

}  // namespace
}  // namespace xb::test
