/*
 * Tests the runtime's error handling: the answers an error block can give to a failing operation
 * (retry, default, substitute), the typed members of error objects, Break unwinding to the nearest
 * recovery point, call-stack names and lines, and ErrorLevel. Each test::ErrorCapture installs a
 * handler that records every raised error and answers with what its lambda returns. The tests then
 * check both the recorded errors and what the operation did with that answer. The setting tests
 * make Set(set::kAltFile, ...) fail on purpose by pointing it into a directory that does not yet
 * exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/callstack.h"
#include "core/error.h"
#include "core/ops.h"
#include "core/settings.h"
#include "support/error_capture.h"

namespace xb {
namespace {

namespace fs = std::filesystem;

// The process id keeps the directory apart from other runs, and the destructor removes it with
// everything inside, so files created by a test do not outlive it.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("xb-error-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// An operation that fails until the directory it writes into exists: the retry answer can
// make it succeed, the default answer leaves the setting alone.
TEST(ErrorBlockTest, RetryRepeatsTheFailedOperation) {
  TempDir tmp;
  fs::path file = tmp.path / "later" / "alt.txt";
  test::ErrorCapture errors([&](const ErrorRef& e) {
    // The handler creates the directory only while tries is still 0 and always answers true, the
    // retry answer, so the repeated Set succeeds and exactly one error is recorded.
    if (e->tries == 0) fs::create_directories(file.parent_path());
    return Value(true);
  });
  Set(set::kAltFile, file.string());
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.last().genCode, gen::kCreate);
  EXPECT_EQ(errors.last().osCode, oscode::kPathNotFound);  // the directory is missing
  EXPECT_EQ(errors.last().fileName, file.string());
  EXPECT_EQ(errors.last().tries, 1);
  // The setting holds the path only because the retried operation succeeded.
  EXPECT_EQ(Set(set::kAltFile).str(), file.string());
  EXPECT_TRUE(fs::exists(file));
}

TEST(ErrorBlockTest, DefaultLeavesTheOperationUndone) {
  TempDir tmp;
  // Answering false takes the default, so the failed Set leaves the setting at its empty value
  // instead of the rejected path.
  test::ErrorCapture errors([](const ErrorRef&) { return Value(false); });
  Set(set::kAltFile, (tmp.path / "missing" / "alt.txt").string());
  EXPECT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(Set(set::kAltFile).str(), "");
}

// The handler tells NIL subSystem/subCode/severity from "" and 0, so the members hold NIL
// when written by name; other wrong kinds are refused and leave the member as it was.
TEST(ErrorObjectTest, MembersHoldNilWhereAllowedAndRefuseOtherKinds) {
  test::ErrorCapture errors;
  Value e(makeError(gen::kArgument, "probe"));
  for (const char* member : {"subSystem", "subCode", "severity"}) {
    SetMember(e, member, Value());
    EXPECT_TRUE(GetMember(e, member).isNil()) << member;
  }
  SetMember(e, "subSystem", "");
  EXPECT_EQ(ValType(GetMember(e, "subSystem")), "C");
  SetMember(e, "subCode", 0);
  EXPECT_EQ(ValType(GetMember(e, "subCode")), "N");
  EXPECT_TRUE(errors.errors.empty());

  struct Case {
    const char* member;
    Value value;
  } const refused[] = {{"subSystem", 5}, {"subCode", "x"}, {"subCode", 1.5}, {"severity", true},
                       {"genCode", Value()}, {"description", 7}, {"canRetry", Value()}};
  // The error list is cleared per case so each refused write must raise exactly one argument error
  // that names the member, and the member must compare exactly equal to its old value.
  for (auto& c : refused) {
    Value before = GetMember(e, c.member);
    errors.errors.clear();
    SetMember(e, c.member, c.value);
    ASSERT_EQ(errors.errors.size(), 1u) << c.member;
    EXPECT_EQ(errors.last().genCode, gen::kArgument);
    EXPECT_NE(errors.last().description.find(c.member), std::string::npos) << errors.last().description;
    EXPECT_TRUE(exactlyEqual(GetMember(e, c.member), before)) << c.member;
  }
}

// Errors of the runtime say which subsystem and condition they are and how bad: a refused
// setting value is a warning (the setting is kept), a division by zero an error.
TEST(ErrorObjectTest, RuntimeErrorsCarrySubCodesAndSeverities) {
  TempDir tmp;
  test::ErrorCapture errors([](const ErrorRef&) { return Value(false); });
  // Four failures in a fixed order: a division by zero, a setting value of the wrong kind, a file
  // that cannot be created, and a non-logical canRetry; the expected table below follows that
  // order.
  Divide(1, 0);
  Set(set::kInsert, 5);
  Set(set::kAltFile, (tmp.path / "missing" / "alt.txt").string());
  Value obj(makeError(1, "probe"));
  SetMember(obj, "canRetry", 1);
  ASSERT_EQ(errors.errors.size(), 4u);
  struct Expect {
    int genCode;
    const char* subSystem;
    int subCode;
    int severity;
  } const expected[] = {{gen::kNumError, "BASE", 1012, kError},
                        {gen::kArgument, "BASE", 1001, kWarning},
                        {gen::kCreate, "TERM", 2070, kError},
                        {gen::kArgument, "BASE", 1001, kWarning}};
  for (size_t i = 0; i < 4; ++i) {
    const ErrorObject& e = *errors.errors[i];
    EXPECT_EQ(e.genCode, expected[i].genCode) << i;
    EXPECT_EQ(e.subSystem, expected[i].subSystem) << i;
    EXPECT_EQ(e.subCode, expected[i].subCode) << i;
    EXPECT_EQ(e.severity, expected[i].severity) << i;
  }
  // Only the file error carries an operating-system code.
  EXPECT_EQ(errors.errors[2]->osCode, oscode::kPathNotFound);
}

TEST(ErrorBlockTest, SubstituteBecomesTheResult) {
  // A zero substitute is checked as well as 42, so the result is shown to come from the answer
  // rather than from a zero default.
  for (double substitute : {0.0, 42.0}) {
    test::ErrorCapture errors([&](const ErrorRef&) { return Value(substitute); });
    EXPECT_EQ(Divide(1, 0).num(), substitute);
  }
}

TEST(ErrorBlockTest, ErrorBlockReturnsThePreviousBlock) {
  Value mine(makeBlock([](Args) { return Value(0); }));
  // ErrorBlock(x) installs x and returns the block it replaced; called with no argument it only
  // reads: mine in gives the old block, the old block in gives mine, and a plain read gives the
  // old block again.
  Value before = ErrorBlock(mine);
  EXPECT_TRUE(before.isBlock());
  EXPECT_TRUE(exactlyEqual(ErrorBlock(before), mine));
  EXPECT_TRUE(exactlyEqual(ErrorBlock(), before));
}

TEST(ErrorBlockTest, AnAnswerTheOperationCannotTakeEndsTheApplication) {
  // The error can be defaulted but not retried, so the retry answer cannot be taken: settleError
  // throws QuitSignal and sets the error level to 1.
  test::ErrorCapture errors([](const ErrorRef&) { return Value(true); });  // retry, not allowed
  auto e = makeError(gen::kArgument, "cannot retry");
  e->canDefault = true;
  EXPECT_THROW(settleError(e, {}, {}), QuitSignal);
  // ErrorLevel(0) returns the previous level and also resets it for later tests.
  EXPECT_EQ(ErrorLevel(0), 1);
}

// Breaks from inside several nested code blocks.
void deepBreak(int depth, const Value& v) {
  // Only the innermost block breaks; the loop wraps it in one evaluating block per level, so depth
  // 5 gives six nested blocks for the Break to leave.
  Value block(makeBlock([v](Args) -> Value { Break(v); }));
  for (int i = 0; i < depth; ++i)
    block = Value(makeBlock([inner = block](Args) { return Eval(inner); }));
  Eval(block);
}

TEST(BreakTest, ReachesTheInnermostRecoveryPointWithItsValue) {
  Value outer, inner;
  // recoverable returns true when its body completed and false when a Break landed in it; the
  // inner one catches the value, so the outer completes and sees nothing.
  bool outerCompleted = recoverable(
      [&] {
        bool innerCompleted =
            recoverable([&] { deepBreak(5, Value("deep")); }, [&](const Value& v) { inner = v; });
        EXPECT_FALSE(innerCompleted);
        // Inside the outer body the inner recovery point is already closed, so one point remains
        // open; zero remain after the outer returns.
        EXPECT_EQ(recoveryDepth(), 1);
      },
      [&](const Value& v) { outer = v; });
  EXPECT_TRUE(outerCompleted);
  EXPECT_EQ(inner.str(), "deep");
  EXPECT_TRUE(outer.isNil());
  EXPECT_EQ(recoveryDepth(), 0);
}

TEST(BreakTest, BreakFromTheErrorBlockCarriesTheErrorObject) {
  // The handler answers by breaking with the error object itself, so the division's error reaches
  // the recovery handler as an object value.
  test::ErrorCapture errors([](const ErrorRef& e) -> Value { Break(Value(e)); });
  Value caught;
  recoverable([] { Divide(1, 0); }, [&](const Value& v) { caught = v; });
  ASSERT_TRUE(caught.isObject());
  EXPECT_EQ(caught.as<ErrorObject>()->genCode, gen::kNumError);
}

// Routines with known lines for the call-stack test.
int lineOfInner = 0, lineOfOuter = 0;
std::vector<std::pair<std::string, int>> seen;

void InnerRoutine() {
  for (int level = 0;; ++level) {
    // __LINE__ + 1 is the line of the ProcName/ProcLine call, which is what ProcLine(0) must
    // report for this routine.
    lineOfInner = __LINE__ + 1;
    std::string name = ProcName(level); int line = ProcLine(level);  // one line on purpose
    // Stops at the end of the stack, where ProcName returns an empty name, or after four levels.
    if (name.empty() || level > 3) break;
    seen.emplace_back(name, line);
  }
}

void OuterRoutine() {
  // The line of the call to InnerRoutine, which ProcLine(1) must report.
  lineOfOuter = __LINE__ + 1;
  InnerRoutine();
}

TEST(CallStackTest, ProcNameAndProcLineNameTheRealRoutines) {
  seen.clear();
  OuterRoutine();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "InnerRoutine");
  EXPECT_EQ(seen[0].second, lineOfInner);
  EXPECT_EQ(seen[1].first, "OuterRoutine");
  EXPECT_EQ(seen[1].second, lineOfOuter);
  EXPECT_EQ(seen[2].first, "CallStackTest_ProcNameAndProcLineNameTheRealRoutines_Test:TestBody");
  EXPECT_EQ(ProcName(1000), "");
  EXPECT_EQ(ProcLine(1000), 0);
}

TEST(CallStackTest, BlocksAreNamedAfterTheRoutineThatMadeThem) {
  std::string inBlock;
  Value b(makeBlock([&](Args) {
    inBlock = ProcName(0);
    return Value();
  }));
  Eval(b);
  // A block is named with the prefix (b) followed by the routine that created it.
  EXPECT_EQ(inBlock, "(b)CallStackTest_BlocksAreNamedAfterTheRoutineThatMadeThem_Test:TestBody");
}

TEST(CallStackTest, RoutineNamesFromDemangledSymbols) {
  const std::pair<const char*, const char*> cases[] = {
      {"MAIN()", "MAIN"},
      {"xb::XbpGet::Keyboard(xb::Value const&)", "XbpGet:Keyboard"},
      {"STANDARDEH(xb::Value const&)::{lambda(xb::Args)#1}::operator()(xb::Args) const",
       "(b)STANDARDEH"},
      {"(anonymous namespace)::helper(int)", "helper"},
      {"xb::XbpGetController::read(xb::Value const&, bool)", "XbpGetController:read"},
  };
  // Namespace xb and the parameter lists are dropped, :: becomes :, a lambda is named (b) plus its
  // enclosing routine, and an anonymous namespace disappears.
  for (auto [in, out] : cases) EXPECT_EQ(routineName(in), out) << in;
}

// Frames are listed by the file their code is in, also for a program built against the
// installed package, whose sources lie outside this tree.
TEST(CallStackTest, ApplicationSourcesInAndOutsideTheTree) {
  // The paths below are appended directly, so the root is expected to end with a separator.
  const std::string root = XB_SOURCE_ROOT;
  const std::pair<std::string, bool> cases[] = {
      {root + "app/application.cpp", true},
      {root + "editfield/xbpget.cpp", true},
      {root + "runtime/core/value.cpp", false},
      {root + "runtime/db/cursor.h", false},
      {"/home/anna/invoice/invoice.cpp", true},
      {"/opt/quorvel/include/quorvel/editfield/xbpget.h", true},
      {"/opt/quorvel/include/quorvel/db/cursor.h", false},
      {"/opt/quorvel/include/quorvel/core/value.h", false},
      {"/usr/include/c++/12/bits/std_function.h", false},
      {"/usr/local/include/quorvel/ui/window.h", false},
      {"invoice.cpp", false},
      {"", false},
  };
  // Inside the tree the runtime's own sources are excluded; outside it application files and the
  // installed editfield header count, while installed core, db and ui headers and standard-library
  // headers do not; a bare file name and an empty string never count.
  for (const auto& [file, application] : cases) EXPECT_EQ(isApplicationSource(file), application) << file;
}

TEST(ErrorLevelTest, SetReturnsThePreviousLevel) {
  // Reset first, so the next call's returned previous value is known to be 0.
  ErrorLevel(0);
  EXPECT_EQ(ErrorLevel(3), 0);
  EXPECT_EQ(ErrorLevel(), 3);
  EXPECT_EQ(ErrorLevel(0), 3);
  // QUIT ends the application by throwing QuitSignal.
  EXPECT_THROW(QUIT(), QuitSignal);
}

}  // namespace
}  // namespace xb
