// The application's system procedures: error handling, database engines, exit clean-up.
#pragma once
#include "core/value.h"

// Installs the process-wide run-time error handler.
void ERRORSYS();
// Loads the database engines and sets the date format.
void DBESYS();
// Exit procedure: commits and closes the work areas.
void APPEXIT();

// Wraps a text at `width` columns: every wrapped line, padded to the width, ends with ";".
// The empty text (or a value that is no text) gives the empty text.
xb::Value LINESPLIT(const xb::Value& text, const xb::Value& width);
