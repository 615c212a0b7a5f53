// ERRORSYS and its handler: which errors are settled silently, the German message, the
// dialogs and what follows from the user's answer.
#include <string>
#include <vector>

#include "core/callstack.h"
#include "core/error.h"
#include "core/output.h"
#include "core/system.h"
#include "db/db.h"
#include "edit/valfuncs.h"
#include "sys/error_handler.h"
#include "sys/system_procedures.h"
#include "ui/events.h"
#include "ui/msgbox.h"

using namespace xb;

namespace {

const char* const kTitle = "Quorvel Fehlermeldung";

// Members are read by name, so any object with the members of an error object is handled;
// a missing member reads as NIL. Reading a member must not raise while an error is handled.
Value member(const Value& o, std::string_view name) {
  if (!IsMemberVar(o, name)) return {};
  return GetMember(o, name);
}
bool flag(const Value& o, std::string_view name) { return member(o, name).isTrue(); }
bool isNumber(const Value& v, double n) { return v.isNum() && v.num() == n; }
// A number as text without leading blanks; any other value in its protocol form.
std::string numberText(const Value& v) { return Var2Char(v); }

void replaceAll(std::string& s, char from, char to) {
  for (auto& c : s)
    if (c == from) c = to;
}

// "/" or "%" with 0 as the right operand. An args that is no array or is empty has
// no right operand, so the error is not settled: the handler must not fail on it.
bool divisionByZero(const Value& oError) {
  Value op = member(oError, "operation");
  if (!op.isChar() || (op.str().find('/') == std::string::npos && op.str().find('%') == std::string::npos))
    return false;
  Value args = member(oError, "args");
  if (!args.isArray() || args.array()->size() == 0) return false;
  return isNumber(args.array()->items().back(), 0);
}

// The current database session, or the default one when there is none.
Value session() {
  Value s = DbSession();
  if (s.isNil()) {
    Value cls = DacSession();
    if (IsMethod(cls, "getDefault")) s = Send(cls, "getDefault");
  }
  return s;
}

// Error block: an error raised while the log is being written is a failure of the log
// file; it is recorded for the log's own report and never answered by another log.
Value logWriteFailure(const Value& oError) {
  errlog::noteWriteFailure(ERRORMESSAGE(oError));
  if (flag(oError, "canDefault")) return Value(false);
  OutErr(ERRORMESSAGE(oError) + "\r\n");
  ErrorLevel(1);
  QUIT();
}

}  // namespace

std::string ERRORMESSAGE(const Value& oError) {
  Value severity = member(oError, "severity");
  Value subSystem = member(oError, "subSystem");
  Value subCode = member(oError, "subCode");
  Value description = member(oError, "description");
  Value fileName = member(oError, "fileName");
  Value operation = member(oError, "operation");
  Value cargo = member(oError, "cargo");
  std::string m = severity.isNum() && severity.num() > 1 ? "Fehler " : "Warnung ";
  m += subSystem.isChar() ? subSystem.str() : "????";
  m += subCode.isNum() ? "/" + numberText(subCode) : "/????";
  if (description.isChar()) m += ";Beschreibung : " + description.str();
  if (fileName.isChar() && !AllTrim(fileName).empty()) m += ";Datei : " + fileName.str();
  if (operation.isChar() && !AllTrim(operation).empty()) m += ";Operation : " + operation.str();
  m += ";Thread ID : " + numberText(member(oError, "thread"));
  if (cargo.isArray() && cargo.array()->size() == 3)
    m += ";" + LINESPLIT(cargo.array()->items()[2], Value(50)).str();
  return m;
}

Value STANDARDEH(const Value& oError) {
  // Errors settled without asking.
  Value genCode = member(oError, "genCode");
  if (isNumber(genCode, 11)) return Value(0);
  if (isNumber(genCode, 12)) {
    if (divisionByZero(oError)) return Value(0);
  } else if (isNumber(genCode, 71) && isNumber(member(oError, "osCode"), 32) && flag(oError, "canDefault")) {
    return Value(false);
  } else if (isNumber(genCode, 78) && flag(oError, "canDefault")) {
    return Value(false);
  }
  if (errlog::writing()) return logWriteFailure(oError);

  // The database session's last error goes with the error.
  Value s = session();
  if (s.isObject() && IsMethod(s, "getLastError") && !isNumber(Send(s, "getLastError"), 0) &&
      IsMemberVar(oError, "cargo")) {
    SetMember(oError, "cargo",
              arrayValue({member(oError, "cargo"), Send(s, "getLastError"), Send(s, "getLastMessage")}));
  }

  // The message, the options and the operating system's part.
  std::string message = ERRORMESSAGE(oError);
  const bool canRetry = flag(oError, "canRetry"), canDefault = flag(oError, "canDefault");
  std::vector<Value> options = {Value("Abbrechen"), Value("Ende mit LOG-Datei")};
  if (canRetry) options.push_back(Value("Wiederholen"));
  if (canDefault) options.push_back(Value("Ignorieren"));
  Value osCode = member(oError, "osCode");
  if (osCode.isNum() && osCode.num() != 0)
    message += ";Betriebsystem Fehler : " + numberText(osCode) + ";" + DosErrorMessage(static_cast<int>(osCode.num()));

  // Character mode: an alert with the options, or the log at once without a window.
  if (AppType() != 3) {
    if (!SetAppWindow().isNil()) {
      const int row = Row(), col = Col();
      int choice = 0;
      Value optionList(makeArray(options));
      while (choice == 0) {
        Value a = Alert(Value(message), optionList);
        choice = a.isNum() ? static_cast<int>(a.num()) : 0;
        if (choice < 0 || choice > static_cast<int>(options.size())) choice = 0;
      }
      SetPos(row, col);
      const std::string& chosen = options[static_cast<size_t>(choice) - 1].str();
      if (chosen == "Ignorieren") return Value(false);
      if (chosen == "Wiederholen") return Value(true);
      if (chosen == "Abbrechen") Break(oError);
    }
    // Called here and not from a helper: the log's call stack counts from this routine.
    ERRORLOG(oError, 2);
    ErrorLevel(1);
    QUIT();
  }

  // GUI: a confirmation box with the call stack.
  const int buttons = canDefault ? (canRetry ? 2 : 1) : (canRetry ? 5 : 0);
  for (int n = 2; !ProcName(n).empty(); ++n)
    message += ";Aufgerufen von " + RTrim(Value(ProcName(n))) + "(" + std::to_string(ProcLine(n)) + ")";
  Value severity = member(oError, "severity");
  const int icon = isNumber(severity, 3) || isNumber(severity, 2) ? 16 : isNumber(severity, 1) ? 48 : 64;
  std::string text = message;
  replaceAll(text, ';', '\r');
  Value answer = ConfirmBox(Value(), Value(text), Value(kTitle), Value(buttons), Value(icon + 65536 + 65536));

  // What the answer means.
  if (isNumber(answer, 4)) return Value(true);
  if (isNumber(answer, 5)) return Value(false);
  if (isNumber(answer, 2)) {
    Value sure = ConfirmBox(Value(), Value("Ende mit LOG-Datei"), Value(kTitle), Value(4), Value(131120));
    if (!isNumber(sure, 6)) Break(oError);
  }
  ERRORLOG(oError, 2);
  ErrorLevel(1);
  QUIT();
}

void ERRORSYS() {
  ErrorBlock(Value(makeBlock([](Args a) -> Value { return STANDARDEH(a.size() ? a[0] : Value()); })));
}
