// Long random headless sessions: a form (the demo's, or a larger generated one) under a
// form controller gets a reproducible random stream of keys, clicks, menu choices and
// message-box answers through the headless backend, the path a user's input takes. After
// every input the session checks what must hold whatever the user does; the first broken
// rule ends it with the seed, the input's number and the inputs before it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xb {
class XbpDialog;
}

namespace xb::session {

enum class FormKind { demo, generated };

struct Options {
  FormKind form = FormKind::demo;
  uint64_t seed = 1;
  long events = 1000;
  // Rebuilds of the whole form (and of the controller alone) come about once in this many
  // inputs on average; 0 never.
  long rebuildEvery = 400;
  // Runs after each build of the form, before the first input reaches it. The tests use it
  // to plant faults the checks must find.
  std::function<void(XbpDialog& dialog)> afterBuild;
};

struct Result {
  bool ok = true;
  long events = 0;          // inputs sent
  long rebuilds = 0;        // forms destroyed and built anew (closes included)
  long boxes = 0;           // message boxes answered
  long writes = 0;          // writes through data links
  std::string failure;      // the broken rule, with seed, input number and the last inputs
};

// Runs one session in this process. The session installs its own headless backend and error
// block and leaves the window layer empty when it ends.
Result run(const Options& options);

const char* formName(FormKind kind);

}  // namespace xb::session
