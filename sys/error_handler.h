// The routines behind ERRORSYS. Only the error block calls them; they are declared here so
// the tests can drive each path. They live in the global namespace because the call stack
// (ProcName) names them as the error log lists them.
#pragma once
#include <string>

#include "core/value.h"

// Settles, asks about, breaks out of or ends with an error: returns 0, true or false, or
// does not return (Break, or ErrorLevel(1) and QUIT after the error log).
xb::Value STANDARDEH(const xb::Value& oError);
// The German message for the dialogs; ";" separates its lines.
std::string ERRORMESSAGE(const xb::Value& oError);
// Writes TRVERROR.LOG (or the first of TRVERROR.001..999 that can be created), listing the
// call stack from level nStart + 1, and tells the user where it went. Ends the application
// with exit code 1 when no file can be created.
void ERRORLOG(const xb::Value& oError, int nStart);

namespace errlog {
// True while ERRORLOG writes its lines: an error raised then is a failure of the log
// itself, which the handler must not answer by writing the log again.
bool writing();
// Records that a line of the log could not be written (the error's message).
void noteWriteFailure(const std::string& message);
}  // namespace errlog
