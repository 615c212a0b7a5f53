/*
 * Keeps the runtime's process-wide facts in one SystemState built on first use: the program name,
 * the application type, an optional pinned version number and OS text, and two case-insensitive
 * tables of named variables and routines. The version and OS queries check the test overrides
 * first, then fall back to the environment, the compiled constants or uname. Errno values are
 * mapped to Windows-numbered codes, and DosErrorMessage converts their German texts to CP850. Date
 * and Time read a replaceable wall clock, so a backend that installs its own clock drives both.
 */
#include "core/system.h"

#include <sys/utsname.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "core/date.h"
#include "core/error.h"
#include "core/text.h"

namespace xb {
namespace {

constexpr int kMajor = 2, kMinor = 0, kBuild = 17;

// Only reached through sys(), whose function-local static builds it on first use, independent of
// the order in which other files' statics are initialised.
struct SystemState {
  std::string appName = "quorvel";
  int appType = 3;
  // 0 means not pinned; runtimeVersionNumber then falls through to the environment and the
  // compiled constants.
  uint32_t reportedVersion = 0;
  std::string osText;  // empty: ask the system
  // ILess keys make every lookup case-insensitive and, being transparent, find string_view names
  // without building a std::string; names differing only in case share one entry.
  std::map<std::string, Value, ILess> memvars;
  std::map<std::string, Routine, ILess> routines;
};
SystemState& sys() {
  static SystemState s;
  return s;
}

}  // namespace

std::string AppName(bool withPath) {
  const std::string& full = sys().appName;
  if (withPath) return full;
  // Only '/' counts as a separator: "/opt/app/prog" gives "prog", and a name without a slash comes
  // back whole.
  auto slash = full.find_last_of('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}
void setAppName(std::string fullPath) { sys().appName = std::move(fullPath); }

int AppType() { return sys().appType; }
void setAppType(int type) { sys().appType = type; }

std::string Version(int component) {
  // The texts follow the number the runtime reports, so a test that pins the version sees
  // the same version in both.
  const uint32_t v = runtimeVersionNumber();
  // Unpacks the layout built in runtimeVersionNumber: the compiled 2.0.17 is 0x02000011, giving
  // major 2, minor 0 and build 17; the build takes the low 16 bits.
  const unsigned major = v >> 24, minor = (v >> 16) & 0xFF, build = v & 0xFFFF;
  switch (component) {
    case 1: return std::to_string(major);
    case 2: return std::to_string(minor);
    case 3: return std::to_string(build);
  }
  // Any other component, including the default 0, yields "major.minor", e.g. "2.0".
  return std::to_string(major) + "." + std::to_string(minor);
}

// Precedence: a value from setReportedVersionForTesting, then the environment variable, then the
// compiled constants.
uint32_t runtimeVersionNumber() {
  if (sys().reportedVersion) return sys().reportedVersion;
  // Tests start real programs as if on another runtime (the version check's exit status).
  static const uint32_t fromEnvironment = [] {
    const char* v = std::getenv("XB_TEST_RUNTIME_VERSION");
    return v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 0)) : 0u;
  }();
  if (fromEnvironment) return fromEnvironment;
  return (uint32_t{kMajor} << 24) | (uint32_t{kMinor} << 16) | uint32_t{kBuild};
}
void setReportedVersionForTesting(uint32_t version) { sys().reportedVersion = version; }

void setOSForTesting(std::string text) { sys().osText = std::move(text); }

std::string OS() {
  if (!sys().osText.empty()) return sys().osText;
  utsname u{};
  // A failing uname gives the fixed text "Linux" rather than an empty string.
  if (uname(&u) != 0) return "Linux";
  // Joins kernel name, release and machine with blanks, e.g. "Linux 6.1.0 x86_64".
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

// Several errno values share one code (EACCES, EPERM and EISDIR all give 5); every code returned
// here has a text in DosErrorMessage.
int osCodeOfErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case EIO: return 23;
    case EBUSY:
    case ETXTBSY: return 32;
    case EAGAIN:
    case EDEADLK: return 33;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 112;
    case ENAMETOOLONG: return 206;
  }
  // Every errno not listed falls back to 31.
  return 31;
}

int osCodeOfPathErrno(int err, const std::string& path) {
  if (err == ENOENT) {
    std::error_code ec;
    // Refines ENOENT: if absolute() fails, the plain mapping (2) stands; otherwise a parent
    // directory that is_directory does not confirm gives oscode::kPathNotFound. A missing file in
    // an existing directory stays 2.
    auto dir = std::filesystem::absolute(path, ec).parent_path();
    if (!ec && !std::filesystem::is_directory(dir, ec)) return oscode::kPathNotFound;
  }
  return osCodeOfErrno(err);
}

