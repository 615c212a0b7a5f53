// Runs random headless sessions from the command line:
//   random_session [--form demo|generated|both] [--seed N] [--seeds K] [--events M]
//                  [--rebuild-every R]
// K sessions with the seeds N .. N+K-1, M inputs each. Exits 1 at the first broken rule,
// after printing the seed, the input's number and the inputs before it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sessions/session.h"

namespace {

// Prints the reason and the usage text to stderr, and returns 2 as the exit code for any bad
// command line.
int usage(const std::string& why) {
  std::fprintf(stderr,
               "random_session: %s\n"
               "usage: random_session [--form demo|generated|both] [--seed N] [--seeds K] [--events M]\n"
               "                      [--rebuild-every R]\n",
               why.c_str());
  return 2;
}

// Accepts only a whole, non-negative decimal: "12x" fails because end stops at 'x', "" because end
// equals text, "-3" because out is negative.
bool number(const char* text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return end && *end == '\0' && end != text && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  using xb::session::FormKind;
  std::vector<FormKind> forms = {FormKind::demo, FormKind::generated};
  long long seed = 1, seeds = 1, events = 10000, rebuildEvery = 400;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every argument takes a value, so a flag given last without one is refused.
    if (i + 1 >= argc) return usage(a + " needs a value");
    const char* v = argv[++i];
    if (a == "--form") {
      const std::string f = v;
      if (f == "demo") forms = {FormKind::demo};
      else if (f == "generated") forms = {FormKind::generated};
      else if (f != "both") return usage("unknown form '" + f + "'");
    } else {
      // Any argument other than --form must carry a number, and that is checked before the name,
      // so an unknown name with a non-number value is reported as no number.
      long long n = 0;
      if (!number(v, n)) return usage(a + ": '" + v + "' is no number");
      if (a == "--seed") seed = n;
      else if (a == "--seeds") seeds = n;
      else if (a == "--events") events = n;
      else if (a == "--rebuild-every") rebuildEvery = n;
      else return usage("unknown argument " + a);
    }
  }

  long long total = 0;
  const auto start = std::chrono::steady_clock::now();
  // With --seeds 0 no session runs, and the total line reports 0 inputs.
  for (long long s = seed; s < seed + seeds; ++s) {
    // Each seed runs each chosen form, so "both" with --seeds 3 gives six sessions.
    for (FormKind form : forms) {
      xb::session::Options o;
      o.form = form;
      o.seed = static_cast<uint64_t>(s);
      o.events = static_cast<long>(events);
      o.rebuildEvery = static_cast<long>(rebuildEvery);
      const auto t0 = std::chrono::steady_clock::now();
      const auto r = xb::session::run(o);
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      total += r.events;
      std::printf("%s seed %lld: %ld inputs, %ld forms built, %ld boxes, %ld writes, %.1f s%s\n",
                  xb::session::formName(form), s, r.events, r.rebuilds, r.boxes, r.writes, secs,
                  r.ok ? "" : "  FAILED");
      // Flushed so the result line is out before the failure report goes to stderr.
      std::fflush(stdout);
      if (!r.ok) {
        std::fprintf(stderr, "%s", r.failure.c_str());
        // The first broken rule ends the whole run; later seeds are not tried.
        return 1;
      }
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("total: %lld inputs in %.1f s, no rule broken\n", total, secs);
  return 0;
}
