/*
 * Program-wide setup around the application's own code. formsStartRecord builds a start record
 * whose name registration runs every library's class registration and the graphics functions, then
 * the program's own callback. runProgram parses the command line, picks and installs one backend,
 * calls the program, and turns headless script failures into exit code 3. Argument and backend
 * errors print a message and return 2 before the program runs, and every path that installed a
 * backend uninstalls it before returning.
 */
#include "program/program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/headless/headless.h"
#include "backend/window_backend.h"
#include "combofield/combobox_get.h"
#include "controller/get_controller.h"
#include "core/system.h"
#include "core/text.h"
#include "db/session.h"
#include "edit/get.h"
#include "editfield/xbpget.h"
#include "gra/gra.h"
#include "render/scene.h"
#include "sys/system_procedures.h"
#include "ui/backend.h"

namespace xb {

namespace {

// The name diagnostics start with: the program file's, as the user typed it.
std::string programName(const char* argv0) {
  std::string name = argv0 ? argv0 : "program";
  // Only the part after the last '/' is kept: "./build/app" gives "app", and a null argv0 gives
  // "program".
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

int usage(const std::string& name, const std::string& why) {
  std::fprintf(stderr,
               "%s: %s\nusage: %s [--backend xcb|sdl|terminal|headless] [--script FILE]\n"
               "  --backend xcb       a window on the X server (the default when DISPLAY is set)\n"
               "  --backend sdl       a window through SDL (the default on other displays)\n"
               "  --backend terminal  in the terminal (the default without a display)\n"
               "  --backend headless  no display; input comes from the script\n"
               "  XB_BACKEND=NAME     the same as --backend NAME\n",
               name.c_str(), why.c_str(), name.c_str());
  return 2;
}

}  // namespace

StartRecord formsStartRecord(Procedure main, Procedure registerNames) {
  StartRecord r;
  r.errorSys = ERRORSYS;
  r.dbeSys = DBESYS;
  r.appSys = [] {};
  r.main = std::move(main);
  // The program's own registration is moved into the lambda and runs last, after every library
  // registration; an empty registerNames is skipped.
  r.registerNames = [own = std::move(registerNames)] {
    registerUiClasses();
    registerEditClasses();
    db::registerDbClasses();
    registerEditFieldClasses();
    registerControllerClasses();
    registerComboFieldClasses();
    registerGraFunctions();
    if (own) own();
  };
  r.registerExits = [] { addExitProcedure(APPEXIT); };
  return r;
}

int runProgram(int argc, char** argv, const std::function<int()>& run) {
  const std::string name = programName(argc > 0 ? argv[0] : nullptr);
  std::string backendName, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    bool hasValue = false;
    // The '=' form is recognised only on arguments that start with "--": "--backend=sdl" splits
    // into "--backend" and "sdl", while "--foo=1" becomes "--foo" and is refused as unknown.
    if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      value = a.substr(eq + 1);  // --backend=headless
      a.resize(eq);
      hasValue = true;
    } else if (i + 1 < argc && (a == "--backend" || a == "--script")) {
      value = argv[++i];
      hasValue = true;
    }
    if (a == "--backend" || a == "--script") {
      // An empty value, as from "--script=", is refused as well; when an option is repeated, its
      // last value wins.
      if (!hasValue || value.empty()) return usage(name, a + " needs a value");
      (a == "--backend" ? backendName : script) = value;
    } else {
      return usage(name, "unknown argument: " + a);
    }
  }
  // The call stack tells the program's own frames from the libraries' by this path.
  std::error_code ec;
  // When the executable's path cannot be resolved, or argc is 0, the name as typed is used
  // instead.
  auto self = std::filesystem::canonical("/proc/self/exe", ec);
  setAppName(ec || argc == 0 ? name : self.string());

  std::shared_ptr<headless::HeadlessBackend> headless;
  backendName = requestedBackend(backendName);
  // A script given without a chosen backend means headless.
  if (backendName.empty() && !script.empty()) backendName = "headless";
  if (backendName == "headless") {
    headless = headless::HeadlessBackend::install();
    headless->setScreenshotWriter(render::screenshotTo);
    if (!script.empty()) {
      // A script that fails to load ends the run before run() is called, and the backend just
      // installed is removed again.
      if (auto err = headless->loadScriptFile(script)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), cpToUtf8(err->message).c_str());
        setBackend(nullptr);
        return 2;
      }
    }
  } else if (backendName.empty() || backendName == "xcb" || backendName == "sdl" || backendName == "terminal") {
    // Scripts feed the headless backend only.
    if (!script.empty()) return usage(name, "--script needs --backend headless");
    std::string whyNot;
    // When makeWindowBackend fails, whyNot holds the reason and no backend is installed.
    auto window = makeWindowBackend(backendName, whyNot);
    if (!window) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), whyNot.c_str());
      return 2;
    }
    setBackend(std::shared_ptr<Backend>(std::move(window)));
  } else {
    return usage(name, "unknown backend: " + backendName);
  }

  int code = run();

  // A scripted run that did not go as its script expected must not look like a success.
  if (headless) {
    for (const auto& f : headless->failures()) std::fprintf(stderr, "%s: %s\n", name.c_str(), cpToUtf8(f).c_str());
    // A nonzero code from the program is kept; only a success becomes 3.
    if (!headless->failures().empty() && code == 0) code = 3;
  }
  setBackend(nullptr);
  return code;
}

}  // namespace xb
