// The run-time error system: error objects, the error block, Break and recovery points,
// QUIT and ErrorLevel.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/errcodes.h"
#include "core/object.h"
#include "core/value.h"

namespace xb {

// How bad an error is: a warning, an error, or a catastrophe (a damaged file).
enum Severity { kWarning = 1, kError = 2, kCatastrophic = 3 };

// Members written by name take their kind only (error 1 otherwise, the member unchanged);
// subSystem, subCode and severity also take NIL, which an error handler tells from "" and
// 0. The texts are "" and osCode 0 when there is none.
class ErrorObject : public Object {
  XB_CLASS()
 public:
  // The general error code (gen::k... in core/errcodes.h).
  int genCode = 0;
  // The subsystem that raised it ("BASE", an engine name, ...).
  std::optional<std::string> subSystem = "BASE";
  // The subsystem's own error number.
  std::optional<int> subCode = 0;
  // Severity (kWarning, kError, kCatastrophic).
  std::optional<int> severity = kError;
  // What went wrong, as the user reads it.
  std::string description;
  // The file the operation worked on, if any.
  std::string fileName;
  // The operation that failed (routine or method name).
  std::string operation;
  // The operating system's error code, 0 when none.
  int osCode = 0;
  Value args;  // NIL or an array of the operands
  // Which answers of the error block the operation can take: true retries, false takes the
  // default, a value substitutes the result.
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;
  // Free for the handler.
  Value cargo;
  // The thread the error happened in.
  int thread = 1;
  // How often the operation was retried so far.
  int tries = 0;
};
// Shared handle of an error object.
using ErrorRef = std::shared_ptr<ErrorObject>;

// Builds an error object; the flags say which answers the failing operation understands.
// Its subCode is the subsystem's number for the condition (subCodeFor), its severity
// severityFor(genCode); the raising code may set more precise ones.
ErrorRef makeError(int genCode, std::string description, std::string operation = {},
                   std::string subSystem = "BASE");

// Sub-codes: BASE 1000 + genCode, TERM 2000 + genCode, XBP 6000 + genCode, a database
// engine its genCode; 0 for a subsystem without a scheme.
int subCodeFor(std::string_view subSystem, int genCode);
// Warning (1) where the operation keeps going with nothing lost (a lock not had within the
// wait, refused settings and member writes set it themselves), catastrophic (3) for a
// damaged file, an error (2) otherwise.
int severityFor(int genCode);

// The current error block; setting returns the previous one. Until an application installs
// its own, a default block writes the error to the standard error stream and ends the
// application with exit code 1.
Value ErrorBlock();
Value ErrorBlock(const Value& newBlock);

// Hands the error to the error block and returns its answer as it is.
Value raiseError(const ErrorRef& e);

// Called with every error before the error block gets it (the database layer forgets its
// session error when another error is raised). Adding the same function twice adds it once.
using RaiseObserver = void (*)(const ErrorRef& e);
void addRaiseObserver(RaiseObserver fn);

// The full protocol of a failing operation: raise the error; answer true retries (the
// retry function returns a value when it now succeeds, nullopt when it failed again, which
// raises once more with `tries` counted), false takes the default, anything else
// substitutes the result. An answer the operation cannot take ends the application.
Value settleError(const ErrorRef& e, const std::function<std::optional<Value>()>& retry,
                  const Value& defaultValue = {});
// For operations that only understand a substitute result.
Value substituteError(const ErrorRef& e);

// Control flow signals. They are caught by recovery points and the entry point only.
struct BreakSignal {
  // The value handed to BREAK.
  Value value;
};
struct QuitSignal {};

// Throws to the innermost recovery point with the value.
[[noreturn]] void Break(const Value& value = {});
// Runs body; a Break inside it runs recover with the Break value. The C++ form of a
// begin-sequence/recover block. Returns true when the body ran to its end.
bool recoverable(const std::function<void()>& body,
                 const std::function<void(const Value&)>& recover = {});
int recoveryDepth();

// Ends the application: unwinds to the entry point, which runs the exit procedures and
// exits with ErrorLevel().
[[noreturn]] void QUIT();
int ErrorLevel();
int ErrorLevel(int newLevel);  // returns the previous level

}  // namespace xb
