/*
 * Tests the Value type and the operations on it: type letters, exact and non-exact equality,
 * shared code blocks, text assignment, one-based arrays, the operators, Var2Char and AEval.
 * Failing operations raise errors through the error block. test::ErrorCapture records each error,
 * and its handler's answer becomes the operation's result, so one test can check both the error
 * and the value put in its place.
 */
#include <gtest/gtest.h>

#include "core/date.h"
#include "core/error.h"
#include "core/object.h"
#include "core/ops.h"
#include "core/output.h"
#include "core/settings.h"
#include "support/error_capture.h"

namespace xb {
namespace {

TEST(ValueTest, ValTypeNamesEveryKind) {
  struct Case {
    Value v;
    const char* type;
  };
  // Whole and fractional numbers are both N, and an error object is O.
  const Case cases[] = {
      {Value(), "U"},          {Value("abc"), "C"},           {Value(1.5), "N"},
      {Value(3), "N"},         {Value::date(2451545), "D"},   {Value(true), "L"},
      {Value(makeArray()), "A"}, {Value(makeBlock([](Args) { return Value(); })), "B"},
      {Value(makeError(1, "x")), "O"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValType(c.v), c.type) << c.type;
}

TEST(ValueTest, NullReferencesAreNil) {
  EXPECT_TRUE(Value(ArrayRef()).isNil());
  EXPECT_TRUE(Value(ObjectRef()).isNil());
  EXPECT_TRUE(Value(BlockRef()).isNil());
}

TEST(ValueTest, ExactAndNonExactComparison) {
  struct Case {
    Value a, b;
    bool exact, nonExact;
  };
  auto arr = makeArray();
  const Case cases[] = {
      {"abc", "abc", true, true},
      {"abcdef", "abc", false, true},   // prefix rule
      {"abc", "abcdef", false, false},  // the right side must be the shorter one
      {"abc", "", false, true},         // an empty right side always matches
      {"abc ", "abc", false, true},
      {1.0, 1, true, true},
      {Value(), 0, false, false},  // NIL is unequal to every number
      {Value(), Value(), true, true},
      {Value::date(10), Value::date(10), true, true},
      {Value::date(10), 10, false, false},
      {true, true, true, true},
      {Value(arr), Value(arr), true, true},
      {Value(arr), Value(makeArray()), false, false},  // identity, not contents
  };
  // = accepts the right side as a prefix of the left (so "abc " = "abc" holds) and == demands the
  // same text, while arrays are equal only if they are the same array.
  for (const auto& c : cases) {
    EXPECT_EQ(exactlyEqual(c.a, c.b), c.exact) << outputText(c.a) << " vs " << outputText(c.b);
    EXPECT_EQ(equal(c.a, c.b), c.nonExact);
  }
}

TEST(ValueTest, BlocksAreSharedAndCompareByIdentity) {
  auto counter = std::make_shared<int>(0);
  // The block holds a shared counter; one call through the copy and one through the original give
  // 2, so both names hold one block.
  Value b(makeBlock([counter](Args) { return Value(++*counter); }));
  Value copy = b;
  Eval(copy);
  EXPECT_EQ(Eval(b).num(), 2);
  EXPECT_TRUE(exactlyEqual(b, copy));
  EXPECT_FALSE(exactlyEqual(b, Value(makeBlock([](Args) { return Value(); }))));
}

TEST(ValueTest, BlockKnowsHowManyArgumentsWerePassed) {
  Value seen;
  Value b(makeBlock([&](Args a) {
    seen = Value(static_cast<double>(a.size()));
    return a[0];
  }));
  Eval(b);
  EXPECT_EQ(seen.num(), 0);
  Eval(b, {Value()});  // an explicit NIL counts
  EXPECT_EQ(seen.num(), 1);
  // a[0] is the NIL passed first, so the block returns NIL while it counts two arguments.
  EXPECT_TRUE(Eval(b, {Value(), Value(2)}).isNil());
  EXPECT_EQ(seen.num(), 2);
}

TEST(ValueTest, DataLinkBlockStoresThroughItsVariable) {
  auto var = std::make_shared<Value>("START");
  Value link(makeBlock([var](Args a) {
    // Any argument, NIL included, is stored, so the call with NIL clears the variable.
    if (a.size() > 0) *var = a[0];
    return *var;
  }));
  EXPECT_EQ(Eval(link).str(), "START");
  EXPECT_EQ(Eval(link, {"03:00"}).str(), "03:00");
  EXPECT_EQ(var->str(), "03:00");
  Eval(link, {Value()});
  EXPECT_TRUE(var->isNil());
}

TEST(ValueTest, AssignTextReusesTheTextAndReplacesOtherKinds) {
  Value v(12.5);
  v.assignText("Kunde 1");
  ASSERT_TRUE(v.isChar());
  EXPECT_EQ(v.str(), "Kunde 1");
  // A 40-character text leaves enough storage for the shorter assignments that follow.
  v.assignText(std::string(40, 'x'));
  const char* storage = v.str().data();
  v.assignText("shorter");  // fits: the same storage is kept
  EXPECT_EQ(v.str(), "shorter");
  EXPECT_EQ(v.str().data(), storage);
  v.assignText(std::string_view(v.str()).substr(2, 3));  // a part of itself
  EXPECT_EQ(v.str(), "ort");
  v.assignText("");
  EXPECT_TRUE(v.isChar());
  EXPECT_EQ(v.str(), "");
  // A shared array held before is released, not changed.
  auto arr = makeArray({1});
  Value a(arr);
  a.assignText("now text");
  // A use count of 1 shows the Value dropped its reference, and a size of 1 shows the array was
  // not emptied.
  EXPECT_EQ(arr.use_count(), 1);
  EXPECT_EQ(arr->size(), 1u);
}

TEST(ValueTest, ArrayIsOneBasedAndRaisesBoundErrors) {
  // Each bound error is answered with "substitute", which at() then returns in place of an
  // element.
  test::ErrorCapture errors([](const ErrorRef&) { return Value("substitute"); });
  Value a = arrayValue({1, 2});
  AAdd(a, 3);
  EXPECT_EQ(Len(a), 3u);
  EXPECT_EQ(a.array()->at(1).num(), 1);
  EXPECT_EQ(a.array()->at(3).num(), 3);
  EXPECT_TRUE(errors.errors.empty());
  // Index 4 is past the three elements, so it raises a bound error and yields the handler's
  // answer.
  EXPECT_EQ(a.array()->at(4).str(), "substitute");
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.last().genCode, gen::kBound);
  // Index 0 is out of bounds too, since the first element is 1.
  EXPECT_EQ(a.array()->at(0).str(), "substitute");
}

TEST(ValueTest, OperatorsOnUsableOperands) {
  EXPECT_EQ(Plus(2, 3).num(), 5);
  EXPECT_EQ(Plus("ab", "cd").str(), "abcd");
  // Minus on texts moves the left side's trailing blanks to the end: "ab  " minus "cd" gives "abcd
  // ".
  EXPECT_EQ(Minus("ab  ", "cd").str(), "abcd  ");
  // A number added to a date counts days: 100 plus 5 is day 105, and two dates subtract to a day
  // count.
  EXPECT_EQ(Plus(Value::date(100), 5).date(), 105);
  EXPECT_EQ(Minus(Value::date(100), Value::date(90)).num(), 10);
  EXPECT_EQ(Modulo(7, 3).num(), 1);
  // Upper case "A" sorts before lower case "a".
  EXPECT_TRUE(Less("Abc", "abc"));
  EXPECT_TRUE(GreaterEqual(Value::date(5), Value::date(5)));
}

TEST(ValueTest, OperatorsOnUnusableOperandsRaiseErrors) {
  // Each error is answered with -1, which becomes the operator's result.
  test::ErrorCapture errors([](const ErrorRef&) { return Value(-1); });
  struct Case {
    std::function<Value()> op;
    int genCode;
    const char* operation;
  };
  const Case cases[] = {
      {[] { return Plus(1, "a"); }, gen::kArgument, "+"},
      {[] { return Minus(Value(), 1); }, gen::kArgument, "-"},
      {[] { return Times("a", "b"); }, gen::kArgument, "*"},
      {[] { return Divide(1, 0); }, gen::kNumError, "/"},
      {[] { return Modulo(1, 0); }, gen::kNumError, "%"},
      {[] { return Times(1e308, 1e308); }, gen::kNumOverflow, "*"},
      {[] { return Not(1); }, gen::kArgument, ".NOT."},
  };
  for (const auto& c : cases) {
    errors.errors.clear();
    EXPECT_EQ(c.op().num(), -1) << c.operation;  // the answer substitutes the result
    ASSERT_EQ(errors.errors.size(), 1u) << c.operation;
    EXPECT_EQ(errors.last().genCode, c.genCode) << c.operation;
    EXPECT_EQ(errors.last().operation, c.operation);
    // Every operator error allows a substitute and carries its operands as an array.
    EXPECT_TRUE(errors.last().canSubstitute);
    EXPECT_TRUE(errors.last().args.isArray());
  }
}

TEST(ValueTest, ComparingDifferentKindsRaisesAnError) {
  test::ErrorCapture errors([](const ErrorRef&) { return Value(true); });
  // 1 and "a" cannot be compared, so the handler's true becomes the result of Less.
  EXPECT_TRUE(Less(1, "a"));
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.last().operation, "<");
}

TEST(ValueTest, EvaluatingSomethingThatIsNotABlockRaisesAnError) {
  test::ErrorCapture errors([](const ErrorRef&) { return Value("instead"); });
  // NIL and a text are not blocks; both calls return the handler's text, and the error's arguments
  // begin with the value that was evaluated.
  EXPECT_EQ(Eval(Value()).str(), "instead");
  EXPECT_EQ(Eval(Value("text"), {1}).str(), "instead");
  ASSERT_EQ(errors.errors.size(), 2u);
  EXPECT_EQ(errors.errors[0]->genCode, gen::kNotABlock);
  EXPECT_EQ(errors.errors[1]->args.array()->at(1).str(), "text");
}

// Var2Char gives the error log a text for any operand.
TEST(ValueTest, Var2CharGivesEveryKindAText) {
  test::ErrorCapture errors;
  // These settings make dates print as day.month and a four-digit year.
  Set(set::kDateFormat, "dd.mm.yyyy");
  Set(set::kCentury, true);
  auto self = makeArray({Value(1)});
  // The array now holds itself, so Var2Char must stop where it repeats: the inner reference prints
  // as {...}.
  self->add(Value(self));
  struct Case {
    Value v;
    std::string text;
  } const cases[] = {
      {Value("abc"), "abc"},
      {Value(""), ""},
      {Value(12), "12"},
      {Value(-3.5), "-3.50"},
      {Value(), "NIL"},
      {Value(true), ".T."},
      {Value::date(dayNumber(2026, 12, 31)), "31.12.2026"},
      {Value::date(0), "  .  .    "},
      {arrayValue({1, "a", arrayValue({false})}), "{1, \"a\", {.F.}}"},
      {arrayValue({}), "{}"},
      {Value(self), "{1, {...}}"},
      {Value(makeError(1, "x")), "Error"},
      {Value(makeBlock([](Args) { return Value(); })), "{||...}"},
  };
  // Numbers with a fraction print with two decimals, date 0 prints as the empty date mask, an
  // error prints its class name, and a block prints as {||...}.
  for (auto& c : cases) EXPECT_EQ(Var2Char(c.v), c.text) << ValType(c.v);
  self->items().clear();  // lets the array go
  EXPECT_TRUE(errors.errors.empty());
}

// AEval hands each element and its index to the block, as the error log writes operands.
TEST(ValueTest, AEvalVisitsElementsWithTheirIndex) {
  test::ErrorCapture errors([](const ErrorRef&) { return Value(); });
  Value a = arrayValue({"x", 2, Value()});
  std::vector<std::string> seen;
  Value block(makeBlock([&](Args args) {
    // Each call records the element's type letter and the index passed as the second argument.
    seen.push_back(ValType(args[0]) + std::to_string(static_cast<int>(args[1].num())));
    return Value();
  }));
  // AEval returns the array it was given.
  EXPECT_TRUE(exactlyEqual(AEval(a, block), a));
  EXPECT_EQ(seen, (std::vector<std::string>{"C1", "N2", "U3"}));
  seen.clear();
  // Start 2 and count 1 visit only the second element.
  AEval(a, block, 2, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"N2"}));
  seen.clear();
  AEval(a, block, 3, 10);  // stops at the end
  EXPECT_EQ(seen, (std::vector<std::string>{"U3"}));
  EXPECT_TRUE(errors.errors.empty());
  // A NIL array and a number in place of a block each raise an argument error without calling the
  // block, so seen is unchanged.
  AEval(Value(), block);
  AEval(a, Value(5));
  ASSERT_EQ(errors.errors.size(), 2u);
  EXPECT_EQ(errors.last().genCode, gen::kArgument);
  EXPECT_EQ(seen, (std::vector<std::string>{"U3"}));
}

}  // namespace
}  // namespace xb
