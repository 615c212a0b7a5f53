// The run-time error handler: silent cases, message, options, button sets, outcomes, the
// character-mode and GUI paths, and error objects and dialogs it must survive.
#include <optional>

#include "core/text.h"
#include "db/db.h"
#include "support/error_capture.h"
#include "sys/sys_fixture.h"
#include "ui/msgbox.h"

namespace {

using namespace xb;
using namespace xb::test;
namespace fs = std::filesystem;

// How a call of the handler ended.
struct Outcome {
  // Only one kind is set per call. For `broke`, value holds what Break passed; for `quit`, value
  // stays NIL.
  enum Kind { returned, broke, quit } kind = returned;
  Value value;  // the answer, or the Break value
};

class ErrorHandlerTest : public SysTest {
 protected:
  // The handler runs inside recoverable. A Break reaches the second lambda, and ending the
  // application arrives as a thrown QuitSignal. If neither happens, STANDARDEH's return value is
  // kept as a normal return.
  Outcome handle(const Value& oError) {
    Outcome o;
    try {
      recoverable([&] { o.value = STANDARDEH(oError); },
                  [&](const Value& v) {
                    o.kind = Outcome::broke;
                    o.value = v;
                  });
    } catch (const QuitSignal&) {
      o.kind = Outcome::quit;
    }
    return o;
  }
  // Every error made here carries the same description; only the generic code and the retry and
  // default flags vary.
  static ErrorRef error(int genCode, bool canRetry = false, bool canDefault = false) {
    auto e = makeError(genCode, "Beschreibung");
    e->canRetry = canRetry;
    e->canDefault = canDefault;
    return e;
  }
  // at() throws when fewer dialogs were recorded, so a missing box fails the test instead of
  // reading past the end.
  const headless::DialogRecord& box(size_t i = 0) const { return hb->dialogs().at(i); }
  bool logWritten() const { return fs::exists(dir / "TRVERROR.LOG"); }
};

// Which errors are settled without a dialog, and their near misses, which ask.
TEST_F(ErrorHandlerTest, SilentCasesAndTheirNearMisses) {
  struct Case {
    const char* name;
    int genCode;
    const char* operation;
    Value args;
    int osCode;
    bool canDefault;
    std::optional<Value> silent;  // the answer, or nullopt: the dialog is shown
  };
  // Settled silently to 0 are a division or modulo whose second argument is the number 0, and an
  // overflow with no substitution allowed. Settled silently to false are code 71 with osCode 32
  // and code 78, both only when a default is allowed. A zero on the left, a zero given as text,
  // args that are missing, empty or not an array, and another operation all reach the dialog.
  const Case cases[] = {
      {"overflow, nothing allowed", 11, "", Value(), 0, false, Value(0)},
      {"division by zero", 12, "/", arrayValue({5, 0}), 0, false, Value(0)},
      {"modulo by zero", 12, "%", arrayValue({5, 0}), 0, false, Value(0)},
      {"division with the zero on the left", 12, "/", arrayValue({0, 5}), 0, false, std::nullopt},
      {"multiplication", 12, "*", arrayValue({5, 0}), 0, false, std::nullopt},
      {"zero as text", 12, "/", arrayValue({5, "0"}), 0, false, std::nullopt},
      {"args NIL", 12, "/", Value(), 0, true, std::nullopt},
      {"args empty", 12, "/", arrayValue({}), 0, true, std::nullopt},
      {"args no array", 12, "/", Value(0), 0, true, std::nullopt},
      {"numeric error stops the chain", 12, "+", arrayValue({1, 2}), 32, true, std::nullopt},
      {"sharing violation", 71, "", Value(), 32, true, Value(false)},
      {"sharing violation, no default", 71, "", Value(), 32, false, std::nullopt},
      {"open error, other osCode", 71, "", Value(), 5, true, std::nullopt},
      {"lock failure", 78, "", Value(), 0, true, Value(false)},
      {"lock failure, no default", 78, "", Value(), 0, false, std::nullopt},
      {"other error with osCode 32", 70, "", Value(), 32, true, std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    hb->clearRecords();
    auto e = error(c.genCode, false, c.canDefault);
    e->operation = c.operation;
    e->args = c.args;
    e->osCode = c.osCode;
    // Only the overflow case turns off substitution, which is the condition its silent answer
    // depends on.
    if (c.genCode == 11) e->canSubstitute = false;
    if (!c.silent) {
      // OK/Cancel: Cancel, then No breaks; OK alone ends the application.
      hb->answer(c.canDefault ? mb::kIdCancel : mb::kIdOk);
      hb->answer(c.canDefault ? mb::kIdNo : mb::kIdOk);
    }
    Outcome o = handle(Value(e));
    if (c.silent) {
      EXPECT_EQ(o.kind, Outcome::returned);
      EXPECT_TRUE(exactlyEqual(o.value, *c.silent)) << Var2Char(o.value);
      EXPECT_TRUE(hb->dialogs().empty());
    } else {
      EXPECT_FALSE(hb->dialogs().empty());
      EXPECT_NE(o.kind, Outcome::returned);
    }
    // Removing every file the case left, such as an error log, keeps one case's output from being
    // seen by the next.
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
}

// The GUI box: button set from canRetry/canDefault, icon from severity, the title and style.
TEST_F(ErrorHandlerTest, ButtonSetsAndIcons) {
  struct Case {
    bool canDefault, canRetry;
    int buttonSet;
    std::vector<int> results;
  };
  // Each set pairs the two flags with the button results its box must offer. Only the set with
  // neither flag has a single button.
  const Case sets[] = {{true, true, 2, {3, 4, 5}}, {false, true, 5, {4, 2}}, {true, false, 1, {1, 2}}, {false, false, 0, {1}}};
  for (auto& c : sets) {
    hb->clearRecords();
    auto e = error(1, c.canRetry, c.canDefault);
    // The answers end the handling at once. Retry returns when it is offered. Otherwise Cancel is
    // followed by No when a default exists, or OK is followed by a second OK for the note about
    // the log.
    hb->answer(c.canRetry ? mb::kIdRetry : c.canDefault ? mb::kIdCancel : mb::kIdOk);
    if (!c.canRetry) hb->answer(c.canDefault ? mb::kIdNo : mb::kIdOk);
    handle(Value(e));
    ASSERT_FALSE(hb->dialogs().empty());
    EXPECT_EQ(box().info.results, c.results) << "set " << c.buttonSet;
    EXPECT_EQ(box().info.title, "Quorvel Fehlermeldung");
  }
  struct IconCase {
    std::optional<int> severity;
    int icon;
  };
  // Severities 3 and 2 give icon 16, 1 gives 48, and 0, 4 and a missing severity give 64. Every
  // other value therefore falls into the last group.
  for (IconCase c : {IconCase{3, 16}, IconCase{2, 16}, IconCase{1, 48}, IconCase{0, 64}, IconCase{4, 64},
                     IconCase{std::nullopt, 64}}) {
    hb->clearRecords();
    auto e = error(1, true, true);
    e->severity = c.severity;
    hb->answer(mb::kIdIgnore);
    // Ignore always makes the handler return false, whatever the icon.
    EXPECT_TRUE(exactlyEqual(handle(Value(e)).value, Value(false)));
    EXPECT_EQ(box().info.icon, c.icon);
    EXPECT_EQ(box().info.style & 0x30000, 0x20000);
  }
}

// Each answer and what follows it.
TEST_F(ErrorHandlerTest, OutcomesOfTheConfirmationBox) {
  struct Case {
    const char* name;
    bool canRetry, canDefault;
    std::vector<int> answers;
    Outcome::Kind kind;
    Value value;
    size_t boxes;
  };
  // A quit needs one box more than its answers, the note naming the log, and that note is answered
  // at 598. Abort therefore has 2 boxes and Cancel then Yes has 3. Break, by contrast, ends after
  // Cancel and No with no note.
  const Case cases[] = {
      {"Retry", true, true, {mb::kIdRetry}, Outcome::returned, Value(true), 1},
      {"Ignore", true, true, {mb::kIdIgnore}, Outcome::returned, Value(false), 1},
      {"Abort", true, true, {mb::kIdAbort}, Outcome::quit, Value(), 2},
      {"Cancel then No", false, true, {mb::kIdCancel, mb::kIdNo}, Outcome::broke, Value(), 2},
      {"Cancel then Yes", false, true, {mb::kIdCancel, mb::kIdYes}, Outcome::quit, Value(), 3},
      {"Retry/Cancel: Cancel then No", true, false, {mb::kIdCancel, mb::kIdNo}, Outcome::broke, Value(), 2},
      {"OK", false, false, {mb::kIdOk}, Outcome::quit, Value(), 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    hb->clearRecords();
    // The exit code is set to 0 first, so the check below shows that only a quit sets it to 1.
    ErrorLevel(0);
    auto e = error(1, c.canRetry, c.canDefault);
    for (int a : c.answers) hb->answer(a);
    if (c.kind == Outcome::quit) hb->answer(mb::kIdOk);  // the note naming the log file
    Outcome o = handle(Value(e));
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(hb->dialogs().size(), c.boxes);
    EXPECT_TRUE(hb->failures().empty()) << (hb->failures().empty() ? "" : hb->failures()[0]);
    if (c.kind == Outcome::returned) { EXPECT_TRUE(exactlyEqual(o.value, c.value)); }
    if (c.kind == Outcome::broke) { EXPECT_EQ(o.value.as<ErrorObject>(), e) << "Break passes the error object"; }
    // After Cancel, the second box asks whether to end with the log file and offers only Yes and
    // No.
    if (c.answers[0] == mb::kIdCancel) {
      const auto& second = box(1).info;
      EXPECT_EQ(second.text, "Ende mit LOG-Datei");
      EXPECT_EQ(second.results, (std::vector<int>{mb::kIdYes, mb::kIdNo}));
      EXPECT_EQ(second.icon, 48);
    }
    EXPECT_EQ(logWritten(), c.kind == Outcome::quit);
    EXPECT_EQ(ErrorLevel(), c.kind == Outcome::quit ? 1 : 0);
    if (c.kind == Outcome::quit) { EXPECT_EQ(hb->dialogs().back().info.text, "Fehlerprotokoll wurde in die Datei TRVERROR.LOG geschrieben"); }
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
}

TEST_F(ErrorHandlerTest, MessageComposition) {
  struct Case {
    const char* name;
    std::function<void(ErrorObject&)> change;
    std::string expected;
  };
  // The session text is 30 characters; 20 blanks pad it to 50, the wrap width, before the closing
  // ";".
  const std::string wrapped = std::string("Tabelle KUNDEN nicht gefunden.") + std::string(20, ' ') + ";";
  // Only a three-item cargo whose third item is text adds to the message; cargo of 2 or 4 items,
  // or text, adds nothing. A missing severity reads as a warning. A blank file name is left out
  // and Operation kept, while a real file name with no operation shows Datei instead. A ";" inside
  // the description is kept as is.
  const Case cases[] = {
      {"plain", [](ErrorObject&) {}, "Fehler BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
      {"warning", [](ErrorObject& e) { e.severity = 1; },
       "Warnung BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
      {"NIL subsystem and sub-code",
       [](ErrorObject& e) {
         e.subSystem.reset();
         e.subCode.reset();
       },
       "Fehler ????" "/????;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
      {"NIL severity is a warning", [](ErrorObject& e) { e.severity.reset(); },
       "Warnung BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
      {"file, no operation, thread 7",
       [](ErrorObject& e) {
         e.fileName = "KUNDEN.DBF";
         e.operation = "";
         e.thread = 7;
       },
       "Fehler BASE/1012;Beschreibung : Nenner ist null;Datei : KUNDEN.DBF;Thread ID : 7"},
      {"blank file name", [](ErrorObject& e) { e.fileName = "   "; },
       "Fehler BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
      {"; inside the description", [](ErrorObject& e) { e.description = "erste;zweite"; },
       "Fehler BASE/1012;Beschreibung : erste;zweite;Operation : /;Thread ID : 1"},
      {"cargo of 2", [](ErrorObject& e) { e.cargo = arrayValue({1, "Tabelle KUNDEN nicht gefunden."}); },
       "Fehler BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
      {"cargo of 3", [](ErrorObject& e) { e.cargo = arrayValue({Value(), 2, "Tabelle KUNDEN nicht gefunden."}); },
       "Fehler BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1;" + wrapped},
      {"cargo of 4", [](ErrorObject& e) { e.cargo = arrayValue({Value(), 2, "Tabelle KUNDEN nicht gefunden.", 4}); },
       "Fehler BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
      {"cargo a text", [](ErrorObject& e) { e.cargo = Value("abc"); },
       "Fehler BASE/1012;Beschreibung : Nenner ist null;Operation : /;Thread ID : 1"},
  };
  for (auto& c : cases) {
    // Every case starts from a fresh error with code 12, so one case's change cannot carry into
    // the next.
    auto e = makeError(12, "Nenner ist null", "/");
    c.change(*e);
    EXPECT_EQ(ERRORMESSAGE(Value(e)), c.expected) << c.name;
  }
}

// The GUI text: ";" becomes CR, the operating system's part and the call stack follow.
TEST_F(ErrorHandlerTest, GuiTextHasTheOsPartAndTheCallStack) {
  auto e = makeError(70, "erste;zweite", "FOpen");
  e->osCode = 5;
  // OK alone ends the application, so the second OK answers the note about the log. This agrees
  // with the exit code of 1 checked below.
  hb->answer(mb::kIdOk);
  hb->answer(mb::kIdOk);
  ASSERT_TRUE(raiseInStack(e));
  // In the GUI text every ";" becomes CR, including the one inside the description.
  const std::string expectedStart = "Fehler BASE/1070\rBeschreibung : erste\rzweite\rOperation : FOpen\rThread ID : 1"
                                    "\rBetriebsystem Fehler : 5\r" + DosErrorMessage(5) +
                                    "\rAufgerufen von LEVEL3(5)\rAufgerufen von LEVEL2(6)\rAufgerufen von LEVEL1(7)"
                                    "\rAufgerufen von THREADMAIN(10)";
  EXPECT_EQ(box().info.text, expectedStart);
  // The seven lines up to the operating system's message, plus four callers, make 11, so nothing
  // follows THREADMAIN.
  EXPECT_EQ(box().info.lines.size(), 11u);
  EXPECT_EQ(ErrorLevel(), 1);
}

// A real session error: opening a table that does not exist. The session's message
// arrives wrapped at 50 columns.
TEST_F(ErrorHandlerTest, SessionErrorIsAddedToTheMessage) {
  ERRORSYS();
  // The Ignore answer makes the handler return false, and DbUseArea passes that on.
  hb->answer(mb::kIdIgnore);
  EXPECT_FALSE(DbUseArea(true, "", (dir / "fehlt.dbf").string()));
  ASSERT_EQ(hb->dialogs().size(), 1u);
  Value s = DbSession();
  ASSERT_FALSE(hb->dialogs().empty());
  const std::string& text = box().info.text;
  // The session's message, as the layer recorded it for this error, wrapped at 50.
  auto cargoAt = text.find("Thread ID : 1\r");
  ASSERT_NE(cargoAt, std::string::npos) << text;
  // 14 is the length of "Thread ID : 1" (13 characters) plus its CR, so `rest` starts at the
  // session's text.
  std::string rest = text.substr(cargoAt + 14);
  auto firstLine = rest.substr(0, rest.find('\r'));
  EXPECT_EQ(firstLine.size(), 50u) << rest;
  EXPECT_NE(rest.find("fehlt.dbf"), std::string::npos) << rest;
  // rfind with position 0 tests only whether the text starts with that prefix.
  EXPECT_EQ(text.rfind("Fehler DBFDBE/85", 0), 0u) << text;
}

// The session's last error goes into cargo as {old cargo, number, message}.
TEST_F(ErrorHandlerTest, SessionErrorBecomesCargoWithTheOldCargo) {
  {
    // The capture only covers the failed open, so that failure leaves the session's last error
    // without showing a box.
    ErrorCapture ignore;
    EXPECT_FALSE(DbUseArea(true, "", (dir / "fehlt.dbf").string()));
  }
  Value session = DbSession();
  const Value number = Send(session, "getLastError"), text = Send(session, "getLastMessage");
  // This test then relies on code 85 as the session's last error.
  ASSERT_EQ(number.num(), 85);
  auto e = error(1, true, true);
  e->cargo = Value("alt");
  hb->answer(mb::kIdIgnore);
  handle(Value(e));
  // A cargo of size 3 read at 1, 2 and 3 shows that at() counts from 1 here. The old cargo comes
  // first, then the number and the message.
  ASSERT_TRUE(e->cargo.isArray());
  ASSERT_EQ(e->cargo.array()->size(), 3u);
  EXPECT_EQ(e->cargo.array()->at(1).str(), "alt");
  EXPECT_EQ(e->cargo.array()->at(2).num(), 85);
  EXPECT_EQ(e->cargo.array()->at(3).str(), text.str());
}

// Without a session error cargo is left alone.
TEST_F(ErrorHandlerTest, NoSessionErrorLeavesCargo) {
  // Nothing in this test touches the database, so the session has no last error to add.
  auto e = error(1, true, true);
  e->cargo = Value("alt");
  hb->answer(mb::kIdIgnore);
  handle(Value(e));
  EXPECT_TRUE(exactlyEqual(e->cargo, Value("alt")));
}

// Character mode with a window: the alert comes again until a choice is made, the cursor
// is put back, and each option does its part.
TEST_F(ErrorHandlerTest, CharacterModeAlert) {
  // App type 2 with a root text window as the application window selects the character-mode alert.
  setAppType(2);
  auto crt = newPart<RootCrt>();
  crt->create();
  SetAppWindow(Value(crt));
  struct Case {
    bool canRetry, canDefault;
    std::vector<int> answers;
    std::vector<std::string> options;
    Outcome::Kind kind;
    Value value;
  };
  const std::vector<std::string> all = {"Abbrechen", "Ende mit LOG-Datei", "Wiederholen", "Ignorieren"};
  // Answers are 1-based positions in the option list, and 0 means no choice, so the alert comes
  // back. In the first case 0, 0 and then 4 picks Ignorieren and returns false. Without canRetry,
  // Wiederholen is dropped, so 3 means Ignorieren. With neither flag, 2 picks Ende mit LOG-Datei.
  const Case cases[] = {
      {true, true, {0, 0, 4}, all, Outcome::returned, Value(false)},
      {true, true, {3}, all, Outcome::returned, Value(true)},
      {true, true, {1}, all, Outcome::broke, Value()},
      {false, true, {3}, {"Abbrechen", "Ende mit LOG-Datei", "Ignorieren"}, Outcome::returned, Value(false)},
      {false, false, {0, 2}, {"Abbrechen", "Ende mit LOG-Datei"}, Outcome::quit, Value()},
  };
  for (auto& c : cases) {
    hb->clearRecords();
    ErrorLevel(0);
    // The cursor is placed first, so Row and Col below show the handler put it back after its
    // alerts.
    SetPos(4, 7);
    auto e = makeError(70, "erste;zweite", "FOpen");
    e->osCode = 2;
    e->canRetry = c.canRetry;
    e->canDefault = c.canDefault;
    for (int a : c.answers) hb->answer(a);
    Outcome o = handle(Value(e));
    EXPECT_EQ(o.kind, c.kind);
    const size_t alerts = c.answers.size();
    // A quit can add records beyond the alerts, so only the first `alerts` records are checked as
    // alerts.
    ASSERT_GE(hb->dialogs().size(), alerts);
    for (size_t i = 0; i < alerts; ++i) {
      EXPECT_EQ(box(i).info.kind, MessageBoxInfo::alert);
      EXPECT_EQ(box(i).info.buttons, c.options);
    }
    EXPECT_EQ(box().info.text, "Fehler BASE/1070;Beschreibung : erste;zweite;Operation : FOpen;Thread ID : 1"
                               ";Betriebsystem Fehler : 2;" + DosErrorMessage(2))
        << "no call stack in character mode";
    if (c.kind == Outcome::returned) { EXPECT_TRUE(exactlyEqual(o.value, c.value)); }
    if (c.kind != Outcome::quit) {
      EXPECT_EQ(Row(), 4);
      EXPECT_EQ(Col(), 7);
    }
    EXPECT_EQ(fs::exists(dir / "TRVERROR.LOG"), c.kind == Outcome::quit);
    EXPECT_EQ(ErrorLevel(), c.kind == Outcome::quit ? 1 : 0);
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
}

// Character mode without a window: the log and exit code 1 at once, no dialog.
TEST_F(ErrorHandlerTest, CharacterModeWithoutWindowLogsAndEnds) {
  setAppType(2);
  Outcome o = handle(Value(error(1, true, true)));
  EXPECT_EQ(o.kind, Outcome::quit);
  EXPECT_EQ(ErrorLevel(), 1);
  EXPECT_TRUE(hb->dialogs().empty());
  EXPECT_TRUE(fs::exists(dir / "TRVERROR.LOG"));
  // The note goes to the error output, and with no window there is no box.
  EXPECT_EQ(errorText(), "\n\rFehlerprotokoll wurde in die Datei TRVERROR.LOG geschrieben");
}

// Error objects of another class with members of unexpected kinds, and values that are no
// error object at all: the handler asks, and its log lists what there is.
TEST_F(ErrorHandlerTest, StrangeErrorObjectsAreHandledNotFailedOn) {
  // The class is static so its description outlives this test for the objects made from it. Every
  // member holds a value of a kind the handler does not expect.
  static ClassDesc strange("StrangeError", &Object::staticClass(), [](ClassDesc& c) {
    c.var("genCode").var("severity").var("subSystem").var("subCode").var("description").var("args").var("cargo")
        .var("thread").var("canRetry").var("canDefault").var("osCode").var("operation");
  });
  auto o = std::make_shared<GenericObject>(strange);
  o->var("genCode") = Value("11");
  o->var("severity") = Value("hoch");
  o->var("subSystem") = Value(5);
  o->var("subCode") = Value("x");
  o->var("description") = Value(7);
  o->var("args") = Value("abc");
  o->var("cargo") = arrayValue({1, 2, 3});
  o->var("thread") = Value("T");
  o->var("canRetry") = Value("ja");
  o->var("osCode") = Value("5");
  o->var("operation") = Value("/");
  hb->answer(mb::kIdOk);
  hb->answer(mb::kIdOk);
  Outcome out = handle(Value(o));
  EXPECT_EQ(out.kind, Outcome::quit);
  EXPECT_EQ(box().info.text.substr(0, box().info.text.find("\rAufgerufen")), "Warnung ????" "/????\rOperation : /\rThread ID : T\r");
  EXPECT_EQ(box().info.results, std::vector<int>{mb::kIdOk});
  auto lines = logLines();
  // A member the class lacks, such as tries, is logged as NIL instead of failing.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(11, ' ') + "-> NIL"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "oError:tries        : NIL"), lines.end()) << "no such member: NIL";

  // NIL, text and a number still get a box, a log and a quit.
  for (Value notAnError : {Value(), Value("Text"), Value(42)}) {
    hb->clearRecords();
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    hb->answer(mb::kIdOk);
    hb->answer(mb::kIdOk);
    EXPECT_EQ(handle(notAnError).kind, Outcome::quit);
    EXPECT_EQ(box().info.text.rfind("Warnung ????" "/????\rThread ID : NIL", 0), 0u);
    EXPECT_TRUE(logWritten());
  }
}

// Nobody to answer (no backend): each box takes its safe answer once, never Retry, Yes or
// Ignore, so the handler cannot loop.
TEST_F(ErrorHandlerTest, DialogsWithoutBackendTakeTheSafeAnswer) {
  // With no backend there is no queue of answers, so every box falls back on its own default.
  setBackend(nullptr);
  struct Case {
    bool canRetry, canDefault;
    int appType;
    Outcome::Kind kind;
  };
  const Case cases[] = {
      {true, true, 3, Outcome::quit},     // Abort
      {true, false, 3, Outcome::broke},   // Cancel, then No
      {false, true, 3, Outcome::broke},   // Cancel, then No
      {false, false, 3, Outcome::quit},   // OK
      {true, true, 2, Outcome::broke},    // the alert's first option: Abbrechen
  };
  for (auto& c : cases) {
    setAppType(c.appType);
    // Character mode needs a window, since without one the handler logs and quits at once with no
    // alert.
    if (c.appType != 3) {
      auto crt = newPart<RootCrt>();
      crt->create();
      SetAppWindow(Value(crt));
    }
    ErrorLevel(0);
    Outcome o = handle(Value(error(1, c.canRetry, c.canDefault)));
    EXPECT_EQ(o.kind, c.kind) << c.canRetry << c.canDefault << c.appType;
    EXPECT_EQ(fs::exists(dir / "TRVERROR.LOG"), c.kind == Outcome::quit);
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
}

// ERRORSYS installs the block that hands every error to the handler.
TEST_F(ErrorHandlerTest, ErrorSysInstallsTheHandler) {
  // ERRORSYS's block settles both errors silently to 0: an overflow raised directly, and a
  // division by zero evaluated through the error block. No dialog appears in either case.
  ERRORSYS();
  auto e = error(11);
  EXPECT_TRUE(exactlyEqual(raiseError(e), Value(0)));
  auto z = makeError(12, "Division", "/");
  z->args = arrayValue({1, 0});
  EXPECT_TRUE(exactlyEqual(Eval(ErrorBlock(), {Value(z)}), Value(0)));
  EXPECT_TRUE(hb->dialogs().empty());
}

}  // namespace
