// The demo program as a user starts it: headless, driven by a script file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Result of one run; exitCode stays -1 when the process cannot be started or does not end by
// exiting.
struct DemoRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// The prefix holds environment assignments or an env invocation placed before the binary path;
// standard error is merged into the pipe, and the whole output is read to end of file before
// pclose collects the status.
DemoRun runDemo(const std::string& args, const std::string& prefix = "") {
  std::string cmd = prefix + std::string(DEMO_PATH) + " " + args + " 2>&1";
  DemoRun r;
  FILE* p = popen(cmd.c_str(), "r");
  // If popen fails, exitCode stays -1 and output stays empty.
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  // A process killed by a signal gives -1; otherwise WEXITSTATUS keeps only the status's low 8
  // bits.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The demo with an environment variable removed.
DemoRun runDemoWithout(const std::string& variable, const std::string& args) {
  // WAYLAND_DISPLAY is always unset as well, so removing DISPLAY leaves neither variable set.
  return runDemo(args, "env -u " + variable + " -u WAYLAND_DISPLAY ");
}

class DemoBinaryTest : public ::testing::Test {
 protected:
  // Named after the process id, so separate test processes do not share a directory; TearDown
  // deletes it with everything in it.
  fs::path dir = fs::temp_directory_path() / ("xb-demo-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // The ofstream is a temporary, so the file is flushed and closed at the end of the statement,
  // before its path is handed to the demo.
  std::string script(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
};

// The version check ends with 999, which a process status holds as its low 8 bits: 231.
TEST_F(DemoBinaryTest, AnOldRuntimeEndsWithStatus231AndNoWindow) {
  fs::path png = dir / "never.png";
  DemoRun r = runDemo("--backend headless --script " + script("old.script", "screenshot " + png.string() + " main\n"),
                      "XB_TEST_RUNTIME_VERSION=0x14FFFFF ");
  EXPECT_EQ(r.exitCode, 231) << r.output;
  EXPECT_FALSE(fs::exists(png)) << "nothing ran after the version check";
  // Same script mechanism with a version the check accepts, so the refusal above comes from the
  // version alone.
  DemoRun current = runDemo("--backend headless --script " + script("new.script", "close\n"),
                            "XB_TEST_RUNTIME_VERSION=0x1500000 ");
  EXPECT_EQ(current.exitCode, 0) << current.output;
}

TEST_F(DemoBinaryTest, OpensTestComboAndExitsZeroWhenClosed) {
  DemoRun r = runDemo("--backend headless --script " + std::string(SCRIPT_DIR) + "/close.script");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Any "expect" in the output means a script expectation failed, as
  // AFailedExpectationIsNotASuccess shows such reports read.
  EXPECT_EQ(r.output.find("expect"), std::string::npos) << r.output;
}

TEST_F(DemoBinaryTest, TheFormWalkedWithKeysEndsWithEscAndExitsZero) {
  DemoRun r = runDemo("--backend headless --script " + std::string(SCRIPT_DIR) + "/demo_walk.script");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("expect"), std::string::npos) << r.output;
  // Esc ended it, not the end of the script.
  EXPECT_EQ(r.output.find("no more input"), std::string::npos) << r.output;
}

TEST_F(DemoBinaryTest, ScriptScreenshotWritesTheDialogAsPng) {
  fs::path png = dir / "demo.png";
  DemoRun r = runDemo("--backend headless --script " +
                      script("shot.script", "screenshot " + png.string() + " main\nclose\n"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(fs::exists(png));
  std::ifstream in(png, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  // A PNG file starts with one byte followed by the letters PNG, so bytes 1 to 3 are compared; the
  // size bound rules out an empty or stub image.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_GT(fs::file_size(png), 1000u);
}

TEST_F(DemoBinaryTest, AFailedExpectationIsNotASuccess) {
  DemoRun r = runDemo("--backend headless --script " +
                  script("wrong.script", "expect-geometry main 0 0 10 10\nclose\n"));
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.output.find("wrong.script:1: expect-geometry"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("expected (0, 0)"), std::string::npos) << r.output;
}

TEST_F(DemoBinaryTest, UnknownKeyNameNamesTheLineAndRunsNothing) {
  DemoRun r = runDemo("--backend headless --script " +
                  script("bad.script", "# comment\nkey F4\nkey Hyper+Q\nclose\n"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("bad.script:3"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Hyper+Q"), std::string::npos) << r.output;
}

TEST_F(DemoBinaryTest, BadArgumentsAreRefusedWithUsage) {
  // An unknown option, an unknown backend, --script with a non-headless backend, and --script
  // without a value must each give status 2 and a usage text.
  for (const char* args : {"--colour red", "--backend nosuch", "--backend=sdl --script x", "--script"}) {
    DemoRun r = runDemo(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.output.find("usage"), std::string::npos) << args << ": " << r.output;
  }
  // A script path that does not exist is also status 2, reported as cannot open.
  DemoRun missing = runDemo("--backend headless --script " + (dir / "none.script").string());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;
}

TEST_F(DemoBinaryTest, WithoutADisplayItSaysSoInOneLineAndWhatToRunInstead) {
  DemoRun noDisplay = runDemoWithout("DISPLAY", "");
  EXPECT_EQ(noDisplay.exitCode, 2);
  // Exactly one newline in all the output shows the message is a single line.
  EXPECT_EQ(std::count(noDisplay.output.begin(), noDisplay.output.end(), '\n'), 1) << noDisplay.output;
  EXPECT_NE(noDisplay.output.find("no display"), std::string::npos) << noDisplay.output;
  EXPECT_NE(noDisplay.output.find("--backend=headless"), std::string::npos) << noDisplay.output;
  // The option it names works as it is written.
  DemoRun headless = runDemoWithout(
      "DISPLAY", "--backend=headless --script=" + std::string(SCRIPT_DIR) + "/close.script");
  EXPECT_EQ(headless.exitCode, 0) << headless.output;
}

TEST_F(DemoBinaryTest, XbBackendPicksTheBackendAndTheOptionWins) {
  const std::string close = " --script " + std::string(SCRIPT_DIR) + "/close.script";
  struct Case {
    const char* env;
    std::string args;
    int exitCode;
    const char* says;  // in the output; "" for nothing in particular
  };
  // Each case runs with DISPLAY and WAYLAND_DISPLAY unset and XB_BACKEND set: headless works from
  // the variable alone, an unknown name is refused, --backend headless overrides sdl, xcb or sdl
  // without a script fail for lack of a display, and xcb with a script reports the script rule
  // instead of the display.
  const Case cases[] = {
      {"headless", close, 0, ""},
      {"nosuch", "", 2, "unknown backend: nosuch"},
      {"sdl", "--backend headless" + close, 0, ""},  // the option before the variable
      {"xcb", "", 2, "no display: DISPLAY is not set"},
      {"sdl", "", 2, "no display: DISPLAY is not set"},
      {"xcb", close, 2, "--script needs --backend headless"},
  };
  for (const Case& c : cases) {
    DemoRun r = runDemo(c.args, std::string("env -u DISPLAY -u WAYLAND_DISPLAY XB_BACKEND=") + c.env + " ");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.env << " " << c.args << ": " << r.output;
    // find("") returns 0 for any output, so cases with an empty says check only the exit code.
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.env << ": " << r.output;
  }
}

TEST_F(DemoBinaryTest, EndOfScriptEndsTheProgramThroughItsNormalExit) {
  // The script ends after one Tab without closing the window; the demo must still exit 0 and
  // report no more input.
  DemoRun r = runDemo("--backend headless --script " + script("short.script", "key Tab\n"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("no more input"), std::string::npos) << r.output;
}

}  // namespace
