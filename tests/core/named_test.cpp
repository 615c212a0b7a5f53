// The application's routines and variables that toolkit code reaches by name.
#include <gtest/gtest.h>

#include "core/system.h"
#include "support/error_capture.h"

namespace xb {
namespace {

// Routines and variables are held by name for the whole process, so TearDown clears both to keep
// one test's registrations out of the next.
class NamedTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RoutineClear();
    MemVarClear();
  }
};

TEST_F(NamedTest, RoutineIsCalledByNameWithoutRegardToCase) {
  std::vector<Value> got;
  // The routine copies its arguments out, so the call can be checked from outside.
  RoutineRegister("SATZSP", [&got](Args a) {
    got.assign(a.span().begin(), a.span().end());
    return Value(true);
  });
  EXPECT_TRUE(RoutineExists("satzsp"));
  Value r = RoutineCall("SatzSp", {Value("oCB"), Value(3)});
  EXPECT_TRUE(r.isLogical() && r.logical());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].str(), "oCB");
  EXPECT_EQ(got[1].num(), 3);

  // Names compare without regard to case, so this replaces the earlier routine instead of adding a
  // second one.
  RoutineRegister("satzsp", [](Args) { return Value(7); });  // replaces, whatever the case
  EXPECT_EQ(RoutineCall("SATZSP").num(), 7);
  // Registering an empty function removes the routine.
  RoutineRegister("SATZSP", {});
  EXPECT_FALSE(RoutineExists("SATZSP"));
}

TEST_F(NamedTest, MissingRoutineRaisesAnErrorNamingIt) {
  // The handler's answer of 0 becomes the result of the missing call.
  test::ErrorCapture errors([](const ErrorRef&) { return Value(0); });
  Value r = RoutineCall("SATZSP", {Value("x")});
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.last().genCode, gen::kNoMethod);
  EXPECT_NE(errors.last().description.find("SATZSP"), std::string::npos);
  EXPECT_EQ(errors.last().operation, "SATZSP");
  EXPECT_EQ(r.num(), 0) << "the error block's answer is the result";
}

// A routine may register further routines while it runs.
TEST_F(NamedTest, RoutineMayReplaceItselfWhileRunning) {
  // While the first body runs it replaces itself, so the first call still answers 1 and only the
  // next call reaches the new body.
  RoutineRegister("A", [](Args) {
    RoutineRegister("A", [](Args) { return Value(2); });
    return Value(1);
  });
  EXPECT_EQ(RoutineCall("a").num(), 1);
  EXPECT_EQ(RoutineCall("a").num(), 2);
}

TEST_F(NamedTest, UndefinedVariableReadsAsNilOnlyWhereAsked) {
  test::ErrorCapture errors([](const ErrorRef&) { return Value("substitute"); });
  // The lenient read raises nothing for an unknown name.
  EXPECT_TRUE(MemVarGetOrNil("oCB").isNil());
  EXPECT_TRUE(errors.errors.empty());
  EXPECT_EQ(MemVarGet("oCB").str(), "substitute");  // the strict read still raises
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_NE(errors.last().description.find("oCB"), std::string::npos);

  // Stored under one spelling, found under any other, and released under a third.
  MemVarPut("OCB", Value(5));
  EXPECT_EQ(MemVarGetOrNil("ocb").num(), 5);
  MemVarRelease("oCB");
  EXPECT_TRUE(MemVarGetOrNil("oCB").isNil());
}

}  // namespace
}  // namespace xb
