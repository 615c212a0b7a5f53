/*
 * Keeps the Error class descriptor, builds error objects with their sub-code and severity, and
 * runs the error protocol over one process-wide state: the observers, the installed block, the
 * error level and the recovery depth. raiseError calls every observer and then the error block.
 * settleError reads the block's answer against the error's can... flags, and retries, takes the
 * default, substitutes the result or ends the run. Break and QUIT throw signal objects.
 * recoverable catches only BreakSignal, so a QuitSignal passes through every recovery point.
 */
#include "core/error.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/output.h"

namespace xb {

const ClassDesc& ErrorObject::staticClass() {
  // Built once, on the first call, and registered under "Error" with Object as its base; the
  // factory lets the class be made by name.
  static const ClassDesc d("Error", &Object::staticClass(), [](ClassDesc& c) {
    c.field("genCode", &ErrorObject::genCode)
        .field("subSystem", &ErrorObject::subSystem)
        .field("subCode", &ErrorObject::subCode)
        .field("severity", &ErrorObject::severity)
        .field("description", &ErrorObject::description)
        .field("fileName", &ErrorObject::fileName)
        .field("operation", &ErrorObject::operation)
        .field("osCode", &ErrorObject::osCode)
        .field("args", &ErrorObject::args)
        .field("canRetry", &ErrorObject::canRetry)
        .field("canDefault", &ErrorObject::canDefault)
        .field("canSubstitute", &ErrorObject::canSubstitute)
        .field("cargo", &ErrorObject::cargo)
        .field("thread", &ErrorObject::thread)
        .field("tries", &ErrorObject::tries)
        .factory([] { return std::make_shared<ErrorObject>(); });
  });
  return d;
}

ErrorRef makeError(int genCode, std::string description, std::string operation,
                   std::string subSystem) {
  auto e = std::make_shared<ErrorObject>();
  e->genCode = genCode;
  e->description = std::move(description);
  e->operation = std::move(operation);
  e->subCode = subCodeFor(subSystem, genCode);
  e->severity = severityFor(genCode);
  e->subSystem = std::move(subSystem);
  return e;
}

int subCodeFor(std::string_view subSystem, int genCode) {
  if (subSystem == "BASE") return 1000 + genCode;
  if (subSystem == "TERM") return 2000 + genCode;
  if (subSystem == "XBP") return 6000 + genCode;
  // Any name longer than three characters that ends in "DBE" keeps the genCode as it is: "XDBE"
  // with 75 gives 75. "DBE" alone gives 0.
  if (subSystem.size() > 3 && subSystem.substr(subSystem.size() - 3) == "DBE") return genCode;
  if (subSystem == "DBFNTX") return genCode;
  return 0;
}

int severityFor(int genCode) {
  if (genCode == gen::kLock) return kWarning;
  if (genCode == gen::kCorruption) return kCatastrophic;
  return kError;
}

namespace {

// A single function-local static shared by all the routines below; it is made on first use.
struct ErrorState {
  std::vector<RaiseObserver> observers;
  Value block;
  bool blockSet = false;
  int errorLevel = 0;
  int recoveryDepth = 0;
};
ErrorState& state() {
  static ErrorState s;
  return s;
}

std::string describe(const ErrorObject& e) {
  // Example: subsystem "BASE", genCode 2, description "x" and operation "y" give "Error BASE/2  x:
  // y".
  std::string t = "Error " + e.subSystem.value_or("????") + "/" + std::to_string(e.genCode);
  if (!e.description.empty()) t += "  " + e.description;
  if (!e.operation.empty()) t += ": " + e.operation;
  if (!e.fileName.empty()) t += " (" + e.fileName + ")";
  if (e.osCode) t += " [OS " + std::to_string(e.osCode) + "]";
  return t;
}

// Until the application installs its own block: report and end with exit code 1.
Value defaultBlock() {
  // Made once. It never returns normally, because QUIT throws.
  static Value b = Value(makeBlock([](Args a) -> Value {
    if (auto e = a[0].as<ErrorObject>()) {
      OutErr(describe(*e) + "\r\n");
    }
    ErrorLevel(1);
    QUIT();
  }));
  return b;
}

}  // namespace

Value ErrorBlock() { return state().blockSet ? state().block : defaultBlock(); }

Value ErrorBlock(const Value& newBlock) {
  // The old block is read through ErrorBlock(), so the first install returns the default block
  // rather than an empty value.
  Value old = ErrorBlock();
  state().block = newBlock;
  state().blockSet = true;
  return old;
}

void addRaiseObserver(RaiseObserver fn) {
  auto& o = state().observers;
  if (std::find(o.begin(), o.end(), fn) == o.end()) o.push_back(fn);
}

Value raiseError(const ErrorRef& e) {
  // The observers run before the block is fetched, so one that installs a block affects this same
  // raise.
  for (RaiseObserver fn : state().observers) fn(e);
  Value block = ErrorBlock();
  if (!block.isBlock()) {
    // An error block that is not a block cannot answer; report and end.
    OutErr(describe(*e) + "\r\n");
    ErrorLevel(1);
    QUIT();
  }
  return block.block()->eval({Value(e)});
}

Value settleError(const ErrorRef& e, const std::function<std::optional<Value>()>& retry,
                  const Value& defaultValue) {
  for (;;) {
    Value answer = raiseError(e);
    if (answer.isLogical()) {
      // A true answer with no retry allowed falls through. Without canSubstitute it is neither NIL
      // nor substitutable, so the run ends.
      if (answer.logical() && e->canRetry && retry) {
        ++e->tries;
        // A retry that gives nullopt loops back and raises the error again, with tries already
        // counted.
        if (auto r = retry()) return *r;
        continue;
      }
      if (!answer.logical() && e->canDefault) return defaultValue;
    }
    if (e->canSubstitute) return answer;
    if (e->canDefault && answer.isNil()) return defaultValue;
    // The handler gave an answer this operation cannot take.
    OutErr(describe(*e) + "\r\n");
    ErrorLevel(1);
    QUIT();
  }
}

Value substituteError(const ErrorRef& e) {
  // With canSubstitute forced on, every answer returns unless it is false with canDefault, which
  // gives NIL; this path never ends the run.
  e->canSubstitute = true;
  return settleError(e, {}, {});
}

void Break(const Value& value) { throw BreakSignal{value}; }

bool recoverable(const std::function<void()>& body,
                 const std::function<void(const Value&)>& recover) {
  // The destructor also undoes the count when the body throws something other than BreakSignal,
  // QuitSignal included.
  struct Depth {
    Depth() { ++state().recoveryDepth; }
    ~Depth() { --state().recoveryDepth; }
  };
  Value caught;
  {
    Depth d;
    try {
      body();
      return true;
    } catch (BreakSignal& b) {
      caught = std::move(b.value);
    }
  }
  if (recover) recover(caught);
  return false;
}

int recoveryDepth() { return state().recoveryDepth; }

void QUIT() { throw QuitSignal{}; }

int ErrorLevel() { return state().errorLevel; }
int ErrorLevel(int newLevel) {
  int old = state().errorLevel;
  state().errorLevel = newLevel;
  return old;
}

}  // namespace xb
