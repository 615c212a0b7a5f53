// A headless run of the system procedures in a scratch directory: fixed clock, version,
// operating-system text and program name, console and error stream captured, settings and
// error block put back afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/headless/headless.h"
#include "core/error.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/system.h"
#include "db/db.h"
#include "sys/error_handler.h"
#include "sys/system_procedures.h"
#include "ui/dialog.h"
#include "ui/events.h"

void LEVEL1(const xb::Value& e);
void THREADMAIN(const xb::Value* e, bool* quit);

namespace xb::test {

inline std::string& consoleText() {
  static std::string s;
  return s;
}
inline std::string& errorText() {
  static std::string s;
  return s;
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Splits at CR LF; a lone LF or CR stays inside its line, so a wrong line end shows.
inline std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, pos;
  while ((pos = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, pos - start));
    start = pos + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

class SysTest : public ::testing::Test {
 protected:
  static constexpr double kNoon = 1781092245;  // 2026-06-10 11:50:45 UTC

  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    hb = headless::HeadlessBackend::install();
    resetUiForTesting();
    resetSettings();
    db::resetForTesting();
    hb->setWallTime(kNoon);
    setAppName("/opt/quorvel/bin/demo");
    setAppType(3);
    setReportedVersionForTesting(0x02000011);
    setOSForTesting("Linux 6.1.0 x86_64");
    ErrorLevel(0);
    consoleText().clear();
    errorText().clear();
    setConsoleSink([](std::string_view t) { consoleText() += t; });
    setErrorSink([](std::string_view t) { errorText() += t; });
    previousBlock = ErrorBlock();
    oldDir = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          ("sys_test_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    ErrorBlock(previousBlock);
    detail::closeOutputFiles();
    resetSettings();
    db::resetForTesting();
    std::filesystem::current_path(oldDir);
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
    setConsoleSink(nullptr);
    setErrorSink(nullptr);
    setOSForTesting("");
    setReportedVersionForTesting(0);
    setAppType(3);
    resetUiForTesting();
    setBackend(nullptr);
    ErrorLevel(0);
  }

  // An error object as a division that failed: operands "Abc" and an object, NIL
  // subsystem and sub-code, a cargo array.
  static ErrorRef fixtureError() {
    auto e = makeError(12, "Ung\x81ltige Operation", "/");
    auto operand = makeError(1, "Operand");
    e->args = arrayValue({Value("Abc"), Value(operand)});
    e->subSystem.reset();
    e->subCode.reset();
    e->severity = 2;
    e->cargo = arrayValue({Value(1), Value("zwei")});
    e->canDefault = true;
    e->canSubstitute = true;
    e->fileName = "KUNDEN.DBF";
    e->thread = 1;
    return e;
  }

  // Raises the error three routines down on a thread of its own with ERRORSYS installed;
  // true when the handler ended the application (QUIT).
  bool raiseInStack(const ErrorRef& e) {
    ERRORSYS();
    Value v(e);
    bool quit = false;
    std::thread t(THREADMAIN, &v, &quit);
    t.join();
    return quit;
  }

  std::vector<std::string> logLines(const std::string& name = "TRVERROR.LOG") {
    return crlfLines(readFile(dir / name));
  }

  std::shared_ptr<headless::HeadlessBackend> hb;
  Value previousBlock;
  std::filesystem::path oldDir, dir;
};

}  // namespace xb::test
