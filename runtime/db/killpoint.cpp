#include "db/killpoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace xb::db {
namespace {

struct Armed {
  std::string name;
  int remaining;
  int signal;
};
std::vector<Armed> armed;

// The variable is read once, at the first point reached, so the flag starts set.
bool fromEnvironment = true;

void readEnvironment() {
  if (!fromEnvironment) return;
  fromEnvironment = false;
  const char* v = std::getenv("XB_DB_KILL_AT");
  const std::string point = v ? v : "";  // NAME or NAME:N
  if (point.empty()) return;
  const size_t colon = point.find(':');
  const int n = colon == std::string::npos ? 1 : std::atoi(point.c_str() + colon + 1);
  armed.push_back({point.substr(0, colon), n < 1 ? 1 : n, SIGKILL});
}

}  // namespace

namespace detail {

bool killPointsArmed = true;

void reachKillPoint(const char* name) {
  readEnvironment();
  for (auto it = armed.begin(); it != armed.end(); ++it) {
    if (it->name != name || --it->remaining > 0) continue;
    const int sig = it->signal;
    armed.erase(it);
    killPointsArmed = !armed.empty();
    ::kill(::getpid(), sig);  // delivered before kill() returns
    if (sig == SIGKILL) {
      for (;;) ::pause();  // never reached: SIGKILL cannot be caught
    }
    return;
  }
  killPointsArmed = !armed.empty();
}

}  // namespace detail

void setKillPointForTesting(const std::string& name, int n, int signal) {
  readEnvironment();  // once, so it cannot override this later
  armed.clear();
  addKillPointForTesting(name, n, signal);
}

void addKillPointForTesting(const std::string& name, int n, int signal) {
  readEnvironment();
  if (!name.empty()) armed.push_back({name, n < 1 ? 1 : n, signal});
  detail::killPointsArmed = !armed.empty();
}

}  // namespace xb::db
