// ERRORLOG and LINESPLIT: the protocol file of an error that ends the application.
#include <string>
#include <vector>

#include "core/callstack.h"
#include "core/error.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/system.h"
#include "core/text.h"
#include "edit/valfuncs.h"
#include "sys/error_handler.h"
#include "sys/system_procedures.h"
#include "ui/events.h"
#include "ui/msgbox.h"

using namespace xb;

namespace {

const std::string kRule(78, '-');

struct LogState {
  int depth = 0;
  std::vector<std::string> failures;
};
LogState& logState() {
  static LogState s;
  return s;
}

// The member of an error object by name; NIL for a value that is no object or has no such
// member, so a strange error object cannot make the log itself fail.
Value member(const Value& o, std::string_view name) {
  if (!IsMemberVar(o, name)) return {};
  return GetMember(o, name);
}

// One call of QOut (or QQOut, continuing the line) with its arguments.
struct OutCall {
  bool newLine = true;
  std::vector<Value> args;
};

void emit(const OutCall& c) {
  if (c.newLine) QOut(Args(c.args));
  else QQOut(Args(c.args));
}

// The same lines as text, for the standard error stream when the file failed.
std::string asText(const std::vector<OutCall>& calls) {
  std::string t;
  for (auto& c : calls) {
    if (c.newLine) t += "\r\n";
    for (size_t i = 0; i < c.args.size(); ++i) {
      if (i) t += ' ';
      t += outputText(c.args[i]);
    }
  }
  return t;
}

Value breakBlock() {
  return Value(makeBlock([](Args a) -> Value { Break(a.size() ? a[0] : Value()); }));
}

// Tone, the console line and, when the console is off, the standard error stream in a
// character-mode application; a message box in a GUI application.
void notify(const std::string& text) {
  if (AppType() != 3) {
    Tone(660, 5);
    QOut({Value(text)});
    if (!setFlag(set::kConsole)) OutErr(std::string("\n\r") + text);
  } else {
    MsgBox(Value(text));
  }
}

}  // namespace

namespace errlog {
bool writing() { return logState().depth > 0; }
void noteWriteFailure(const std::string& message) { logState().failures.push_back(message); }
}  // namespace errlog

void ERRORLOG(const Value& oError, int nStart) {
  Value previousBlock = ErrorBlock(breakBlock());

  Value printer = Set(set::kPrinter);
  Value console = Set(set::kConsole);
  Value altFile = Set(set::kAltFile);
  Value alternate = Set(set::kAlternate);
  Value extra = Set(set::kExtra, false);
  Set(set::kPrinter, "OFF");
  Set(set::kConsole, "ON");
  // The protocol is echoed on the screen only in a terminal window.
  if (SetAppWindow().isNil() || !AppWindowIsRootCrt()) Set(set::kConsole, "OFF");

  std::string extension = "LOG", fileName;
  int counter = 0;
  for (;;) {
    fileName = "TRVERROR." + extension;
    const bool opened = recoverable([&] {
      Set(set::kAltFile, Value(fileName), false);
      Set(set::kAlternate, "ON");
    });
    if (opened) break;
    ++counter;
    extension = PadL(Value(counter), Value(3), Value("0"));
    if (counter > 999) {
      notify("Datei f\x81r Fehlerprotokoll kann nicht ge\x94" "ffnet werden");
      ErrorLevel(1);
      QUIT();
    }
  }
  ErrorBlock(previousBlock);

  std::vector<OutCall> lines;
  auto line = [&lines](std::vector<Value> args) { lines.push_back({true, std::move(args)}); };
  line({Value(kRule)});
  line({Value("FEHLERPROTOKOLL von \"" + AppName(true) + "\" Datum:"), Date(), Value(Time())});
  line({});
  line({Value("Quorvel Version     :"), Value(Version() + "." + Version(3))});
  line({Value("Betriebssystem      :"), Value(OS())});
  line({Value(kRule)});
  line({Value("oError:args         :")});
  Value args = member(oError, "args");
  if (args.isArray()) {
    AEval(args, Value(makeBlock([&lines](Args a) -> Value {
            const Value& element = a[0];
            Value type = Value(ValType(element));  // the index parameter is not needed
            lines.push_back({true, {Value(std::string(9, ' ')), Value("-> VALTYPE:"), type}});
            if (type.str() == "O")
              lines.push_back({false, {Value(" CLASS:"), Value(element.object()->className())}});
            else
              lines.push_back({false, {Value(" VALUE:"), Value(Var2Char(element))}});
            return {};
          })));
  } else {
    line({Value(std::string(11, ' ') + "-> NIL")});
  }
  static const char* const kMembers[][2] = {
      {"oError:canDefault   :", "canDefault"}, {"oError:canRetry     :", "canRetry"},
      {"oError:canSubstitute:", "canSubstitute"}, {"oError:cargo        :", "cargo"},
      {"oError:description  :", "description"}, {"oError:filename     :", "fileName"},
      {"oError:genCode      :", "genCode"},     {"oError:operation    :", "operation"},
      {"oError:osCode       :", "osCode"},      {"oError:severity     :", "severity"},
      {"oError:subCode      :", "subCode"},     {"oError:subSystem    :", "subSystem"},
      {"oError:thread       :", "thread"},      {"oError:tries        :", "tries"},
  };
  for (auto& m : kMembers) line({Value(m[0]), member(oError, m[1])});
  line({Value(kRule)});
  line({Value("CALLSTACK:")});
  line({Value(kRule)});
  // Read here and not in a helper: the levels count from this routine.
  for (int n = nStart + 1; !ProcName(n).empty(); ++n)
    line({Value("Aufgerufen von"), Value(RTrim(Value(ProcName(n))) + "(" + std::to_string(ProcLine(n)) + ")")});
  line({});

  // Errors while writing go to the error handler, which records them here instead of
  // writing the log once more.
  auto& state = logState();
  const size_t failuresBefore = state.failures.size();
  ++state.depth;
  try {
    for (auto& c : lines) emit(c);
  } catch (...) {
    --state.depth;
    throw;
  }
  --state.depth;
  const bool complete = state.failures.size() == failuresBefore;
  std::vector<std::string> failures(state.failures.begin() + static_cast<long>(failuresBefore),
                                    state.failures.end());
  state.failures.resize(failuresBefore);

  Set(set::kAltFile, "");
  Set(set::kAlternate, "OFF");

  if (complete) {
    notify("Fehlerprotokoll wurde in die Datei " + fileName + " geschrieben");
  } else {
    // Nothing is lost: the whole protocol and why the file failed go to the error stream.
    OutErr(asText(lines) + "\r\n");
    for (auto& f : failures) OutErr(f + "\r\n");
    notify("Fehlerprotokoll konnte nicht vollst\x84ndig in die Datei " + fileName +
           " geschrieben werden; es steht in der Fehlerausgabe");
  }

  Set(set::kPrinter, printer);
  Set(set::kConsole, console);
  Set(set::kAltFile, altFile);
  Set(set::kAlternate, alternate);
  Set(set::kExtra, extra);
}

Value LINESPLIT(const Value& text, const Value& width) {
  if (!text.isChar() || !width.isNum() || width.num() < 1) return Value("");
  const int w = static_cast<int>(width.num());
  std::string result;
  const int n = MlCount(text.str(), w, 4, true);
  for (int i = 1; i <= n; ++i) result += MemoLine(text.str(), w, i, 4, true) + ";";
  return Value(result);
}
