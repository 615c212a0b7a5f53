/*
 * Picks the backend and holds the helpers the window backends share. The backend is chosen from
 * --backend (taken out of argv first), then XB_BACKEND, then the display variables. SDL comes from
 * a module loaded at run time. Typed and pasted UTF-8 is decoded one sequence at a time and kept
 * only where it maps to CP850.
 */
#include "backend/window_backend.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "backend/sdl/sdl_backend.h"
#include "backend/terminal/terminal_backend.h"
#include "backend/xcb/xcb_backend.h"
#include "core/text.h"
#include "render/scene.h"
#include "render/text_engine.h"

namespace xb {

// Compacts argv in place, keeping every argument but the option. For example, "prog --backend sdl
// x" leaves argc 2 and argv "prog", "x", null. If the option appears twice, the later one wins.
bool takeBackendOption(int& argc, char** argv, std::string& name, std::string& error) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--backend") {
      if (i + 1 >= argc || !*argv[i + 1]) {
        error = "--backend needs a value";
        return false;
      }
      name = argv[++i];
    } else if (a.rfind("--backend=", 0) == 0) {
      // 10 is the length of "--backend=".
      name = std::string(a.substr(10));
      if (name.empty()) {
        error = "--backend needs a value";
        return false;
      }
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  argv[argc] = nullptr;
  return true;
}

std::string requestedBackend(const std::string& given) {
  if (!given.empty()) return given;
  const char* env = std::getenv("XB_BACKEND");
  return env ? env : "";
}

std::unique_ptr<Backend> makeWindowBackend(const std::string& given, std::string& whyNot) {
  const std::string name = requestedBackend(given);
  if (name == "xcb") return makeXcbBackend(whyNot);
  if (name == "sdl") return makeSdlBackend(whyNot);
  if (name == "terminal") return makeTerminalBackend(whyNot);
  if (!name.empty()) {
    whyNot = "unknown backend \"" + name + "\" (from " + (given.empty() ? "XB_BACKEND" : "--backend") +
             "); use xcb, sdl, terminal or headless";
    return nullptr;
  }
  // The default: XCB on X11, SDL on other displays, the terminal without a display.
  auto set = [](const char* v) { return v && *v; };
  if (set(std::getenv("DISPLAY"))) {
    std::string whyNotXcb;
    // A failure of XCB is not final: SDL may still reach the display.
    if (auto b = makeXcbBackend(whyNotXcb)) return b;
    auto b = makeSdlBackend(whyNot);
    if (!b) whyNot = whyNotXcb;  // the X server is the display that was named
    return b;
  }
  // With Wayland named, SDL is used even on a terminal.
  if (!set(std::getenv("WAYLAND_DISPLAY")) && terminalAvailable()) return makeTerminalBackend(whyNot);
  return makeSdlBackend(whyNot);
}

std::unique_ptr<Backend> makeSdlBackend(std::string& whyNot) {
  // Kept loaded for the rest of the run: the backend's code and SDL's stay in use.
  static void* module = nullptr;
  // A failed dlopen leaves module null, so the next call tries again.
  if (!module) module = dlopen(XB_SDL_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    whyNot = std::string("the SDL backend cannot be loaded: ") + dlerror();
    return nullptr;
  }
  using Make = Backend* (*)(std::string*);
  auto make = reinterpret_cast<Make>(dlsym(module, "xbMakeSdlBackend"));
  if (!make) {
    whyNot = std::string("the SDL backend module is broken: ") + dlerror();
    return nullptr;
  }
  // The module's factory hands over a new object, which the unique_ptr then owns; on null it has
  // written whyNot itself.
  return std::unique_ptr<Backend>(make(&whyNot));
}

bool writeWindowPicture(const WindowRef& top, const std::string& path) {
  // Backends without windows of their own fall back to drawing the part afresh.
  if (auto* w = dynamic_cast<WindowPictures*>(&backend())) return w->writePicture(top, path);
  return render::writeWindowPng(top, path, true);
}

namespace {
// One UTF-8 sequence at p (at most `left` bytes): the code point, or nullopt for a broken
// sequence; `len` is the bytes taken.
std::optional<char32_t> nextCodePoint(const unsigned char* p, size_t left, size_t& len) {
  char32_t u;
  if (*p < 0x80) {
    len = 1;
    return *p;
  }
  if ((*p & 0xE0) == 0xC0) {
    u = *p & 0x1F;
    len = 2;
  } else if ((*p & 0xF0) == 0xE0) {
    u = *p & 0x0F;
    len = 3;
  } else if ((*p & 0xF8) == 0xF0) {
    u = *p & 0x07;
    len = 4;
  } else {
    len = 1;
    return std::nullopt;
  }
  for (size_t i = 1; i < len; ++i) {
    // On a short or broken sequence, len stops at the bad byte so the caller resumes there. For
    // example, "\xC3A" gives nullopt with len 1, and 'A' is then read as its own character.
    if (i >= left || (p[i] & 0xC0) != 0x80) {
      len = i;
      return std::nullopt;
    }
    u = (u << 6) | (p[i] & 0x3F);
  }
  return u;
}

std::string toCp850(std::string_view utf8, int& refused, bool keepLineEnds) {
  std::string out;
  refused = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t left = utf8.size();
  while (left) {
    size_t len = 1;
    auto u = nextCodePoint(p, left, len);
    // len is at least 1 in every case, so the loop always advances and ends.
    p += len;
    left -= len;
    if (u && keepLineEnds && (*u == '\r' || *u == '\n' || *u == '\t')) {
      out.push_back(static_cast<char>(*u));
      continue;
    }
    // Bytes below 32 and DEL are refused even when they decode. Broken sequences count once per
    // call.
    auto c = u && *u >= 32 && *u != 127 ? unicodeToCp(*u) : std::nullopt;
    if (c) out.push_back(static_cast<char>(*c));
    else ++refused;
  }
  return out;
}
}  // namespace

std::string typedTextToCp850(std::string_view utf8, int& refused) { return toCp850(utf8, refused, false); }
std::string clipboardTextToCp850(std::string_view utf8, int& refused) { return toCp850(utf8, refused, true); }

double PangoTextMetrics::textWidth(const XbpWindow& part, std::string_view cp850) const {
  return render::pangoMetrics().textWidth(render::fontOf(part), std::string(cp850));
}
double PangoTextMetrics::lineHeight(const XbpWindow& part) const {
  return render::pangoMetrics().lineHeight(render::fontOf(part));
}

void reportFirstFrame() {
  // Set before the variable is read, so nothing is printed on later calls even when XB_EXEC_NS is
  // unset.
  static bool done = false;
  if (done) return;
  done = true;
  if (const char* t0 = std::getenv("XB_EXEC_NS")) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    double now = static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
    // Both times are nanoseconds on CLOCK_MONOTONIC. A difference of 12,340,000 ns prints 12.34.
    std::fprintf(stderr, "first-frame-ms %.2f\n", (now - std::strtod(t0, nullptr)) / 1e6);
  }
}

}  // namespace xb
