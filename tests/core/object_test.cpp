/*
 * Defines a small class pair through ClassDesc, the descriptor listing typed fields, computed
 * members, methods and a factory, and checks by-name access through it. Covered are
 * case-insensitive lookup, kind checks on writes with follow-up hooks, inheritance with virtual
 * dispatch, classes declared at run time with untyped vars, lookup of classes by name, and the
 * errors raised for unknown members, read-only members and messages to NIL. Each descriptor is a
 * function-local static built on the first call to staticClass.
 */
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/object.h"
#include "core/output.h"
#include "support/error_capture.h"

namespace xb {
namespace {

// A C++ class with typed members and a method, as the toolkit's classes are made.
class Account : public Object {
  XB_CLASS()
 public:
  double balance = 0;
  std::string owner;
  Value cargo;
  int visits = 0;
  bool active = false;
  int touches = 0;  // writes by name that ran the follow-up, as a part's repaint
  void touched() { ++touches; }
  // Virtual so that the by-name method registered on Account reaches a subclass override.
  virtual Value deposit(double amount) {
    balance += amount;
    return Value(balance);
  }
};

class SavingsAccount : public Account {
  XB_CLASS()
 public:
  // Doubles the amount before the base deposit: a deposit of 5 on a zero balance gives 10.
  Value deposit(double amount) override { return Account::deposit(amount * 2); }
};

const ClassDesc& Account::staticClass() {
  static const ClassDesc d("Account", &Object::staticClass(), [](ClassDesc& c) {
    // The third argument of field is a member function run after each accepted write; member adds
    // a computed, read-only value; the factory lets the class be created from its name.
    c.field("balance", &Account::balance)
        .field("owner", &Account::owner)
        .field("cargo", &Account::cargo)
        .field("visits", &Account::visits, &Account::touched)
        .field("active", &Account::active, &Account::touched)
        .member("isEmpty", [](Object& o) { return Value(static_cast<Account&>(o).balance == 0); })
        .method("deposit",
                [](Object& o, Args a) { return static_cast<Account&>(o).deposit(a[0].num()); })
        .factory([] { return std::make_shared<Account>(); });
  });
  return d;
}

const ClassDesc& SavingsAccount::staticClass() {
  // No setup function: the fields, members and methods come from the Account descriptor given as
  // parent.
  static const ClassDesc d("SavingsAccount", &Account::staticClass());
  return d;
}

TEST(ObjectTest, MembersAndMethodsByNameIgnoreCase) {
  Value acc(std::make_shared<Account>());
  // Balance is written as 10, the deposit of 5 returns 15 and changes the C++ field itself.
  SetMember(acc, "OWNER", "Jürgen");
  SetMember(acc, "Balance", 10);
  EXPECT_EQ(GetMember(acc, "owner").str(), "Jürgen");
  EXPECT_EQ(Send(acc, "DEPOSIT", {5}).num(), 15);
  EXPECT_EQ(acc.as<Account>()->balance, 15);
  EXPECT_FALSE(GetMember(acc, "isempty").logical());
  EXPECT_TRUE(IsMemberVar(acc, "CARGO"));
  EXPECT_TRUE(IsMethod(acc, "Deposit"));
  // Methods and member variables are looked up separately, so neither name answers for the other
  // kind.
  EXPECT_FALSE(IsMethod(acc, "balance"));
  EXPECT_FALSE(IsMemberVar(acc, "deposit"));
  EXPECT_FALSE(IsMemberVar(Value(), "cargo"));
}

// A write by name takes only a value of the member's kind; anything else raises an error
// naming class, member and value and leaves the member (and its follow-up) alone.
TEST(ObjectTest, TypedMembersWrittenByNameCheckTheKind) {
  struct Case {
    const char* member;
    Value value;
    bool accepted;
  };
  // A double member refuses a string and NIL; an int member refuses 2.5, 1e12 and a string; a
  // logical refuses a number; a plain Value member takes anything, NIL included.
  const Case cases[] = {
      {"balance", 12.5, true},        {"balance", "12", false},    {"balance", Value(), false},
      {"owner", "Anna", true},        {"owner", 7, false},         {"visits", 3, true},
      {"visits", 2.5, false},         {"visits", 1e12, false},     {"visits", ".T.", false},
      {"active", true, true},         {"active", Value(), false},  {"active", 1, false},
      {"cargo", arrayValue({1}), true}, {"cargo", Value(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " := " + ValType(c.value));
    // A fresh capture and a fresh account per case, so error counts and touches start at zero each
    // time.
    test::ErrorCapture errors;
    auto acc = std::make_shared<Account>();
    Value before = GetMember(Value(acc), c.member);
    SetMember(Value(acc), c.member, c.value);
    Value after = GetMember(Value(acc), c.member);
    if (c.accepted) {
      EXPECT_TRUE(errors.errors.empty());
      EXPECT_EQ(ValType(after), ValType(c.value));
    } else {
      ASSERT_EQ(errors.errors.size(), 1u);
      EXPECT_EQ(errors.last().genCode, gen::kArgument);
      EXPECT_NE(errors.last().description.find("Account:" + std::string(c.member)), std::string::npos)
          << errors.last().description;
      EXPECT_NE(errors.last().description.find("type " + ValType(c.value)), std::string::npos);
      EXPECT_EQ(ValType(after), ValType(before)) << "member changed by a refused write";
      EXPECT_EQ(outputText(after), outputText(before));
      // A refused write must not run the follow-up either.
      EXPECT_EQ(acc->touches, 0);
    }
  }
  auto acc = std::make_shared<Account>();
  SetMember(Value(acc), "VISITS", 4);
  // Writing false over false is still an accepted write, so touches reaches 2.
  SetMember(Value(acc), "active", false);
  EXPECT_EQ(acc->visits, 4);
  EXPECT_EQ(acc->touches, 2);  // the follow-up runs on every accepted write
}

TEST(ObjectTest, SubclassInheritsDescriptorAndOverridesVirtually) {
  Value acc(std::make_shared<SavingsAccount>());
  // Class names compare without regard to case, and a class counts as derived from itself.
  EXPECT_TRUE(acc.object()->isDerivedFrom("account"));
  EXPECT_TRUE(acc.object()->isDerivedFrom("SAVINGSACCOUNT"));
  EXPECT_FALSE(acc.object()->isDerivedFrom("Error"));
  EXPECT_EQ(acc.object()->className(), "SavingsAccount");
  // The by-name call reaches the C++ override.
  EXPECT_EQ(Send(acc, "deposit", {5}).num(), 10);
}

TEST(ObjectTest, ApplicationClassWithDataLinkIsSeenAsHavingOne) {
  // A class declared at run time: var adds untyped members, dataLink without an initial value so
  // it starts NIL, counter starting at 0.
  static const ClassDesc form("MyForm", &Object::staticClass(), [](ClassDesc& c) {
    c.var("dataLink").var("counter", 0).method("bump", [](Object& o, Args) {
      Value& n = o.var("counter");
      n = Value(n.num() + 1);
      return n;
    });
  });
  // Found in lower case and created although no factory was given.
  Value obj(ClassDesc::find("myform")->create());
  EXPECT_TRUE(IsMemberVar(obj, "DATALINK"));
  EXPECT_TRUE(GetMember(obj, "dataLink").isNil());
  EXPECT_EQ(GetMember(obj, "counter").num(), 0);
  Send(obj, "bump");
  EXPECT_EQ(GetMember(obj, "COUNTER").num(), 1);
  Value link(makeBlock([](Args) { return Value(42); }));
  SetMember(obj, "datalink", link);
  EXPECT_EQ(Eval(GetMember(obj, "dataLink")).num(), 42);
  // Only the two vars are counted; the method is not a member name.
  EXPECT_EQ(form.memberNames().size(), 2u);
}

TEST(ObjectTest, ClassesAreFoundByNameAndMadeByTheirFactory) {
  // Calling staticClass builds the function-local descriptor first, so that find can see the
  // class.
  Account::staticClass();
  const ClassDesc* d = ClassDesc::find("ACCOUNT");
  ASSERT_NE(d, nullptr);
  auto obj = d->create();
  EXPECT_NE(std::dynamic_pointer_cast<Account>(obj), nullptr);
  EXPECT_EQ(ClassDesc::find("NoSuchClass"), nullptr);
}

TEST(ObjectTest, UnknownMembersAndMethodsRaiseErrorsNamingThem) {
  // Reads and calls take a substitute; an assignment can only be skipped.
  test::ErrorCapture errors(
      [](const ErrorRef& e) { return e->canSubstitute ? Value("x") : Value(false); });
  Value acc(std::make_shared<Account>());
  EXPECT_EQ(GetMember(acc, "nosuch").str(), "x");
  EXPECT_EQ(errors.last().genCode, gen::kNoMember);
  EXPECT_NE(errors.last().description.find("nosuch"), std::string::npos);
  EXPECT_EQ(Send(acc, "fly").str(), "x");
  EXPECT_EQ(errors.last().genCode, gen::kNoMethod);
  SetMember(acc, "isEmpty", true);  // read-only
  EXPECT_EQ(errors.last().genCode, gen::kReadOnly);
  // The read-only member still reports the computed value, true because the balance is 0.
  EXPECT_TRUE(GetMember(acc, "isEmpty").logical());  // unchanged: balance is 0
  EXPECT_EQ(errors.errors.size(), 3u);
}

TEST(ObjectTest, MessageToNilRaisesAnErrorInsteadOfCrashing) {
  test::ErrorCapture errors([](const ErrorRef&) { return Value(7); });
  EXPECT_EQ(Send(Value(), "create").num(), 7);  // substitutes, so any answer is taken
  EXPECT_EQ(errors.last().genCode, gen::kNoMethod);
  EXPECT_EQ(errors.last().operation, "create");
  // A number has no members either, so this read raises an error too and takes the substitute.
  EXPECT_EQ(GetMember(Value(3), "cargo").num(), 7);
  SetMember(Value(), "cargo", 1);
  // The write to NIL raises the third error; the handler's answer of 7 has nothing to substitute
  // there.
  EXPECT_EQ(errors.errors.size(), 3u);
}

TEST(ObjectTest, ErrorObjectHasEveryMemberTheHandlerReads) {
  Value e(makeError(gen::kOpen, "Open error", "DbUseArea", "DBFDBE"));
  const char* names[] = {"genCode", "subSystem", "subCode", "severity", "description",
                         "fileName", "operation", "osCode", "args", "canRetry", "canDefault",
                         "canSubstitute", "cargo", "thread", "tries"};
  for (const char* n : names) EXPECT_TRUE(IsMemberVar(e, n)) << n;
  // Reads back the code passed to makeError, in any case; the subsystem is the fourth argument
  // given to makeError.
  EXPECT_EQ(GetMember(e, "GENCODE").num(), 71);
  EXPECT_EQ(GetMember(e, "subsystem").str(), "DBFDBE");
  SetMember(e, "osCode", 32);
  EXPECT_EQ(e.as<ErrorObject>()->osCode, 32);
  EXPECT_TRUE(e.object()->isDerivedFrom("error"));
}

}  // namespace
}  // namespace xb
