// Shared pieces of the fuzz targets: an error block that lets every operation continue
// with the answer it can take, and a check that stops the run with a message when an
// invariant is broken (libFuzzer then saves the input as a reproducer).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error.h"

namespace xb::fuzz {

// Errors are expected from bad input; what matters is that the operation survives the
// answer. The default where allowed, else a NIL substitute; an error that takes neither
// has no way out for the application and ends it, which the run reports.
inline int& errorCount() {
  static int n = 0;
  return n;
}

inline void installErrorBlock() {
  ErrorBlock(Value(makeBlock([](Args a) -> Value {
    ++errorCount();
    auto e = a[0].as<ErrorObject>();
    if (!e || e->canDefault) return Value(false);
    if (e->canSubstitute) return Value();
    std::fprintf(stderr, "error without default or substitute: %s\n", e->description.c_str());
    std::abort();
  })));
}

[[noreturn]] inline void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace xb::fuzz

#define XB_FUZZ_CHECK(cond, detail)                      \
  do {                                                   \
    if (!(cond)) ::xb::fuzz::fail(#cond, (detail));      \
  } while (0)
