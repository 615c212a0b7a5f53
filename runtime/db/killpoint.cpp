#include "db/killpoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace xb::db {
namespace {

std::string target;
int remaining = 0;

// The variable is read once, at the first point reached, so the flag starts armed.
bool fromEnvironment = true;

}  // namespace

namespace detail {

bool killPointsArmed = true;

void reachKillPoint(const char* name) {
  if (fromEnvironment) {
    fromEnvironment = false;
    const char* v = std::getenv("XB_DB_KILL_AT");
    std::string spec = v ? v : "";
    const size_t colon = spec.find(':');
    target = spec.substr(0, colon);
    remaining = colon == std::string::npos ? 1 : std::atoi(spec.c_str() + colon + 1);
    if (remaining < 1) remaining = 1;
    killPointsArmed = !target.empty();
  }
  if (!killPointsArmed || target != name || --remaining > 0) return;
  ::kill(::getpid(), SIGKILL);
  ::pause();  // SIGKILL cannot be caught; nothing after this point runs
}

}  // namespace detail

void setKillPointForTesting(const std::string& name, int n) {
  detail::reachKillPoint("");  // the environment, once, so it cannot override this later
  target = name;
  remaining = n < 1 ? 1 : n;
  detail::killPointsArmed = !target.empty();
}

}  // namespace xb::db