std::string DosErrorMessage(int osCode) {
  static const std::map<int, const char*> kTexts = {
      {0, "Kein Fehler"},
      {2, "Datei nicht gefunden"},
      {3, "Pfad nicht gefunden"},
      {4, "Zu viele offene Dateien"},
      {5, "Zugriff verweigert"},
      {6, "Ungültiges Handle"},
      {8, "Nicht genügend Speicher"},
      {19, "Datenträger ist schreibgeschützt"},
      {23, "Datenfehler beim Lesen oder Schreiben"},
      {31, "Ein an das System angeschlossenes Gerät funktioniert nicht"},
      {32, "Die Datei wird von einem anderen Prozess verwendet"},
      {33, "Ein anderer Prozess hat einen Teil der Datei gesperrt"},
      {80, "Die Datei existiert bereits"},
      {87, "Falscher Parameter"},
      {112, "Nicht genügend Speicherplatz auf dem Datenträger"},
      {206, "Dateiname oder Erweiterung ist zu lang"},
  };
  auto it = kTexts.find(osCode);
  // Codes without an entry get the generic text with the number appended, e.g. 999 gives
  // "Unbekannter Fehler 999".
  if (it == kTexts.end()) return cp("Unbekannter Fehler ") + std::to_string(osCode);
  // The table holds UTF-8 literals; each call converts the chosen one to CP850.
  return cp(it->second);
}

bool MemVarExists(std::string_view name) { return sys().memvars.count(name) != 0; }

Value MemVarGet(std::string_view name) {
  auto it = sys().memvars.find(name);
  if (it != sys().memvars.end()) return it->second;
  // canSubstitute lets the error handler's answer be returned in place of the missing variable's
  // value.
  auto e = makeError(gen::kNoMember, "Variable does not exist: " + std::string(name), std::string(name));
  e->canSubstitute = true;
  return substituteError(e);
}

Value MemVarGetOrNil(std::string_view name) {
  auto it = sys().memvars.find(name);
  return it != sys().memvars.end() ? it->second : Value();
}

// An existing name under any case is updated in place, so the stored key keeps the spelling of the
// first Put.
void MemVarPut(std::string_view name, const Value& v) {
  auto it = sys().memvars.find(name);
  if (it != sys().memvars.end()) it->second = v;
  else sys().memvars.emplace(std::string(name), v);
}

// An unknown name is ignored.
void MemVarRelease(std::string_view name) {
  auto it = sys().memvars.find(name);
  if (it != sys().memvars.end()) sys().memvars.erase(it);
}

void MemVarClear() { sys().memvars.clear(); }

// operator[] reuses an entry whose name differs only in case, replacing its routine while the key
// keeps its first spelling.
void RoutineRegister(std::string_view name, Routine routine) {
  if (routine) sys().routines[std::string(name)] = std::move(routine);
  else if (auto it = sys().routines.find(name); it != sys().routines.end()) sys().routines.erase(it);
}

bool RoutineExists(std::string_view name) { return sys().routines.count(name) != 0; }

Value RoutineCall(std::string_view name, Args args) {
  auto it = sys().routines.find(name);
  if (it == sys().routines.end()) {
    auto e = makeError(gen::kNoMethod,
                       "Routine does not exist: " + std::string(name) +
                           " (the application has not registered it)",
                       std::string(name));
    // The call's arguments are copied into an array on the error so the handler can see what was
    // passed.
    e->args = Value(makeArray(std::vector<Value>(args.span().begin(), args.span().end())));
    e->canSubstitute = true;
    return substituteError(e);
  }
  Routine r = it->second;  // the routine may register others
  return r(args);
}

void RoutineClear() { sys().routines.clear(); }

namespace {
// Empty until setWallClock installs a clock; wallClock tests it on each call.
WallClock& wallClockRef() {
  static WallClock c;
  return c;
}
std::tm localNow() {
  // Fractional seconds are dropped before conversion; localtime_r fills this function's own tm
  // instead of shared static storage.
  const auto t = static_cast<std::time_t>(std::floor(wallClock()));
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

void setWallClock(WallClock clock) { wallClockRef() = std::move(clock); }

double wallClock() {
  // An installed clock wins; otherwise system_clock gives seconds since the epoch with a
  // sub-second fraction.
  if (wallClockRef()) return wallClockRef()();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

Value Date() {
  std::tm tm = localNow();
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the calendar year and a
  // 1-based month before dayNumber.
  return Value::date(dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

std::string Time() {
  std::tm tm = localNow();
  char buf[16];
  // Two-digit fields give exactly eight characters, well within the 16-byte buffer.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace xb
